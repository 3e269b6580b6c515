// SPDX-License-Identifier: ISC
/* faults: a library preloaded into the program under test to change the
 * file system at the moments a race would: between the two passes of an
 * expansion, between expansion and open, after a file's size was taken.
 * Each action runs once, when its moment comes:
 *   TAVRO_FAULT_DIRS=N      count opendir calls; before the N-th one ...
 *   TAVRO_FAULT_UNLINK=P    ... remove the file P,
 *   TAVRO_FAULT_CREATE=P    ... or create the empty file P.
 *   TAVRO_FAULT_OPEN=P      remove P just before the program opens it.
 *   TAVRO_FAULT_FIFO=P      put a FIFO in the place of P just before the
 *                           program first opens it.
 *   TAVRO_FAULT_SHRINK=P:N  cut P to N bytes once its end was sought.
 *   TAVRO_FAULT_FDOPEN=N    make the N-th fdopen fail for want of memory
 *                           (0: none); at exit, say "HANDLE LEFT OPEN" on
 *                           standard error if a handle that dup made and
 *                           no stream took is still open.
 *   TAVRO_FAULT_GROW=P:Q    append the bytes of the file Q to P once its
 *                           end was sought. */
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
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

extern "C" DIR *
opendir(const char *name)
{
	const char *n = env("TAVRO_FAULT_DIRS"), *p;

	if (n != nullptr && ++dirs == atoi(n)) {
		if ((p = env("TAVRO_FAULT_UNLINK")) != nullptr)
			unlink(p);
		if ((p = env("TAVRO_FAULT_CREATE")) != nullptr)
			close(creat(p, 0644));
	}
	return next<DIR *(*)(const char *)>("opendir")(name);
}

static int
doopen(const char *sym, const char *path, int oflag, mode_t mode)
{
	beforeopen(path);
	return next<int (*)(const char *, int, ...)>(sym)(path, oflag, mode);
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
