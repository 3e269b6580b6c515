// SPDX-License-Identifier: ISC
/* faults: a library preloaded into the program under test to change the
 * file system at the moments a race would: while a directory is read,
 * between expansion and open, after a file's size was taken. Each action
 * runs once, when its moment comes:
 *   TAVRO_FAULT_DIRS=N      count opendir calls; before the N-th one,
 *   TAVRO_FAULT_READ=N      or right after the first entry that the
 *                           directory of the N-th one gives ...
 *   TAVRO_FAULT_UNLINK=P    ... remove the file P,
 *   TAVRO_FAULT_CREATE=P    ... create the empty file P,
 *   TAVRO_FAULT_RENAME=P:Q  ... rename P to Q,
 *   TAVRO_FAULT_MKDIR=P     ... put a directory in the place of P,
 *   TAVRO_FAULT_MKFIFO=P    ... or put a FIFO in the place of P.
 *   TAVRO_FAULT_OPEN=P      remove P just before the program opens it
 *                           (by its path or relative to its directory).
 *   TAVRO_FAULT_FIFO=P      put a FIFO in the place of P just before the
 *                           program first opens it.
 *   TAVRO_FAULT_SLOW=P:MS   wait MS milliseconds before the program first
 *                           opens P (ahead or at its turn), as a slow
 *                           disk would: a run that really takes long.
 *   TAVRO_FAULT_SHRINK=P:N  cut P to N bytes once its end was sought.
 *   TAVRO_FAULT_FDOPEN=N    make the N-th fdopen fail for want of memory
 *                           (0: none); at exit, say "HANDLE LEFT OPEN" on
 *                           standard error if a handle that dup made and
 *                           no stream took is still open.
 *   TAVRO_FAULT_COOKIE=N    make the N-th fopencookie fail for want of
 *                           memory; at exit, say "HANDLE LEFT OPEN" on
 *                           standard error if a handle that the program
 *                           opened is still open.
 *   TAVRO_FAULT_GROW=P:Q    append the bytes of the file Q to P once its
 *                           end was sought.
 * And an I/O error (EIO) at a chosen point, each time the file or the
 * directory is opened, as a bad block would give it:
 *   TAVRO_FAULT_EIO=P:N     reads of the file P give its first N bytes,
 *                           then fail;
 *   TAVRO_FAULT_EIODIR=P:N  reading the directory P gives N entries, then
 *                           fails.
 * (A directory opened with fdopendir counts as one of opendir.)
 * And a failure of the system when a directory or a file is opened or a
 * path looked up, E being EIO, EMFILE or EACCES:
 *   TAVRO_FAULT_DIRERR=P:E  every opendir of the directory P fails with E;
 *   TAVRO_FAULT_STATERR=P:E every stat of P fails with E;
 *   TAVRO_FAULT_OPENERR=P:E every open of the file P fails with E.
 * And a page cache that holds nothing:
 *   TAVRO_FAULT_NOWAIT=1    every read that must not wait (preadv2 with
 *                           RWF_NOWAIT) fails with EAGAIN, as on a disk
 *                           none of whose files is cached; reads that wait
 *                           read as usual.
 * P is compared with the path the program opens after both were made
 * absolute and free of links. */
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <climits>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace
{

int dirs; /* opendir calls so far */

const char *
env(const char *name)
{
	const char *v = getenv(name);

	return v != nullptr && *v != '\0' ? v : nullptr;
}

template <typename F>
F
next(const char *name)
{
	return (F)dlsym(RTLD_NEXT, name);
}

void
beforeopen(const char *path)
{
	static int done, fifo;
	const char *p = env("TAVRO_FAULT_OPEN");

	if (!done && p != nullptr && strcmp(p, path) == 0) {
		done = 1;
		unlink(p);
	}
	p = env("TAVRO_FAULT_FIFO");
	if (!fifo && p != nullptr && strcmp(p, path) == 0) {
		fifo = 1;
		if (unlink(p) != 0 || mkfifo(p, 0644) != 0)
			abort();
	}
}

/* The path before the last ':' of v into path, and what follows it; null
 * when v is not of that form. */
const char *
split(const char *v, char *path, size_t size)
{
	const char *colon;

	if (v == nullptr || (colon = strrchr(v, ':')) == nullptr ||
	    (size_t)(colon - v) >= size)
		return nullptr;
	memcpy(path, v, (size_t)(colon - v));
	path[colon - v] = '\0';
	return colon + 1;
}

/* Appends the bytes of the file from to the file to. */
void
append(const char *to, const char *from)
{
	int in = next<int (*)(const char *, int, ...)>("open")(from, O_RDONLY);
	int out = next<int (*)(const char *, int, ...)>("open")(
	    to, O_WRONLY | O_APPEND);
	char buf[4096];
	ssize_t n;

	if (in < 0 || out < 0)
		abort();
	while ((n = read(in, buf, sizeof buf)) > 0)
		if (write(out, buf, (size_t)n) != n)
			abort();
	close(in);
	close(out);
}

void
afterend(int whence)
{
	static int done;
	const char *arg;
	char path[4096];

	if (done || whence != SEEK_END)
		return;
	if ((arg = split(env("TAVRO_FAULT_SHRINK"), path, sizeof path))) {
		done = 1;
		if (truncate(path, atol(arg)) != 0)
			abort();
	} else if ((arg = split(env("TAVRO_FAULT_GROW"), path, sizeof path))) {
		done = 1;
		append(path, arg);
	}
}

/* Whether path names the same file as the path before the last ':' of
 * the variable name; *n then holds the number behind that ':'. */
bool
faulted(const char *name, const char *path, long *n)
{
	char want[PATH_MAX], a[PATH_MAX], b[PATH_MAX];
	const char *arg = split(env(name), want, sizeof want);

	if (arg == nullptr || realpath(want, a) == nullptr ||
	    realpath(path, b) == nullptr || strcmp(a, b) != 0)
		return false;
	*n = atol(arg);
	return true;
}

/* The wait of TAVRO_FAULT_SLOW, before the first open of its file. */
void
slowopen(const char *path)
{
	static int done;
	long ms;

	if (!done && faulted("TAVRO_FAULT_SLOW", path, &ms)) {
		struct timespec ts = {ms / 1000, ms % 1000 * 1000000};

		done = 1;
		while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
			;
	}
}

int eiofd = -1; /* the open file of TAVRO_FAULT_EIO */
long eioleft;   /* bytes it still gives */

/* A read of n bytes from fd as the fault allows it: the count to ask for,
 * or -1 when the read must fail. */
ssize_t
allowed(int fd, size_t n)
{
	if (fd != eiofd)
		return (ssize_t)n;
	if (eioleft <= 0) {
		errno = EIO;
		return -1;
	}
	return (ssize_t)((size_t)eioleft < n ? (size_t)eioleft : n);
}

void
gave(int fd, ssize_t r)
{
	if (fd == eiofd && r > 0)
		eioleft -= r;
}

DIR *eiodir;     /* the open directory of TAVRO_FAULT_EIODIR */
long eioentries; /* entries it still gives */

int fdopens;   /* fdopen calls so far */
int duped[16]; /* handles made by dup; -1 once a stream took one */
size_t nduped;

void
checkhandles()
{
	static const char msg[] = "HANDLE LEFT OPEN\n";

	for (size_t i = 0; i < nduped; i++)
		if (duped[i] >= 0 && fcntl(duped[i], F_GETFD) != -1 &&
		    write(2, msg, sizeof msg - 1) < 0)
			abort();
}

} // namespace

