// SPDX-License-Identifier: ISC
/* evict: makes a corpus cold without dropping the whole page cache.
 *   evict PATH...   every regular file under each path is written back and
 *                   dropped from the page cache (posix_fadvise DONTNEED);
 *                   then mincore over a mapping of it checks that no page
 *                   stayed. Exit 1, naming the first such file, if one did.
 * Directories and inodes stay cached: only the files' data goes. */
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static int stayed;

/* Whether any page of the file open on fd, of size bytes, is resident. */
static bool
resident(int fd, off_t size)
{
	long page = sysconf(_SC_PAGESIZE);
	size_t n = (size_t)((size + page - 1) / page);
	std::vector<unsigned char> v(n);
	void *p;
	bool any = false;

	if (size == 0)
		return false;
	if ((p = mmap(nullptr, (size_t)size, PROT_READ, MAP_SHARED, fd, 0)) ==
	    MAP_FAILED)
		return true;
	if (mincore(p, (size_t)size, v.data()) != 0)
		any = true;
	for (size_t i = 0; !any && i < n; i++)
		any = v[i] & 1;
	munmap(p, (size_t)size);
	return any;
}

static int
one(const char *path, const struct stat *st, int type, struct FTW *)
{
	int fd;

	if (type != FTW_F || !S_ISREG(st->st_mode))
		return 0;
	if ((fd = open(path, O_RDONLY | O_NOATIME)) < 0 &&
	    (fd = open(path, O_RDONLY)) < 0)
		return 0;
	fdatasync(fd);
	posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
	if (resident(fd, st->st_size) && stayed++ == 0)
		fprintf(stderr, "evict: pages of %s stayed cached\n", path);
	close(fd);
	return 0;
}

int
main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: evict PATH...\n");
		return 2;
	}
	for (int i = 1; i < argc; i++)
		if (nftw(argv[i], one, 64, FTW_PHYS) != 0) {
			perror(argv[i]);
			return 2;
		}
	return stayed != 0;
}
