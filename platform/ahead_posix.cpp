// SPDX-License-Identifier: ISC
/* ahead_posix.cpp: the look-ahead of the POSIX host. A listing of files
 * that are not in the page cache waits for the disk once per file, in turn.
 * Once a header read finds its page missing, the files the front end names
 * next are opened ahead and their first page asked of the kernel, which
 * reads them while the current file is listed; each file's own open then
 * takes its handle from a small table. Everything stays in the one thread:
 * the kernel does the reading ahead.
 *
 * While idle the look-ahead costs nothing but a count per open: one header
 * read in PROBEEVERY asks the page cache first (cacheread, a read that does
 * not wait; pagecache_posix.cpp), and only a miss starts it. Files found
 * cached ahead, IDLEAFTER in a row, make it idle again. */
#include "dos.h"
#include "host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos
{

constexpr int AHEADMAX = 32;  /* files held open ahead, at most */
constexpr long FDMARGIN = 16; /* handles always left to the run */
constexpr int IDLEAFTER = 64; /* files found cached that stop it */

/* One file open ahead. */
struct ahent {
	int fd;     /* open for reading, owned */
	char *host; /* its host path, owned */
};

static struct {
	ahent ent[AHEADMAX]; /* ring of the files open ahead, oldest first */
	int first;           /* index of the oldest */
	int held;            /* how many */
	int cap;             /* how many it may hold now; 0 while idle */
	int limit;           /* cap learnt from a failed open; -1: none */
	int cached;          /* files found cached ahead in a row */
	int noprobe;         /* reads that do not wait are not supported */
	unsigned opens;      /* reading streams opened while idle */
} ah = {{}, 0, 0, 0, -1, 0, 0, 0};

static ahent *
at(int i)
{
	return &ah.ent[(ah.first + i) % AHEADMAX];
}

static void
drop(ahent *e)
{
	::close(e->fd);
	free(e->host);
}

/* The handles the process has open, counted where the host lists them;
 * else those up to fd, the newest. */
static long
inuse(int fd)
{
	DIR *d = ::opendir("/proc/self/fd");
	long n = 0;

	if (d == nullptr)
		return fd + 1;
	while (::readdir(d) != nullptr)
		n++;
	::closedir(d);
	return n - 3; /* ".", ".." and the directory's own */
}

/* Goes to work with as many files ahead as the handles the process may
 * still open allow, less a margin; fd is the newest handle open. */
static void
start(int fd)
{
	struct rlimit rl;
	long room = AHEADMAX;

	if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
		room = (long)rl.rlim_cur - inuse(fd) - FDMARGIN;
	if (ah.limit >= 0 && room > ah.limit)
		room = ah.limit;
	ah.cap = room < 0 ? 0 : room > AHEADMAX ? AHEADMAX : (int)room;
	ah.cached = 0;
}

/* The handles ran out: keep a margin below what is held now, for good. */
static void
shrink()
{
	ah.limit = ah.held > FDMARGIN ? ah.held - (int)FDMARGIN : 0;
	ah.cap = ah.limit;
	while (ah.held > ah.cap)
		drop(at(--ah.held));
}

int
aheadprobe()
{
	if (ah.cap > 0 || ah.noprobe)
		return 0;
	return ++ah.opens % PROBEEVERY == 0;
}

long
aheadread(int fd, char *buf, size_t n, int64_t pos)
{
	long r = cacheread(fd, buf, n, pos);

	if (r >= 0)
		return r;
	if (errno == EAGAIN)
		start(fd);
	else if (errno != EINTR)
		ah.noprobe = 1;
	return -1;
}

int
aheadtake(const char *host)
{
	int i, j, fd;

	for (i = 0; i < ah.held; i++) {
		if (strcmp(at(i)->host, host) != 0)
			continue;
		/* Files hinted before this one had their turn without it. */
		for (j = 0; j < i; j++)
			drop(at(j));
		fd = at(i)->fd;
		free(at(i)->host);
		ah.first = (ah.first + i + 1) % AHEADMAX;
		ah.held -= i + 1;
		return fd;
	}
	return -1;
}

/* Opens one file ahead and asks for its first page, unless the page cache
 * has it. Kept only when it is a regular file that opened. */
static void
openahead(const char *path)
{
	struct stat st;
	char *host, *cased, b;
	int fd;

	/* Kept under the path that the file's own open asks for first. */
	if ((host = ishost(path) ? strdup(path) : hostpath(path)) == nullptr)
		return;
	fd = ::open(host, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0 && errno == ENOENT && (cased = hostpath(path)) != nullptr) {
		resolve(cased);
		fd = ::open(cased, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		free(cased);
	}
	if (fd < 0) {
		if (errno == EMFILE || errno == ENFILE)
			shrink();
		free(host);
		return;
	}
	if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		::close(fd);
		free(host);
		return;
	}
	if (cacheread(fd, &b, 1, 0) < 0) {
		ah.cached = 0;
		::posix_fadvise(fd, 0, 1, POSIX_FADV_WILLNEED);
	} else if (++ah.cached >= IDLEAFTER) {
		ah.cap = 0;
	}
	at(ah.held)->fd = fd;
	at(ah.held)->host = host;
	ah.held++;
}

int
willread(const char *path)
{
	if (ah.held >= ah.cap)
		return 0;
	openahead(path);
	return 1;
}

void
aheadend()
{
	while (ah.held > 0) {
		drop(at(0));
		ah.first = (ah.first + 1) % AHEADMAX;
		ah.held--;
	}
}

} // namespace dos
