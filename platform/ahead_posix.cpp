// SPDX-License-Identifier: ISC
/* ahead_posix.cpp: the look-ahead of the POSIX host, whose rules for the
 * rest of the layer are dos.h's notes on the POSIX variant. A listing of
 * files that are not in the page cache waits for the disk once per file,
 * in turn; the kernel reads the files opened ahead while the current one
 * is listed.
 *
 * While idle it costs a count per open: one stream in PROBEEVERY makes its
 * first read one that takes only what the page cache holds (aheadread),
 * and only a miss starts it, or a read that gets fewer bytes than it asked
 * short of the end. A walk's bytes past the first page (aheadwalk) are
 * asked within a bound for the walks not yet closed, a file larger than
 * what is left in part, so that a file refused by its header costs a page
 * of the cache. IDLEAFTER files in a row found cached ahead make it idle
 * again. */
#include "dos.h"
#include "host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/uio.h>
#include <unistd.h>

namespace dos
{

/* The tuning of the look-ahead; the manual page states each number as a
 * rule of the run. */
constexpr int AHEADMAX = 32;           /* files held open ahead, at most: a
                                          disk's queue, not the handles */
constexpr long FDMARGIN = 16;          /* handles always left to the run: its
                                          own opens, a tree walk's levels */
constexpr unsigned PROBEEVERY = 16;    /* while idle, one reading stream in
                                          this many asks the cache first */
constexpr int IDLEAFTER = 64;          /* files ahead found cached in a row
                                          that make it idle again */
constexpr int64_t BYTESMAX = 64 << 20; /* bytes asked past first pages for
                                          the walks not yet closed */
constexpr int64_t MEMSHARE = 16;       /* ... and at most this share of the
                                          memory the host has available */

/* One file open ahead. */
struct ahent {
	int fd;     /* open for reading, owned */
	char *path; /* the path its hint named, owned */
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
	int64_t budget;      /* bytes that may be asked past first pages
	                        for the files being walked; -1 until the
	                        look-ahead first starts */
	int64_t asked;       /* of them, asked for the walks not yet closed */
} ah = {{}, 0, 0, 0, -1, 0, 0, 0, -1, 0};

static ahent *
at(int i)
{
	return &ah.ent[(ah.first + i) % AHEADMAX];
}

/* A read at pos that takes only what the page cache holds, the host's
 * only way to ask it: the bytes read, or -1 with errno EAGAIN when they
 * are not there (another errno: the host cannot tell). */
static long
cacheread(int fd, void *buf, size_t n, int64_t pos)
{
	struct iovec v = {buf, n};

	return (long)::preadv2(fd, &v, 1, (off_t)pos, RWF_NOWAIT);
}

/* Closes the file held at e. */
static void
drop(ahent *e)
{
	::close(e->fd);
	free(e->path);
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

/* The memory the host has available, in bytes: what it reports as
 * available (free memory and the cache it can give back), else its free
 * memory; -1 when it tells neither. */
static int64_t
available()
{
	char buf[512], *p;
	struct sysinfo si;
	ssize_t n = -1;
	int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);

	if (fd >= 0) {
		n = ::read(fd, buf, sizeof buf - 1);
		::close(fd);
	}
	if (n > 0) {
		buf[n] = '\0';
		if ((p = strstr(buf, "MemAvailable:")) != nullptr)
			return (int64_t)strtoll(p + 13, nullptr, 10) * 1024;
	}
	if (::sysinfo(&si) == 0)
		return (int64_t)si.freeram * si.mem_unit;
	return -1;
}

/* The bytes that may be asked ahead: BYTESMAX, less where the host has
 * little memory available. Learnt once, at the first start. */
static void
setbudget()
{
	int64_t avail;

	if (ah.budget >= 0)
		return;
	avail = available();
	ah.budget = BYTESMAX;
	if (avail >= 0 && avail / MEMSHARE < ah.budget)
		ah.budget = avail / MEMSHARE;
}

/* Goes to work with as many files ahead as the handles the process may
 * still open allow, less a margin; fd is the newest handle open. */
static void
start(int fd)
{
	struct rlimit rl;
	long room = AHEADMAX;

	if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 &&
	    rl.rlim_cur != RLIM_INFINITY)
		room = (long)rl.rlim_cur - inuse(fd) - FDMARGIN;
	if (ah.limit >= 0 && room > ah.limit)
		room = ah.limit;
	ah.cap = room < 0 ? 0 : room > AHEADMAX ? AHEADMAX : (int)room;
	ah.cached = 0;
	setbudget();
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
aheadshed()
{
	int held = ah.held;

	shrink();
	return ah.held < held;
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

	/* Fewer bytes than asked, short of the end the caller measured: the
	 * cache holds the first pages alone, as a header read leaves them. */
	if (r >= 0 && (size_t)r < n)
		start(fd);
	if (r >= 0)
		return r;
	if (errno == EAGAIN)
		start(fd);
	else if (errno != EINTR)
		ah.noprobe = 1;
	return -1;
}

int
aheadtake(const char *path)
{
	int i, j, fd;

	for (i = 0; i < ah.held; i++) {
		if (strcmp(at(i)->path, path) != 0)
			continue;
		/* Files hinted before this one had their turn without it. */
		for (j = 0; j < i; j++)
			drop(at(j));
		fd = at(i)->fd;
		free(at(i)->path);
		ah.first = (ah.first + i + 1) % AHEADMAX;
		ah.held -= i + 1;
		return fd;
	}
	return -1;
}

/* Whether the byte at pos of fd is in the page cache: a read of it that
 * does not wait. */
static int
cached(int fd, int64_t pos)
{
	char b;

	return cacheread(fd, &b, 1, pos) >= 0;
}

/* Opens one file ahead and asks the kernel for its first page unless the
 * page cache has it. Kept only when it is a regular file that opened. */
static void
openahead(const char *path, const dirh *in)
{
	struct stat st;
	char *key;
	int fd;

	/* Kept under the path the hint named, which the file's own open
	 * names, and opened as that open opens it. */
	if ((key = strdup(path)) == nullptr)
		return;
	fd = openfile(path, in);
	if (fd < 0) {
		if (errno == EMFILE || errno == ENFILE)
			shrink();
		free(key);
		return;
	}
	if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		::close(fd);
		free(key);
		return;
	}
	if (!cached(fd, 0)) {
		ah.cached = 0;
		::posix_fadvise(fd, 0, ::sysconf(_SC_PAGESIZE),
		                POSIX_FADV_WILLNEED);
	} else if (++ah.cached >= IDLEAFTER) {
		ah.cap = 0;
	}
	at(ah.held)->fd = fd;
	at(ah.held)->path = key;
	ah.held++;
}

int64_t
aheadwalk(int fd, int64_t end)
{
	int64_t len, page = ::sysconf(_SC_PAGESIZE);

	/* A walk reads to the end: a file whose last byte is cached is taken
	 * as cached whole; one whose first pages alone are, as its hint or a
	 * header read leaves it, is asked for the rest. */
	if (ah.cap == 0 || end <= page || cached(fd, end - 1))
		return 0;
	ah.cached = 0;
	len = ah.budget - ah.asked;
	if (len > end - page)
		len = end - page;
	if (len < 0)
		len = 0;
	::posix_fadvise(fd, 0, page + len, POSIX_FADV_WILLNEED);
	ah.asked += len;
	return len;
}

void
aheadgive(int64_t asked)
{
	ah.asked -= asked;
}

/* A file ahead is asked for its first page whatever its use: the bytes
 * past it wait for its walk. */
int
willread(const char *path, rduse, const dirh *in)
{
	if (ah.held >= ah.cap)
		return 0;
	openahead(path, in);
	return 1;
}

void
aheadend()
{
	keptend();
	while (ah.held > 0) {
		drop(at(0));
		ah.first = (ah.first + 1) % AHEADMAX;
		ah.held--;
	}
}

} // namespace dos