extern "C" int
dup(int fd)
{
	int h = next<int (*)(int)>("dup")(fd);

	if (h >= 0 && env("TAVRO_FAULT_FDOPEN") != nullptr &&
	    nduped < sizeof duped / sizeof duped[0]) {
		if (nduped == 0)
			atexit(checkhandles);
		duped[nduped++] = h;
	}
	return h;
}

extern "C" FILE *
fdopen(int fd, const char *mode)
{
	const char *n = env("TAVRO_FAULT_FDOPEN");
	FILE *fp = nullptr;

	if (n != nullptr && ++fdopens == atoi(n))
		errno = ENOMEM;
	else
		fp = next<FILE *(*)(int, const char *)>("fdopen")(fd, mode);
	for (size_t i = 0; fp != nullptr && i < nduped; i++)
		if (duped[i] == fd)
			duped[i] = -1;
	return fp;
}

/* The change of the file system that TAVRO_FAULT_DIRS and
 * TAVRO_FAULT_READ time. */
static void
change()
{
	const char *p, *q;
	char from[4096];

	if ((p = env("TAVRO_FAULT_UNLINK")) != nullptr)
		unlink(p);
	if ((p = env("TAVRO_FAULT_CREATE")) != nullptr)
		close(creat(p, 0644));
	if ((q = split(env("TAVRO_FAULT_RENAME"), from, sizeof from)) &&
	    rename(from, q) != 0)
		abort();
	if ((p = env("TAVRO_FAULT_MKDIR")) != nullptr &&
	    (unlink(p) != 0 || mkdir(p, 0755) != 0))
		abort();
	if ((p = env("TAVRO_FAULT_MKFIFO")) != nullptr &&
	    (unlink(p) != 0 || mkfifo(p, 0644) != 0))
		abort();
}

