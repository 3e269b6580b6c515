// SPDX-License-Identifier: ISC
/* host.h: what the host variants of the platform layer share. Private to
 * the layer. */
#ifndef HOST_H
#define HOST_H

#include "dos.h"

#include <cstdint>
#include <cstring>

namespace dos
{

/* Expresses free and total bytes in the four counts of a free-space
 * record: 512-byte sectors, the smallest power of two of sectors per
 * cluster (at most 32768) that fits the available clusters in 65535,
 * counts capped at 65535. */
void dfexpress(uint64_t avail, uint64_t total, dfree *df);

/* Releases the host search of ff, if any, and leaves it with none. Each
 * host variant defines it; the find record's destructor calls it. */
void ffclose(ffblk *ff);

/* POSIX host: a DOS path as a host path (drive C: removed, separators
 * '/', runs of them one), owned by the caller; null with errno ENOENT for
 * another drive, or ENOMEM. resolve rewrites, in place, each component
 * that does not exist as spelled into the first entry equal to it
 * ignoring case. */
char *hostpath(const char *path);
void resolve(char *path);

/* POSIX host, the one opener of a file by its DOS path: a name of the
 * directory held for it (in, else the one the latest search that read one
 * left open, dos_posix.cpp) is opened in that directory; every other path,
 * and a name not there as spelled, by its path, as typed first and only
 * where that is not there with its case resolved. Opened for reading,
 * never the controlling terminal, not inherited, and unless wait is set
 * (a list of names) without blocking on a FIFO or device: the handle, or
 * -1 with errno. keptend closes the directory kept. */
int openfile(const char *path, const dirh *in, int wait = 0);
void keptend();

/* POSIX host, the look-ahead (ahead_posix.cpp) as the reading stream
 * uses it. aheadtake: the handle opened ahead for the DOS path, as its
 * hint named it, now the caller's, or -1. aheadprobe: whether the stream
 * being opened should read first with aheadread. aheadread: a read at pos
 * that takes only what the page cache holds; -1 when the bytes are not
 * there (which starts the look-ahead) or the host cannot tell, after
 * which the caller reads as usual. n must not pass the end the caller
 * measured: fewer bytes than n, the cache holding only the first ones,
 * start the look-ahead too. */
int aheadtake(const char *path);
/* POSIX host: the handles ran out; aheadshed closes files held ahead and
 * holds fewer from then on: whether it closed any. */
int aheadshed();
int aheadprobe();
long aheadread(int fd, char *buf, size_t n, int64_t pos);

/* POSIX host, the look-ahead as a walk uses it. aheadwalk: the stream on
 * fd, measured to end, reads past the header, whose verdict passed: while
 * the look-ahead is at work the kernel is asked for the whole file, within
 * the bound of bytes asked for walks, unless its last byte is cached; the
 * bytes asked past the first page, which the stream gives back with
 * aheadgive when it closes. */
int64_t aheadwalk(int fd, int64_t end);
void aheadgive(int64_t asked);

inline int
issep(char c)
{
	return c == '\\' || c == '/';
}

inline int
isletter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/* POSIX host: whether a DOS path is its own host path, as the paths the
 * expansion lists mostly are: no drive and no '\\' (a run of '/' the
 * kernel folds as the host path would). Such a path is opened as it
 * stands. */
inline int
ishost(const char *path)
{
	return !(isletter(path[0]) && path[1] == ':') &&
	       strchr(path, '\\') == nullptr;
}

/* Whether DOS rules can name a directory entry of this name, so that the
 * path the listing makes of it opens that entry: no control character (a
 * byte 0x01 to 0x1F or 0x7F), no backslash, which separates components,
 * and no letter and colon in front, which read as a drive where the name
 * begins a path. Any other name is never an ordinary file to the
 * directory search. */
inline int
nameable(const char *s)
{
	if (isletter(s[0]) && s[1] == ':')
		return 0;
	for (; *s != '\0'; s++)
		if ((unsigned char)*s < 0x20 || (unsigned char)*s == 0x7F ||
		    *s == '\\')
			return 0;
	return 1;
}

/* Whether '*' or '?' stands in s up to end. */
inline int
haswild(const char *s, const char *end)
{
	for (; s < end; s++)
		if (*s == '*' || *s == '?')
			return 1;
	return 0;
}

} // namespace dos

#endif
