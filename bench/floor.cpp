// SPDX-License-Identifier: ISC
/* floor: the least work a lister must do, to measure TAVRO against.
 *   floor DIR...    for each directory in turn: the directory read twice,
 *                   as TAVRO's expansion did when it counted the names
 *                   before it filled a list of exactly that size (the
 *                   floor the targets are set against stays); then for
 *                   every regular
 *                   file the four calls no lister can avoid: open, the
 *                   seek to the end that gives its size, one read of the
 *                   13 header bytes (none for a shorter file), close; and
 *                   one formatted line.
 *   floor -r FILE   read every byte of the file with 64 KiB reads. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

static int
listdir(const char *dir)
{
	std::vector<std::string> names;
	size_t count = 0;
	DIR *d;
	struct dirent *e;

	for (int pass = 0; pass < 2; pass++) {
		if ((d = opendir(dir)) == nullptr)
			return 1;
		while ((e = readdir(d)) != nullptr) {
			if (e->d_name[0] == '.' || e->d_type != DT_REG)
				continue;
			if (pass == 0)
				count++;
			else
				names.push_back(std::string(dir) + "/" +
				                e->d_name);
		}
		closedir(d);
		if (pass == 0)
			names.reserve(count);
	}
	for (const std::string &n : names) {
		unsigned char b[13];
		int fd = open(n.c_str(), O_RDONLY);
		if (fd < 0)
			continue;
		off_t size = lseek(fd, 0, SEEK_END);
		ssize_t got = size >= 13 ? pread(fd, b, sizeof b, 0) : 0;
		close(fd);
		printf(" G  %8lld %4u x %4u @ %3d %s\n", (long long)size,
		       got == 13 ? b[6] + 256u * b[7] : 0u,
		       got == 13 ? b[8] + 256u * b[9] : 0u,
		       got == 13 ? 2 << (b[10] & 7) : 0, n.c_str());
	}
	return 0;
}

static int
readall(const char *file)
{
	static char buf[65536];
	unsigned long sum = 0;
	ssize_t n;
	int fd = open(file, O_RDONLY);

	if (fd < 0)
		return 1;
	while ((n = read(fd, buf, sizeof buf)) > 0)
		sum += (unsigned char)buf[n - 1];
	close(fd);
	printf("%lu\n", sum);
	return 0;
}

int
main(int argc, char **argv)
{
	if (argc == 3 && strcmp(argv[1], "-r") == 0)
		return readall(argv[2]);
	if (argc >= 2 && argv[1][0] != '-') {
		for (int i = 1; i < argc; i++)
			if (listdir(argv[i]) != 0)
				return 1;
		return 0;
	}
	fprintf(stderr, "usage: floor DIR... | floor -r FILE\n");
	return 2;
}
