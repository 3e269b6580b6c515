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
};

extern const char dos::SEPARATOR = '\\';

/* The next entry of the search into ff_name: 0, or -1 at its end. */
static int
give(dos::ffblk *ff)
{
	dos::ffhost *h = ff->ff_host;

	if (h == nullptr || h->left.empty())
		return -1;
	snprintf(ff->ff_name, sizeof ff->ff_name, "%s", h->left[0].c_str());
	h->left.erase(h->left.begin());
	return 0;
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
	ff->ff_host = new dos::ffhost{it->second};
	return give(ff);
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
