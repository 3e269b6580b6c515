// SPDX-License-Identifier: ISC
/* winfloor: the least work a lister must do on Windows, to measure the
 * Windows build of TAVRO against. Built with the same compiler and C
 * runtime as tavro.exe.
 *   winfloor DIR...   for each directory in turn, one search of its
 *                     entries (_findfirst, _findnext); then for every file
 *                     that is no directory: fopen, the seek to the end
 *                     that gives its size, the seek back, one read of the
 *                     13 header bytes (none for a shorter file), fclose;
 *                     and one formatted line, into a full buffer of
 *                     standard output. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <io.h>

static int
listdir(const char *dir)
{
	std::vector<std::string> names;
	std::string all = std::string(dir) + "\\*";
	__finddata64_t fd;
	intptr_t h;

	if ((h = _findfirst64(all.c_str(), &fd)) == -1)
		return 1;
	do
		if (!(fd.attrib & _A_SUBDIR))
			names.push_back(std::string(dir) + "\\" + fd.name);
	while (_findnext64(h, &fd) == 0);
	_findclose(h);
	for (const std::string &n : names) {
		unsigned char b[13];
		FILE *fp = fopen(n.c_str(), "rb");
		long long size;
		size_t got = 0;
		char line[64];
		int k;

		if (fp == nullptr)
			continue;
		_fseeki64(fp, 0, SEEK_END);
		size = _ftelli64(fp);
		_fseeki64(fp, 0, SEEK_SET);
		if (size >= 13)
			got = fread(b, 1, sizeof b, fp);
		fclose(fp);
		k = snprintf(line, sizeof line, " G %8lld %4u x %4u @ %3d ",
		             size, got == 13 ? b[6] + 256u * b[7] : 0u,
		             got == 13 ? b[8] + 256u * b[9] : 0u,
		             got == 13 ? 2 << (b[10] & 7) : 0);
		fwrite(line, 1, (size_t)k, stdout);
		fwrite(n.c_str(), 1, n.size(), stdout);
		fwrite("\n", 1, sizeof "\n" - 1, stdout);
	}
	return 0;
}

int
main(int argc, char **argv)
{
	/* The runtime writes a character device such as NUL unbuffered,
	 * and its printf, as its putc, writes the buffer out at each
	 * newline under Wine: the lines go whole into a full buffer. */
	setvbuf(stdout, nullptr, _IOFBF, 4096);
	if (argc < 2) {
		fprintf(stderr, "usage: winfloor DIR...\n");
		return 2;
	}
	for (int i = 1; i < argc; i++)
		if (listdir(argv[i]) != 0)
			return 1;
	return 0;
}