/* The errno that the fault of the variable name sets for path, or 0. */
static int
syserr(const char *name, const char *path)
{
	char want[PATH_MAX];
	const char *e = split(env(name), want, sizeof want);
	long n;

	if (e == nullptr || !faulted(name, path, &n))
		return 0;
	if (strcmp(e, "EMFILE") == 0)
		return EMFILE;
	return strcmp(e, "EACCES") == 0 ? EACCES : EIO;
}

static DIR *readdir_at; /* the directory of TAVRO_FAULT_READ, until its first
                    entry */

static bool atstart[1024]; /* the handles open when the program began */

[[gnu::constructor]] static void
markstart()
{
	for (int fd = 0; fd < 1024; fd++)
		atstart[fd] = fcntl(fd, F_GETFD) != -1;
}

static void
checkall()
{
	static const char msg[] = "HANDLE LEFT OPEN\n";

	for (int fd = 3; fd < 1024; fd++)
		if (!atstart[fd] && fcntl(fd, F_GETFD) != -1) {
			if (write(2, msg, sizeof msg - 1) < 0)
				abort();
			return;
		}
}

extern "C" FILE *
fopencookie(void *cookie, const char *mode, cookie_io_functions_t io)
{
	static int cookies;
	const char *n = env("TAVRO_FAULT_COOKIE");

	if (n != nullptr && ++cookies == atoi(n)) {
		atexit(checkall);
		errno = ENOMEM;
		return nullptr;
	}
	return next<FILE *(*)(void *, const char *, cookie_io_functions_t)>(
	    "fopencookie")(cookie, mode, io);
}

/* An opendir of name, or an fdopendir of the handle fd open on it: the
 * faults of a directory opened. */
static DIR *
diropen(const char *name, int fd)
{
	const char *n = env("TAVRO_FAULT_DIRS");
	const char *r = env("TAVRO_FAULT_READ");

	int err = syserr("TAVRO_FAULT_DIRERR", name);

	++dirs;
	if (n != nullptr && dirs == atoi(n))
		change();
	if (err != 0) {
		errno = err;
		return nullptr;
	}
	DIR *d = fd < 0 ? next<DIR *(*)(const char *)>("opendir")(name)
	                : next<DIR *(*)(int)>("fdopendir")(fd);
	long k;
	if (d != nullptr && faulted("TAVRO_FAULT_EIODIR", name, &k)) {
		eiodir = d;
		eioentries = k;
	}
	if (d != nullptr && r != nullptr && dirs == atoi(r))
		readdir_at = d;
	return d;
}

extern "C" DIR *
opendir(const char *name)
{
	return diropen(name, -1);
}

/* A directory opened by its name in another, as a tree walk opens its
 * subdirectories: the faults see the path the handle is open on. */
extern "C" DIR *
fdopendir(int fd)
{
	char link[64], path[PATH_MAX];
	ssize_t n;

	snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
	if ((n = readlink(link, path, sizeof path - 1)) < 0)
		n = 0;
	path[n] = '\0';
	return diropen(path, fd);
}

extern "C" int
closedir(DIR *d)
{
	if (d == eiodir)
		eiodir = nullptr;
	if (d == readdir_at)
		readdir_at = nullptr;
	return next<int (*)(DIR *)>("closedir")(d);
}

static struct dirent *
doreaddir(const char *sym, DIR *d)
{
	struct dirent *e;

	if (d == eiodir && eioentries-- <= 0) {
		errno = EIO;
		return nullptr;
	}
	e = next<struct dirent *(*)(DIR *)>(sym)(d);
	if (d == readdir_at) {
		int saved = errno;
		readdir_at = nullptr;
		change();
		errno = saved;
	}
	return e;
}

extern "C" struct dirent *
readdir(DIR *d)
{
	return doreaddir("readdir", d);
}

extern "C" struct dirent64 *
readdir64(DIR *d)
{
	return (struct dirent64 *)doreaddir("readdir64", d);
}

/* fd, just opened on path: its reads fail as TAVRO_FAULT_EIO asks for
 * path. */
static int
armeio(int fd, const char *path)
{
	long n;

	if (fd >= 0 && faulted("TAVRO_FAULT_EIO", path, &n)) {
		eiofd = fd;
		eioleft = n;
	}
	return fd;
}

static int
doopen(const char *sym, const char *path, int oflag, mode_t mode)
{
	slowopen(path);
	int err = syserr("TAVRO_FAULT_OPENERR", path);

	if (err != 0) {
		errno = err;
		return -1;
	}
	beforeopen(path);
	return armeio(
	    next<int (*)(const char *, int, ...)>(sym)(path, oflag, mode),
	    path);
}

extern "C" int
close(int fd)
{
	if (fd == eiofd)
		eiofd = -1;
	return next<int (*)(int)>("close")(fd);
}

