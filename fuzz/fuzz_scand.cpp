// SPDX-License-Identifier: ISC
/* Fuzz target: target expansion over arbitrary target strings, inside a
 * throw-away directory tree with the kinds of entries a disk holds. */
#include "depend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

static std::string tree;
static std::string base; /* what every target is relative to */

static void
touch(const std::string &name)
{
	FILE *fp = fopen((tree + "/" + name).c_str(), "w");

	if (fp == nullptr)
		abort();
	fputs("GIF87a", fp);
	fclose(fp);
}

static void
removetree()
{
	std::error_code ec;

	/* The temporary directory's name may hold any character: no shell. */
	if (!tree.empty() &&
	    std::filesystem::remove_all(tree, ec) == (std::uintmax_t)-1)
		fprintf(stderr, "remove %s: %s\n", tree.c_str(),
		        ec.message().c_str());
}

extern "C" int
LLVMFuzzerInitialize(int *, char ***)
{
	/* In the host's temporary directory, which TMPDIR names. */
	std::string tmpl =
	    (std::filesystem::temp_directory_path() / "tavro-fuzz.XXXXXX")
	        .string();

	if (mkdtemp(tmpl.data()) == nullptr)
		abort();
	tree = tmpl;
	atexit(removetree);
	for (const char *d :
	     {"/PICS", "/PICS/SUB", "/PICS/SUB/DEEP", "/EMPTY", "/a b"})
		if (mkdir((tree + d).c_str(), 0755) != 0)
			abort();
	for (const char *f :
	     {"PIC.GIF", "pic.gif", "README", "a b/x y.gif", ".hidden.gif",
	      "PICS/A.GIF", "PICS/BOSS.GIF", "PICS/noext", "PICS/SUB/B.GIF",
	      "PICS/SUB/DEEP/C.D.E", "PICS/SUB/DEEP/\xe9t\xe9.gif"})
		touch(f);
	if (symlink("PIC.GIF", (tree + "/LINK.GIF").c_str()) != 0 ||
	    symlink("nowhere", (tree + "/DANGLE.GIF").c_str()) != 0 ||
	    symlink("LOOP.GIF", (tree + "/LOOP.GIF").c_str()) != 0 ||
	    mkfifo((tree + "/FIFO.GIF").c_str(), 0644) != 0)
		abort();
	/* Targets are taken relative to a directory deep in the tree, so
	 * that "..\.." stays inside it. The working directory stays as it
	 * is: the corpus, the artifacts and the workers of -jobs are named
	 * relative to it. */
	base = tree + "/PICS/SUB/DEEP/";
	return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::string target((const char *)data, size);

	target = target.substr(0, target.find('\0'));
	/* Stay off the rest of the host: no root, and no drive's root. A
	 * relative target, with its drive if it has one, is put below the
	 * base; on this host "C:" followed by an absolute path is that
	 * path. */
	size_t p = target.size() >= 2 && target[1] == ':' ? 2 : 0;
	if (target.size() > p && (target[p] == '\\' || target[p] == '/'))
		return 0;
	target.insert(p, base);
	freelist(scand(target.c_str()));
	return 0;
}
