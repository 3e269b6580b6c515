// SPDX-License-Identifier: ISC
/* dos_posix.cpp: DOS paths, directory search, streams and handles on a
 * POSIX host. */
#include "dos.h"
#include "host.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace dos
{

const char SEPARATOR = '/';

/* A search, and once it is done the directory it read, held (dirh). */
struct ffhost {
	DIR *dir;     /* open directory, owned */
	int attrib;   /* FA_DIREC: subdirectories are found too */
	int holds;    /* the holds on it once the search is done */
	size_t n;     /* the prefix's length */
	char *prefix; /* the path searched up to its last component, as the
	                 caller wrote it, behind the record in its allocation */
};

/* The directory of the latest search that read one, kept open once that
 * search is done, so that the paths the listing makes of it, its prefix
 * and a name, open relative to it without walking the prefix again; one
 * hold on it, null when none. */
static ffhost *kept;

/* The length of the part of a DOS path before its last component: up to
 * its last separator, else its drive. */
static size_t
prefixlen(const char *path)
{
	const char *s, *last = nullptr;

	for (s = path; *s != '\0'; s++)
		if (issep(*s))
			last = s;
	if (last != nullptr)
		return (size_t)(last + 1 - path);
	return isletter(path[0]) && path[1] == ':' ? 2 : 0;
}

void
dirclose(dirh *d)
{
	if (d != nullptr && --d->holds <= 0) {
		::closedir(d->dir);
		free(d);
	}
}

dirh *
dirhold(dirh *d)
{
	if (d != nullptr)
		d->holds++;
	return d;
}

void
keptend()
{
	dirclose(kept);
	kept = nullptr;
}

/* The name that a DOS path is of the directory held for it (in, else the
 * one kept), with that directory in *h: the path is its prefix and a name
 * DOS rules read as one, not the directory itself or its parent. Null
 * where the path is no such name. */
static const char *
heldname(const char *path, const dirh *in, const dirh **h)
{
	const char *name;

	*h = in != nullptr ? in : kept;
	if (*h == nullptr || strncmp(path, (*h)->prefix, (*h)->n) != 0)
		return nullptr;
	name = path + (*h)->n;
	if (name[0] == '\0' ||
	    (name[0] == '.' &&
	     (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) ||
	    !nameable(name) || strchr(name, '/') != nullptr)
		return nullptr;
	return name;
}

/* Whether two names are equal ignoring case. */
static int
eqfold(const char *a, const char *b)
{
	while (*a != '\0' && upper(*a) == upper(*b)) {
		a++;
		b++;
	}
	return upper(*a) == upper(*b);
}

/* Translates a DOS path into a host path: drive C: removed, separators made
 * '/', runs of them folded to one. Null with errno ENOENT for another
 * drive, or ENOMEM. The result belongs to the caller. */
char *
hostpath(const char *path)
{
	char *out, *o;

	if (isletter(path[0]) && path[1] == ':') {
		if (upper(path[0]) != 'C') {
			errno = ENOENT;
			return nullptr;
		}
		path += 2;
	}
	if ((out = (char *)malloc(strlen(path) + 1)) == nullptr) {
		errno = ENOMEM;
		return nullptr;
	}
	o = out;
	while (*path != '\0') {
		if (issep(*path)) {
			*o++ = '/';
			while (issep(*path))
				path++;
		} else {
			*o++ = *path++;
		}
	}
	*o = '\0';
	return out;
}

/* The next entry of d, or null with errno 0 at the end and the error
 * otherwise: only errno tells an end from a failed read. */
static struct dirent *
nextentry(DIR *d)
{
	errno = 0;
	return ::readdir(d);
}

/* The first entry of d, from where its reading stands, equal to name
 * ignoring case; null with errno 0 when there is none, and the error when
 * reading d failed. */
static struct dirent *
findcase(DIR *d, const char *name)
{
	struct dirent *e;

	while ((e = nextentry(d)) != nullptr)
		if (eqfold(e->d_name, name))
			return e;
	return nullptr;
}

/* Rewrites, in place, each component of a host path that does not exist as
 * spelled into the first directory entry equal to it ignoring case. ASCII
 * folding keeps lengths, so the path never grows. Components after the
 * first one that cannot be found stay as typed. */
void
resolve(char *path)
{
	char *start = path, *end, save;
	struct stat st;
	DIR *d;
	struct dirent *e;

	while (*start == '/')
		start++;
	while (*start != '\0') {
		for (end = start; *end != '\0' && *end != '/'; end++)
			;
		save = *end;
		*end = '\0';
		if (::lstat(path, &st) != 0) {
			/* Open the parent: everything before this component. */
			char psave = *start;
			*start = '\0';
			d = ::opendir(start == path ? "." : path);
			*start = psave;
			e = d != nullptr ? findcase(d, start) : nullptr;
			if (e != nullptr)
				memcpy(start, e->d_name, (size_t)(end - start));
			if (d != nullptr)
				::closedir(d);
			if (e == nullptr) {
				*end = save;
				return;
			}
		}
		*end = save;
		start = end;
		while (*start == '/')
			start++;
	}
}

/* The open of openfile, relative to dir (AT_FDCWD: by the path): each
 * call's flags a constant, as the checked open of the C library wants. */
static int
openin(int dir, const char *path, int wait)
{
	if (wait)
		return ::openat(dir, path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
	return ::openat(dir, path,
	                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int
openfile(const char *path, const dirh *in, int wait)
{
	const dirh *h;
	const char *name = heldname(path, in, &h);
	char *host;
	int fd, typed = ishost(path);

	/* A name not there as spelled: its path resolves its case. */
	if (name != nullptr &&
	    ((fd = openin(::dirfd(h->dir), name, wait)) >= 0 ||
	     errno != ENOENT))
		return fd;
	/* A path that is its own host path is tried first as it stands. */
	if (typed &&
	    ((fd = openin(AT_FDCWD, path, wait)) >= 0 || errno != ENOENT))
		return fd;
	if ((host = hostpath(path)) == nullptr)
		return -1;
	if (typed ||
	    ((fd = openin(AT_FDCWD, host, wait)) < 0 && errno == ENOENT)) {
		resolve(host);
		fd = openin(AT_FDCWD, host, wait);
	}
	free(host);
	return fd;
}

/* Whether the entry name of directory d is a regular file, links followed;
 * the directory's type hint saves a stat for most entries. */
static int
isregular(DIR *d, const struct dirent *e)
{
	struct stat st;

	if (e->d_type == DT_REG)
		return 1;
	if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
		return 0;
	return ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 &&
	       S_ISREG(st.st_mode);
}

/* The search's directory becomes the one kept, in place of the last. */
void
ffclose(ffblk *ff)
{
	if (ff->ff_host != nullptr) {
		keptend();
		kept = dirtake(ff);
	}
}

dirh *
dirtake(ffblk *ff)
{
	dirh *d = ff->ff_host;

	ff->ff_host = nullptr;
	if (d != nullptr)
		d->holds = 1;
	return d;
}

static int
setname(ffblk *ff, const char *name)
{
	size_t n = strlen(name);

	if (n >= sizeof ff->ff_name)
		return -1;
	memcpy(ff->ff_name, name, n + 1);
	ff->ff_attrib = 0;
	return 0;
}

/* Looks for one plain name in directory d: the exact spelling if it exists,
 * else the first entry equal ignoring case. Found only if that entry is an
 * ordinary file. With absent set the exact spelling is known not to be
 * there, and is not asked for again. */
static int
findplain(DIR *d, const char *name, ffblk *ff, int absent)
{
	struct stat st;
	struct dirent *e;

	if (name[0] == '.' || !nameable(name))
		return -1;
	if (!absent &&
	    ::fstatat(::dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
		if (::fstatat(::dirfd(d), name, &st, 0) != 0 ||
		    !S_ISREG(st.st_mode))
			return -1;
		return setname(ff, name);
	}
	if ((e = findcase(d, name)) != nullptr)
		return isregular(d, e) ? setname(ff, e->d_name) : -1;
	return errno != 0 ? READFAIL : -1;
}

/* Whether a failed look-up or open left err meaning that nothing is there
 * to find, or nothing the process may see: the name names nothing. Any
 * other failure (an I/O error, no handle left) is the system's, and the
 * search must say it could not read, not that it found nothing. */
static int
nothing(int err)
{
	return err == ENOENT || err == ENOTDIR || err == ELOOP ||
	       err == ENAMETOOLONG || err == EACCES || err == EPERM;
}

/* Looks for a plain name by its path as typed, without opening its
 * directory: 0 with the name set when an ordinary file is there, -1 when
 * no ordinary file can be (the entry as typed is something else, or the
 * name is no DOS name), 1 when nothing is there as typed and the
 * directory must be read, READFAIL when the system could not tell. One
 * call for a name that is there. */
static int
findtyped(const char *path, const char *name, ffblk *ff)
{
	struct stat st;

	if (name[0] == '.' || !nameable(name))
		return -1;
	if (::stat(path, &st) == 0)
		return S_ISREG(st.st_mode) ? setname(ff, name) : -1;
	if (!nothing(errno))
		return READFAIL;
	/* A dangling link or a loop is there as typed, and wins. */
	return ::lstat(path, &st) == 0 ? -1 : 1;
}

/* Whether the entry of directory d is a directory itself, not a link to
 * one. */
static int
isdirectory(DIR *d, const struct dirent *e)
{
	struct stat st;

	if (e->d_type != DT_UNKNOWN)
		return e->d_type == DT_DIR;
	return ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) ==
	           0 &&
	       S_ISDIR(st.st_mode);
}

int
findnext(ffblk *ff)
{
	struct stat st;
	struct dirent *e;
	ffhost *h = ff->ff_host;

	ff->ff_id = {0, 0};
	if (h == nullptr)
		return -1;
	while ((e = nextentry(h->dir)) != nullptr) {
		if (e->d_name[0] == '.' || !nameable(e->d_name))
			continue;
		if ((h->attrib & FA_DIREC) && isdirectory(h->dir, e)) {
			if (setname(ff, e->d_name) != 0)
				continue;
			ff->ff_attrib = FA_DIREC;
			/* What findsub will open it as, mounts crossed as
			 * there. */
			if (::fstatat(::dirfd(h->dir), e->d_name, &st,
			              AT_SYMLINK_NOFOLLOW) == 0)
				ff->ff_id = {(uint64_t)st.st_dev,
				             (uint64_t)st.st_ino};
			return 0;
		}
		if (isregular(h->dir, e) && setname(ff, e->d_name) == 0)
			return 0;
	}
	return errno != 0 ? READFAIL : -1;
}

/* The search of findnext on the open directory d, which it takes over,
 * from its first entry on; nomem when memory ran out. The first n bytes
 * of path are what the paths of its names are made of before the name,
 * the prefix the directory is kept under once the search is done. */
static int
searchdir(DIR *d, ffblk *ff, int attrib, int nomem, const char *path, size_t n)
{
	int r;

	if ((ff->ff_host = (ffhost *)malloc(sizeof *ff->ff_host + n + 1)) ==
	    nullptr) {
		::closedir(d);
		return nomem;
	}
	ff->ff_host->dir = d;
	ff->ff_host->attrib = attrib;
	ff->ff_host->holds = 0;
	ff->ff_host->n = n;
	ff->ff_host->prefix = (char *)(ff->ff_host + 1);
	memcpy(ff->ff_host->prefix, path, n);
	ff->ff_host->prefix[n] = '\0';
	if ((r = findnext(ff)) != 0)
		ffclose(ff);
	return r;
}

/* The result of findin or findsub for a directory that did not open, err
 * the reason: nothing that can be a directory is there, or one is that
 * could not be opened. A directory the process may not read is one that
 * could not be opened only where it is known to be there: a path that
 * cannot be looked up is no directory. */
static int
noopen(int err, const char *host)
{
	struct stat st;

	if (err == ENOENT || err == ENOTDIR || err == ELOOP ||
	    err == ENAMETOOLONG)
		return NODIR;
	if ((err == EACCES || err == EPERM) && host != nullptr) {
		if (::stat(host, &st) == 0)
			return S_ISDIR(st.st_mode) ? READFAIL : NODIR;
		return nothing(errno) ? NODIR : READFAIL;
	}
	return READFAIL;
}

/* The identity of the directory open on fd into *id, where id is not
 * null; 0, or -1 when it cannot be told. */
static int
identity(int fd, dirid *id)
{
	struct stat st;

	if (id == nullptr)
		return 0;
	*id = {0, 0};
	if (::fstat(fd, &st) != 0)
		return -1;
	*id = {(uint64_t)st.st_dev, (uint64_t)st.st_ino};
	return 0;
}

int
findin(const char *dir, ffblk *ff, int attrib, dirid *id)
{
	char *host;
	DIR *d;
	int r;

	ffclose(ff);
	if ((attrib & ~FA_DIREC) != 0)
		return NODIR;
	if ((host = hostpath(dir)) == nullptr)
		return errno == ENOENT ? NODIR : READFAIL;
	if ((d = ::opendir(*host == '\0' ? "." : host)) == nullptr &&
	    errno == ENOENT) {
		resolve(host);
		d = ::opendir(*host == '\0' ? "." : host);
	}
	r = d == nullptr ? noopen(errno, *host == '\0' ? "." : host) : 0;
	free(host);
	if (d == nullptr)
		return r;
	identity(::dirfd(d), id);
	/* A search that could not start is no empty directory. */
	return searchdir(d, ff, attrib, READFAIL, dir, strlen(dir));
}

/* The subdirectory is opened by its name in the directory read, so that
 * no link and no rename on the way since leads the walk out of its tree;
 * its identity tells another directory put in its place. */
int
findsub(const dirh *parent, const char *name, const dirid *was,
        const char *prefix, ffblk *ff, int attrib, dirid *id)
{
	const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK |
	                  O_NOCTTY | O_CLOEXEC;
	dirid now;
	DIR *d;
	int fd;

	if (parent == nullptr)
		return findin(prefix, ff, attrib, id);
	ffclose(ff);
	if ((attrib & ~FA_DIREC) != 0 || !nameable(name))
		return NODIR;
	fd = ::openat(::dirfd(parent->dir), name, flags);
	if (fd < 0 && (errno == EMFILE || errno == ENFILE) && aheadshed())
		fd = ::openat(::dirfd(parent->dir), name, flags);
	if (fd < 0)
		return noopen(errno, nullptr);
	if (identity(fd, &now) != 0) {
		::close(fd);
		return READFAIL;
	}
	if ((was->dev != 0 || was->ino != 0) &&
	    (now.dev != was->dev || now.ino != was->ino)) {
		::close(fd);
		return NODIR;
	}
	if (id != nullptr)
		*id = now;
	if ((d = ::fdopendir(fd)) == nullptr) {
		::close(fd);
		return READFAIL;
	}
	return searchdir(d, ff, attrib, READFAIL, prefix, strlen(prefix));
}

/* findfirst, and with literal set findlit: '*' and '?' are then
 * characters of a name wherever they stand. */
static int
firstof(const char *path, ffblk *ff, int attrib, int literal)
{
	char *host, *slash, *last;
	const char *dir;
	DIR *d;
	int plain, absent, r = -1;

	ffclose(ff);
	if (attrib != 0 || (host = hostpath(path)) == nullptr)
		return -1;
	slash = strrchr(host, '/');
	last = slash == nullptr ? host : slash + 1;
	if (*last == '\0' ||
	    (!literal && haswild(host, slash == nullptr ? host : slash)))
		goto done;
	plain = literal || !haswild(last, last + strlen(last));
	if (plain && (r = findtyped(host, last, ff)) <= 0)
		goto done;
	absent = plain;
	r = -1;
	if (slash == nullptr) {
		dir = ".";
	} else {
		*slash = '\0';
		dir = slash == host ? "/" : host;
	}
	if ((d = ::opendir(dir)) == nullptr && errno == ENOENT) {
		resolve(host);
		d = ::opendir(dir);
		/* Another directory: the name may be there as typed. */
		absent = 0;
	}
	if (d == nullptr) {
		if (!nothing(errno))
			r = READFAIL;
		goto done;
	}
	if (plain) {
		r = findplain(d, last, ff, absent);
		::closedir(d);
		goto done;
	}
	/* Wildcards: every ordinary file of the directory. */
	r = searchdir(d, ff, 0, -1, path, prefixlen(path));
done:
	free(host);
	return r;
}

int
findfirst(const char *path, ffblk *ff, int attrib)
{
	return firstof(path, ff, attrib, 0);
}

int
findlit(const char *path, ffblk *ff)
{
	return firstof(path, ff, 0, 1);
}

static int
isnul(const char *path)
{
	return eqfold(path, "nul");
}

/* A handle on the discard device, with the access that the stream mode
 * asks for. Nothing is ever created or truncated: -1 unless /dev/null
 * already is a character device. O_NONBLOCK makes the open of a FIFO
 * without a reader fail at once; the handle returned blocks as usual. */
static int
opendiscard(const char *mode)
{
	struct stat st;
	int fd, fl, acc = O_WRONLY;

	if (strchr(mode, '+') != nullptr)
		acc = O_RDWR;
	else if (mode[0] == 'r')
		acc = O_RDONLY;
	if ((fd = ::open("/dev/null",
	                 acc | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0)
		return -1;
	if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) ||
	    (fl = ::fcntl(fd, F_GETFL)) == -1 ||
	    ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) {
		::close(fd);
		errno = ENODEV;
		return -1;
	}
	return fd;
}

/* Puts the discard device under the stream's handle. Unlike the C
 * library's reopen, a failure leaves the stream as it was. */
static FILE *
reopennul(const char *mode, FILE *fp)
{
	int fd, h, r = 0;

	if ((h = ::fileno(fp)) < 0 || (fd = opendiscard(mode)) < 0)
		return nullptr;
	fflush(fp);
	/* The stream's own handle may have been closed, and the device
	 * opened on its number. */
	if (fd == h)
		r = ::fcntl(fd, F_SETFD, 0);
	else if ((r = ::dup2(fd, h)) >= 0)
		::close(fd);
	if (r < 0) {
		::close(fd);
		return nullptr;
	}
	clearerr(fp);
	return fp;
}

/* A reading stream runs on its descriptor through these, so that the only
 * system calls are the ones the caller asks for: no status queries behind
 * its back. The cookie keeps the stream's position and the end that the
 * last seek to the end found, where reads stop; once that seek has shown
 * the file seekable, the stream reads at its position, so that asking for
 * the position or going back to the start costs no call. */
struct rdcookie {
	int fd;
	int bypos;     /* reads at pos, seeks kept here: the end was found */
	int64_t pos;   /* the stream's position */
	int64_t end;   /* where reading stops; INT64_MAX before any seek to
	                  the end */
	int probe;     /* the first read asks the page cache first */
	size_t head;   /* the most the first read takes; 0: no limit */
	int walk;      /* a walk's stream, not yet read past its header */
	int64_t asked; /* bytes the look-ahead asked for the walk, given back
	                  at close */
};

static ssize_t
ckread(void *cookie, char *buf, size_t n)
{
	rdcookie *ck = (rdcookie *)cookie;
	ssize_t r;
	int head = 0;

	if (ck->pos >= ck->end)
		return 0;
	if ((uint64_t)(ck->end - ck->pos) < n)
		n = (size_t)(ck->end - ck->pos);
	/* A walk's first read takes the header alone (dos.h). */
	if (ck->head > 0) {
		if (n > ck->head)
			n = ck->head;
		ck->head = 0;
		head = 1;
	}
	/* The first read may ask the page cache alone, to tell whether the
	 * files ahead are worth opening ahead. A walk's header found there,
	 * its next read asks too, for what lies past the header: a file
	 * refused by its header is read no further all the same. */
	if (ck->probe) {
		ck->probe = 0;
		if (ck->bypos &&
		    (r = aheadread(ck->fd, buf, n, ck->pos)) >= 0) {
			ck->probe = head && (size_t)r == n;
			ck->pos += r;
			return r;
		}
	}
	/* A read past a walk's header: the header's verdict passed, and the
	 * rest of the file will be read. */
	if (ck->walk && !head) {
		ck->walk = 0;
		if (ck->bypos)
			ck->asked = aheadwalk(ck->fd, ck->end);
	}
	do
		r = ck->bypos ? ::pread(ck->fd, buf, n, (off_t)ck->pos)
		              : ::read(ck->fd, buf, n);
	while (r < 0 && errno == EINTR);
	if (r > 0)
		ck->pos += r;
	return r;
}

static int
ckseek(void *cookie, off64_t *pos, int whence)
{
	rdcookie *ck = (rdcookie *)cookie;
	int64_t to;
	off_t r;

	if (whence == SEEK_CUR && *pos == 0) {
		*pos = ck->pos;
		return 0;
	}
	if (ck->bypos && (whence == SEEK_SET || whence == SEEK_CUR)) {
		to = whence == SEEK_SET ? *pos : ck->pos + *pos;
		if (to < 0) {
			errno = EINVAL;
			return -1;
		}
		*pos = ck->pos = to;
		return 0;
	}
	if ((r = ::lseek(ck->fd, (off_t)*pos, whence)) < 0)
		return -1;
	ck->pos = r;
	if (whence == SEEK_END && *pos == 0) {
		ck->end = r;
		ck->bypos = 1;
	}
	*pos = r;
	return 0;
}

static int
ckclose(void *cookie)
{
	rdcookie *ck = (rdcookie *)cookie;
	int r = ::close(ck->fd);

	aheadgive(ck->asked);
	free(ck);
	return r;
}

/* A reading stream on fd. Its buffer of bufsize bytes comes in the same
 * allocation as the cookie, so it costs no allocation of its own and goes
 * with the cookie when the stream is closed. */
static FILE *
rdstream(int fd, size_t bufsize)
{
	cookie_io_functions_t io = {ckread, nullptr, ckseek, ckclose};
	rdcookie *ck;
	FILE *fp;

	if ((ck = (rdcookie *)malloc(sizeof *ck + bufsize)) == nullptr) {
		::close(fd);
		errno = ENOMEM;
		return nullptr;
	}
	ck->fd = fd;
	ck->bypos = 0;
	ck->pos = 0;
	ck->end = INT64_MAX;
	ck->probe = aheadprobe();
	ck->head = bufsize > HEADBUF ? HEADBUF : 0;
	ck->walk = bufsize > HEADBUF;
	ck->asked = 0;
	if ((fp = ::fopencookie(ck, "rb", io)) == nullptr) {
		/* The caller reads the failure's errno. */
		int err = errno;

		::close(fd);
		free(ck);
		errno = err;
		return nullptr;
	}
	setvbuf(fp, (char *)(ck + 1), _IOFBF, bufsize);
	return fp;
}

/* Opens the file at a DOS path for reading: the handle opened ahead, else
 * as openfile finds it ("nul" too, a file like any other here). */
static FILE *
openpath(const char *path, size_t bufsize, const dirh *in)
{
	int fd;

	if ((fd = aheadtake(path)) < 0 && (fd = openfile(path, in)) < 0)
		return nullptr;
	return rdstream(fd, bufsize);
}

FILE *
fopenrd(const char *path, rduse use, const dirh *in)
{
	return openpath(path, use == RDWALK ? WALKBUF : HEADBUF, in);
}

/* The list is read as any file of the host is, blocking: a pipe or a
 * FIFO waits for its writer. */
FILE *
openlist(const char *path)
{
	FILE *fp;
	int fd;

	if (strcmp(path, "-") == 0)
		return stdin;
	if ((fd = openfile(path, nullptr, 1)) < 0)
		return nullptr;
	if ((fp = ::fdopen(fd, "rb")) == nullptr) {
		int err = errno;

		::close(fd);
		errno = err;
	}
	return fp;
}

void
closelist(FILE *fp)
{
	if (fp != stdin)
		fclose(fp);
}

FILE *
freopen(const char *path, const char *mode, FILE *fp)
{
	char *host;
	FILE *r;

	if (isnul(path))
		return reopennul(mode, fp);
	if ((host = hostpath(path)) == nullptr)
		return nullptr;
	resolve(host);
	r = ::freopen(host, mode, fp);
	free(host);
	return r;
}

FILE *
fdopen(int handle, const char *mode)
{
	int fl;

	if (strpbrk(mode, "wa+") == nullptr)
		return ::fdopen(handle, mode);
	/* The C library refuses "a+" on a write-only handle; ask only for
	 * what the handle allows, and leave its append bit as it is. */
	if ((fl = ::fcntl(handle, F_GETFL)) == -1)
		return nullptr;
	switch (fl & O_ACCMODE) {
	case O_WRONLY:
		return ::fdopen(handle, "w");
	case O_RDWR:
		return ::fdopen(handle, "r+");
	default:
		errno = EBADF;
		return nullptr;
	}
}

int
dup(int handle)
{
	return ::dup(handle);
}

int
close(int handle)
{
	return ::close(handle);
}

int
ioctl(int handle, int func)
{
	struct stat st;

	if (func != 0 || ::fstat(handle, &st) != 0)
		return -1;
	if (S_ISCHR(st.st_mode))
		return ::isatty(handle) ? 0x83 : 0x80;
	return 0x02;
}

int
fseek(FILE *fp, int64_t offset, int whence)
{
	return ::fseeko(fp, (off_t)offset, whence);
}

int64_t
ftell(FILE *fp)
{
	return (int64_t)::ftello(fp);
}

int64_t
clockms()
{
	struct timespec ts;

	if (::clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
		return 0;
	return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

int
termwidth(int handle)
{
	struct winsize ws;

	if (!::isatty(handle) || ::ioctl(handle, TIOCGWINSZ, &ws) != 0)
		return 0;
	return ws.ws_col;
}

/* The one drive, C:, is the file system of the working directory. */
void
getdfree(unsigned char drive, dfree *df)
{
	struct statvfs vfs;

	if ((drive != 0 && drive != 3) || ::statvfs(".", &vfs) != 0) {
		df->df_sclus = 0xFFFF;
		return;
	}
	dfexpress((uint64_t)vfs.f_bavail * vfs.f_frsize,
	          (uint64_t)vfs.f_blocks * vfs.f_frsize, df);
}

} // namespace dos
