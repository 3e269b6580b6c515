// SPDX-License-Identifier: ISC
/* faults: a library preloaded into the program under test to change the
 * file system at the moments a race would: between the two passes of an
 * expansion, between expansion and open, after a file's size was taken.
 * Each action runs once, when its moment comes:
 *   TAVRO_FAULT_DIRS=N      count opendir calls; before the N-th one ...
 *   TAVRO_FAULT_UNLINK=P    ... remove the file P,
 *   TAVRO_FAULT_CREATE=P    ... or create the empty file P.
 *   TAVRO_FAULT_OPEN=P      remove P just before the program opens it.
 *   TAVRO_FAULT_SHRINK=P:N  cut P to N bytes once its end was sought.
 *   TAVRO_FAULT_GROW=P:Q    append the bytes of the file Q to P once its
 *                           end was sought. */
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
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
	static int done;
	const char *p = env("TAVRO_FAULT_OPEN");

	if (!done && p != nullptr && strcmp(p, path) == 0) {
		done = 1;
		unlink(p);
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

} // namespace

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
