// SPDX-License-Identifier: ISC
/* dos_win.cpp: the DOS services on Windows, where most of them are native:
 * drives are the real drives, names are case-blind because the file
 * system is, both separators work and "nul" is the discard device. */
#include "dos.h"
#include "host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <windows.h>

/* The C runtime must hand the command line over as typed: TAVRO matches
 * wildcards itself. */
extern "C" {
int _dowildcard = 0;
}

namespace dos
{

const char SEPARATOR = '\\';

/* The buffer of a writing stream that does not write to the console: the
 * size the C runtime gives a stream on a file. */
constexpr size_t OUTBUF = 4096;

struct ffhost {
	intptr_t handle; /* the C runtime's search */
	int attrib;      /* FA_DIREC: subdirectories are found too */
	HANDLE dir;      /* the directory of findsub, held while it is
	                    searched; INVALID_HANDLE_VALUE for none */
};

void
ffclose(ffblk *ff)
{
	if (ff->ff_host != nullptr) {
		::_findclose(ff->ff_host->handle);
		if (ff->ff_host->dir != INVALID_HANDLE_VALUE)
			::CloseHandle(ff->ff_host->dir);
		free(ff->ff_host);
		ff->ff_host = nullptr;
	}
}

/* No directory is held past its search: names open by their paths. */
dirh *
dirtake(ffblk *ff)
{
	ffclose(ff);
	return nullptr;
}

dirh *
dirhold(dirh *d)
{
	return d;
}

void
dirclose(dirh *)
{
}

/* Whether the system opens something else under this name than the entry
 * the search found: a device name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1
 * to LPT9, in any case and with any extension), which names the device in
 * every folder, or a name that ends in a dot or a blank, which the system
 * cuts off before it opens. Such entries exist only where another system
 * made them. */
static int
othername(const char *name)
{
	static const char *const devices[] = {"CON", "PRN", "AUX", "NUL"};
	size_t n = strcspn(name, "."), len = strlen(name), k;
	char base[5];

	if (len > 0 && (name[len - 1] == '.' || name[len - 1] == ' '))
		return 1;
	while (n > 0 && name[n - 1] == ' ')
		n--;
	if (n < 3 || n > 4)
		return 0;
	for (k = 0; k < n; k++)
		base[k] = upper(name[k]);
	base[n] = '\0';
	if (n == 4)
		return (memcmp(base, "COM", 3) == 0 ||
		        memcmp(base, "LPT", 3) == 0) &&
		       base[3] >= '1' && base[3] <= '9';
	for (const char *d : devices)
		if (strcmp(base, d) == 0)
			return 1;
	return 0;
}

/* Ordinary files only: no directories, hidden or system files, no name
 * that DOS rules cannot name, and none that the system would open as
 * something else. The file system refuses most of those; 0x7F it
 * allows. */
static int
ordinary(const __finddata64_t *fd)
{
	return !(fd->attrib & (_A_SUBDIR | _A_HIDDEN | _A_SYSTEM)) &&
	       nameable(fd->name) && !othername(fd->name);
}

/* A reparse point: a junction, a mount point or a link to a directory,
 * never walked into. */
constexpr unsigned REPARSE = 0x400;

/* Subdirectories: directories that are no reparse point, not hidden or
 * system, whose name DOS rules can name, does not begin with '.' and is
 * the entry's when the system opens it. */
static int
subdirectory(const __finddata64_t *fd)
{
	return (fd->attrib & _A_SUBDIR) &&
	       !(fd->attrib & (_A_HIDDEN | _A_SYSTEM | REPARSE)) &&
	       fd->name[0] != '.' && nameable(fd->name) && !othername(fd->name);
}

/* The result of a failed _findnext64: the runtime gives ENOENT at the
 * end of the directory, another error when reading it failed. */
static int
ended()
{
	return errno == ENOENT ? -1 : READFAIL;
}

/* Takes the next ordinary entry of the search, fd holding the current
 * one; 0, -1 at the end, or READFAIL. */
static int
take(ffblk *ff, __finddata64_t *fd)
{
	size_t n;
	int dir = 0;

	while (!(ordinary(fd) || (dir = (ff->ff_host->attrib & FA_DIREC) &&
	                                subdirectory(fd))) ||
	       (n = strlen(fd->name)) >= sizeof ff->ff_name)
		if (::_findnext64(ff->ff_host->handle, fd) != 0)
			return ended();
	memcpy(ff->ff_name, fd->name, n + 1);
	ff->ff_attrib = dir ? FA_DIREC : 0;
	return 0;
}

/* The runtime's search for path, its first entry in fd: a plain name as
 * it stands; a last component with wildcards as "*" in its directory,
 * which takes every entry, so that the runtime's own matching decides
 * nothing. The runtime's handle, or -1. */
static intptr_t
runsearch(const char *path, __finddata64_t *fd)
{
	const char *last = path, *s;
	char *all;
	intptr_t h;

	if (isletter(path[0]) && path[1] == ':')
		last = path + 2;
	for (s = last; *s != '\0'; s++)
		if (issep(*s))
			last = s + 1;
	if (!haswild(last, s))
		return ::_findfirst64(path, fd);
	if ((all = (char *)malloc((size_t)(last - path) + 2)) == nullptr)
		return -1;
	memcpy(all, path, (size_t)(last - path));
	memcpy(all + (last - path), "*", 2);
	h = ::_findfirst64(all, fd);
	free(all);
	return h;
}

/* The search of findnext on the runtime's search h, which it takes
 * over, from its first entry fd on; nomem when memory ran out. */
static int
searchwith(intptr_t h, __finddata64_t *fd, ffblk *ff, int attrib, int nomem,
           HANDLE dir = INVALID_HANDLE_VALUE)
{
	int r;

	if ((ff->ff_host = (ffhost *)malloc(sizeof *ff->ff_host)) == nullptr) {
		::_findclose(h);
		if (dir != INVALID_HANDLE_VALUE)
			::CloseHandle(dir);
		return nomem;
	}
	ff->ff_host->handle = h;
	ff->ff_host->attrib = attrib;
	ff->ff_host->dir = dir;
	if ((r = take(ff, fd)) != 0)
		ffclose(ff);
	return r;
}

int
findfirst(const char *path, ffblk *ff, int attrib)
{
	__finddata64_t fd;
	intptr_t h;

	ffclose(ff);
	if (attrib != 0 || (h = runsearch(path, &fd)) == -1)
		return -1;
	return searchwith(h, &fd, ff, 0, -1);
}

/* No name of this system holds '*' or '?': a path with one names
 * nothing, and the runtime must not read it as a pattern. */
int
findlit(const char *path, ffblk *ff)
{
	ffclose(ff);
	if (strpbrk(path, "*?") != nullptr)
		return -1;
	return findfirst(path, ff, 0);
}

/* The runtime is asked for "*" in the directory, a separator put behind
 * a path that ends in none and in no colon. */
static int
searchin(const char *dir, ffblk *ff, int attrib, dirid *id, HANDLE held)
{
	__finddata64_t fd;
	size_t n = strlen(dir);
	int sep = n > 0 && !issep(dir[n - 1]) && dir[n - 1] != ':';
	char *all;
	intptr_t h;

	if (id != nullptr)
		*id = {0, 0};
	if ((attrib & ~FA_DIREC) != 0 ||
	    (all = (char *)malloc(n + sep + 2)) == nullptr) {
		if (held != INVALID_HANDLE_VALUE)
			::CloseHandle(held);
		return (attrib & ~FA_DIREC) != 0 ? NODIR : READFAIL;
	}
	memcpy(all, dir, n);
	if (sep)
		all[n] = '\\';
	memcpy(all + n + sep, "*", 2);
	h = ::_findfirst64(all, &fd);
	free(all);
	/* Nothing that can be a directory is there; or there is one that
	 * could not be opened. A search that could not start is no empty
	 * directory. */
	if (h == -1) {
		if (held != INVALID_HANDLE_VALUE)
			::CloseHandle(held);
		return errno == ENOENT || errno == ENOTDIR || errno == EINVAL
		           ? NODIR
		           : READFAIL;
	}
	return searchwith(h, &fd, ff, attrib, READFAIL, held);
}

int
findin(const char *dir, ffblk *ff, int attrib, dirid *id)
{
	ffclose(ff);
	return searchin(dir, ff, attrib, id, INVALID_HANDLE_VALUE);
}

/* A subdirectory is opened first as an entry of its own, reparse points
 * not followed: a junction or a link to a directory put in its place is
 * no directory of the walk. The handle, which shares no deletion, is held
 * while the directory is searched, so that nothing can rename or replace
 * it meanwhile. */
int
findsub(const dirh *, const char *, const dirid *, const char *prefix,
        ffblk *ff, int attrib, dirid *id)
{
	BY_HANDLE_FILE_INFORMATION bi;
	HANDLE h;
	DWORD err;

	ffclose(ff);
	if (id != nullptr)
		*id = {0, 0};
	h = ::CreateFileA(
	    prefix, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
	    nullptr, OPEN_EXISTING,
	    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
	if (h == INVALID_HANDLE_VALUE) {
		err = ::GetLastError();
		return err == ERROR_FILE_NOT_FOUND ||
		               err == ERROR_PATH_NOT_FOUND ||
		               err == ERROR_INVALID_NAME ||
		               err == ERROR_DIRECTORY
		           ? NODIR
		           : READFAIL;
	}
	if (!::GetFileInformationByHandle(h, &bi)) {
		::CloseHandle(h);
		return READFAIL;
	}
	if (!(bi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
	    (bi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
		::CloseHandle(h);
		return NODIR;
	}
	return searchin(prefix, ff, attrib, id, h);
}

int
findnext(ffblk *ff)
{
	__finddata64_t fd;

	if (ff->ff_host == nullptr)
		return -1;
	if (::_findnext64(ff->ff_host->handle, &fd) != 0)
		return ended();
	return take(ff, &fd);
}

/* A stream for reading denies writing to every other handle while it is
 * open: the file cannot change between the seek that measures it and the
 * end of the walk, so it is read as it was measured. */
/* The C runtime allocates the buffer it is asked for when given none,
 * and frees it with the stream. A failed open leaves the runtime's errno,
 * ENOENT for a name that is not there. */
FILE *
fopenrd(const char *path, rduse use, const dirh *)
{
	FILE *fp = ::_fsopen(path, "rb", _SH_DENYWR);

	if (fp != nullptr)
		setvbuf(fp, nullptr, _IOFBF, use == RDWALK ? WALKBUF : HEADBUF);
	return fp;
}

/* Standard input is read in binary mode, or the runtime would take a
 * byte 0x1A for the end and "\r\n" for "\n" inside the names. */
FILE *
openlist(const char *path)
{
	if (strcmp(path, "-") != 0)
		return ::fopen(path, "rb");
	if (::_setmode(::_fileno(stdin), _O_BINARY) == -1)
		return nullptr;
	return stdin;
}

void
closelist(FILE *fp)
{
	if (fp != stdin)
		fclose(fp);
}

/* Streams are opened at their turn only. */
int
willread(const char *, rduse, const dirh *)
{
	return 0;
}

void
aheadend()
{
}

/* Gives a new writing stream a buffer of OUTBUF bytes unless it writes to
 * the console. The C runtime buffers a stream only where its handle is no
 * character device: a stream to NUL, or to any other device that is not
 * the console, would be written one character at a time, a system call
 * (under Wine a request to its server) for every byte listed. The console
 * keeps the runtime's own rule, which shows each character as it is
 * written. */
static FILE *
outbuf(FILE *fp)
{
	if (fp != nullptr && ioctl(::_fileno(fp), 0) != 0x83)
		setvbuf(fp, nullptr, _IOFBF, OUTBUF);
	return fp;
}

/* Standard output as the program starts, before anything is written to
 * it. */
[[gnu::constructor]] static void
outstart()
{
	outbuf(stdout);
}

FILE *
freopen(const char *path, const char *mode, FILE *fp)
{
	fp = ::freopen(path, mode, fp);
	return strpbrk(mode, "wa+") != nullptr ? outbuf(fp) : fp;
}

FILE *
fdopen(int handle, const char *mode)
{
	FILE *fp = ::_fdopen(handle, mode);

	/* A handle open for writing only takes a writing mode. */
	if (fp == nullptr && strpbrk(mode, "wa+") != nullptr)
		fp = ::_fdopen(handle, "w");
	return fp != nullptr && strpbrk(mode, "wa+") != nullptr ? outbuf(fp)
	                                                        : fp;
}

int
dup(int handle)
{
	return ::_dup(handle);
}

int
close(int handle)
{
	return ::_close(handle);
}

int
ioctl(int handle, int func)
{
	HANDLE h;
	DWORD type, mode;

	if (func != 0 || handle < 0 ||
	    (h = (HANDLE)::_get_osfhandle(handle)) == INVALID_HANDLE_VALUE)
		return -1;
	type = ::GetFileType(h);
	if (type == FILE_TYPE_CHAR)
		return ::GetConsoleMode(h, &mode) ? 0x83 : 0x80;
	if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
		return -1;
	return 0x02;
}

int64_t
clockms()
{
	return (int64_t)::GetTickCount64();
}

int
termwidth(int handle)
{
	CONSOLE_SCREEN_BUFFER_INFO ci;
	HANDLE h;

	if (ioctl(handle, 0) != 0x83 ||
	    (h = (HANDLE)::_get_osfhandle(handle)) == INVALID_HANDLE_VALUE ||
	    !::GetConsoleScreenBufferInfo(h, &ci))
		return 0;
	return ci.srWindow.Right - ci.srWindow.Left + 1;
}

void
getdfree(unsigned char drive, dfree *df)
{
	ULARGE_INTEGER avail, total, free;
	char root[] = "A:\\";

	if (drive > 26) {
		df->df_sclus = 0xFFFF;
		return;
	}
	root[0] = (char)('A' + drive - 1);
	if (!::GetDiskFreeSpaceExA(drive == 0 ? nullptr : root, &avail, &total,
	                           &free)) {
		df->df_sclus = 0xFFFF;
		return;
	}
	dfexpress(avail.QuadPart, total.QuadPart, df);
}

int
fseek(FILE *fp, int64_t offset, int whence)
{
	return ::_fseeki64(fp, offset, whence);
}

int64_t
ftell(FILE *fp)
{
	return ::_ftelli64(fp);
}

} // namespace dos