extern "C" ssize_t
read(int fd, void *buf, size_t n)
{
	ssize_t k = allowed(fd, n), r;

	if (k < 0)
		return -1;
	r = next<ssize_t (*)(int, void *, size_t)>("read")(fd, buf, (size_t)k);
	gave(fd, r);
	return r;
}

static ssize_t
dopread(const char *sym, int fd, void *buf, size_t n, off_t off)
{
	ssize_t k = allowed(fd, n), r;

	if (k < 0)
		return -1;
	r = next<ssize_t (*)(int, void *, size_t, off_t)>(sym)(fd, buf,
	                                                       (size_t)k, off);
	gave(fd, r);
	return r;
}

extern "C" ssize_t
pread(int fd, void *buf, size_t n, off_t off)
{
	return dopread("pread", fd, buf, n, off);
}

extern "C" ssize_t
pread64(int fd, void *buf, size_t n, off_t off)
{
	return dopread("pread64", fd, buf, n, off);
}

/* The reads of TAVRO_FAULT_NOWAIT. */
static ssize_t
dopreadv2(const char *sym, int fd, const struct iovec *v, int n, off_t off,
          int flags)
{
	if ((flags & RWF_NOWAIT) && env("TAVRO_FAULT_NOWAIT") != nullptr) {
		errno = EAGAIN;
		return -1;
	}
	return next<ssize_t (*)(int, const struct iovec *, int, off_t, int)>(
	    sym)(fd, v, n, off, flags);
}

extern "C" ssize_t
preadv2(int fd, const struct iovec *v, int n, off_t off, int flags)
{
	return dopreadv2("preadv2", fd, v, n, off, flags);
}

extern "C" ssize_t
preadv64v2(int fd, const struct iovec *v, int n, off_t off, int flags)
{
	return dopreadv2("preadv64v2", fd, v, n, off, flags);
}

/* The mode argument exists only when the flags ask to create. */
#define OPENER(sym)                                                            \
	extern "C" int sym(const char *path, int oflag, ...)                   \
	{                                                                      \
		mode_t mode = 0;                                               \
		va_list ap;                                                    \
		if (oflag & (O_CREAT | O_TMPFILE)) {                           \
			va_start(ap, oflag);                                   \
			mode = (mode_t)va_arg(ap, int);                        \
			va_end(ap);                                            \
		}                                                              \
		return doopen(#sym, path, oflag, mode);                        \
	}

OPENER(open)
OPENER(open64)

/* A file opened relative to a directory handle, as the program opens the
 * names of the directory it searched: the faults see the path the handle
 * and the name make. */
static int
doopenat(const char *sym, int dirfd, const char *path, int oflag, mode_t mode)
{
	char full[PATH_MAX], link[64];
	const char *p = path;
	ssize_t n;

	if (dirfd != AT_FDCWD && path[0] != '/') {
		snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
		n = readlink(link, full, sizeof full - 1);
		if (n > 0 && (size_t)n + 1 + strlen(path) < sizeof full) {
			full[n] = '/';
			strcpy(full + n + 1, path);
			p = full;
		}
	}
	slowopen(p);
	if ((n = syserr("TAVRO_FAULT_OPENERR", p)) != 0) {
		errno = (int)n;
		return -1;
	}
	beforeopen(p);
	return armeio(next<int (*)(int, const char *, int, ...)>(sym)(
	                  dirfd, path, oflag, mode),
	              p);
}

#define OPENATER(sym)                                                          \
	extern "C" int sym(int dirfd, const char *path, int oflag, ...)        \
	{                                                                      \
		mode_t mode = 0;                                               \
		va_list ap;                                                    \
		if (oflag & (O_CREAT | O_TMPFILE)) {                           \
			va_start(ap, oflag);                                   \
			mode = (mode_t)va_arg(ap, int);                        \
			va_end(ap);                                            \
		}                                                              \
		return doopenat(#sym, dirfd, path, oflag, mode);               \
	}

OPENATER(openat)
OPENATER(openat64)

extern "C" off_t
lseek(int fd, off_t off, int whence)
{
	off_t r = next<off_t (*)(int, off_t, int)>("lseek")(fd, off, whence);

	afterend(whence);
	return r;
}

extern "C" off_t
lseek64(int fd, off_t off, int whence)
{
	off_t r = next<off_t (*)(int, off_t, int)>("lseek64")(fd, off, whence);

	afterend(whence);
	return r;
}

static int
dostat(const char *sym, const char *path, struct stat *st)
{
	int err = syserr("TAVRO_FAULT_STATERR", path);

	if (err != 0) {
		errno = err;
		return -1;
	}
	return next<int (*)(const char *, struct stat *)>(sym)(path, st);
}

extern "C" int
stat(const char *path, struct stat *st)
{
	return dostat("stat", path, st);
}

extern "C" int
stat64(const char *path, struct stat64 *st)
{
	return dostat("stat64", path, (struct stat *)st);
}
