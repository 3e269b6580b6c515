// SPDX-License-Identifier: ISC
/* fakedos.cpp: the host services that target expansion and the disk query
 * use, answering from what the test set in fakedos.h. */
#include "fakedos.h"

#include "dos.h"
#include "host.h"

#include <cstdio>

namespace fakedos
{
std::map<std::string, std::vector<std::string>> entries;
std::vector<std::string> asked;
int nexts;
int drive;
dos::dfree space;

void
reset()
{
	entries.clear();
	asked.clear();
	nexts = 0;
	drive = -1;
	space = {0, 0, 0, 0xFFFF};
}

} // namespace fakedos

/* The search in progress: what is left of the answer. */
struct dos::ffhost {
	std::vector<std::string> left;
	int attrib;
};

extern const char dos::SEPARATOR = '\\';

/* The next entry of the search into ff_name: 0, or -1 at its end. A
 * name that ends in '\' is a directory, given only to a search that asks
 * for directories. */
static int
give(dos::ffblk *ff)
{
	dos::ffhost *h = ff->ff_host;
	std::string n;

	while (h != nullptr && !h->left.empty()) {
		n = h->left[0];
		h->left.erase(h->left.begin());
		ff->ff_attrib = 0;
		if (!n.empty() && n.back() == '\\') {
			if (!(h->attrib & dos::FA_DIREC))
				continue;
			n.pop_back();
			ff->ff_attrib = dos::FA_DIREC;
		}
		snprintf(ff->ff_name, sizeof ff->ff_name, "%s", n.c_str());
		return 0;
	}
	return -1;
}

void
dos::ffclose(dos::ffblk *ff)
{
	delete ff->ff_host;
	ff->ff_host = nullptr;
}

int
dos::findfirst(const char *path, dos::ffblk *ff, int attrib)
{
	ffclose(ff);
	fakedos::asked.push_back(path);
	auto it = fakedos::entries.find(path);
	if (attrib != 0 || it == fakedos::entries.end() || it->second.empty())
		return -1;
	ff->ff_host = new dos::ffhost{it->second, 0};
	return give(ff);
}

/* A name as it stands is looked up as findfirst looks up a path. */
int
dos::findlit(const char *path, dos::ffblk *ff)
{
	return dos::findfirst(path, ff, 0);
}

int
dos::findin(const char *dir, dos::ffblk *ff, int attrib, dos::dirid *id)
{
	ffclose(ff);
	fakedos::asked.push_back(dir);
	if (id != nullptr)
		*id = {0, 0};
	auto it = fakedos::entries.find(dir);
	if (it == fakedos::entries.end())
		return dos::NODIR;
	ff->ff_host = new dos::ffhost{it->second, attrib};
	return give(ff);
}

/* A subdirectory is found as findin finds its path: no directory is
 * held here. */
int
dos::findsub(const dos::dirh *, const char *, const dos::dirid *,
             const char *prefix, dos::ffblk *ff, int attrib, dos::dirid *id)
{
	return findin(prefix, ff, attrib, id);
}

dos::dirh *
dos::dirtake(dos::ffblk *ff)
{
	ffclose(ff);
	return nullptr;
}

dos::dirh *
dos::dirhold(dos::dirh *d)
{
	return d;
}

void
dos::dirclose(dos::dirh *)
{
}

int
dos::findnext(dos::ffblk *ff)
{
	fakedos::nexts++;
	return give(ff);
}

/* No handle is a device here. */
int
dos::ioctl(int, int)
{
	return -1;
}

void
dos::getdfree(unsigned char drive, dos::dfree *df)
{
	fakedos::drive = drive;
	*df = fakedos::space;
}
