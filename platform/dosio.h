// SPDX-License-Identifier: ISC
/* dosio.h: the stream reads of the GIF readers, without the stream lock.
 * TAVRO runs one thread, so nothing else can touch a stream while it is
 * read; the host's unlocked calls save the lock on every byte. Only their
 * names differ from host to host, so they are inline here and the readers
 * stay free of any host. Both behave as getc and fread. */
#ifndef DOSIO_H
#define DOSIO_H

#include <cstdio>
#include <cstring>

namespace dos
{

/* getc without the lock. */
inline int
getcu(FILE *fp)
{
#if defined(_WIN32)
	return _getc_nolock(fp);
#else
	return getc_unlocked(fp);
#endif
}

/* fread without the lock, where the host's runtime has one. */
inline size_t
freadu(void *buf, size_t size, size_t n, FILE *fp)
{
#if defined(_WIN32) && __MSVCRT_VERSION__ >= 0x800
	return _fread_nolock(buf, size, n, fp);
#elif defined(_WIN32)
	return fread(buf, size, n, fp);
#else
	return fread_unlocked(buf, size, n, fp);
#endif
}

/* fread of a short run, at most a sub-block, as one read request: where
 * the stream's buffer already holds the whole run, the bytes are copied
 * out of it and the buffer's read position moved past them, as the C
 * library's own getc macro does byte by byte; otherwise, and on a host
 * whose stream this does not know, the run goes through freadu. The
 * library's call costs more than the copy itself for so few bytes. */
inline size_t
freadrun(void *buf, size_t n, FILE *fp)
{
#if defined(__GLIBC__)
	if ((size_t)(fp->_IO_read_end - fp->_IO_read_ptr) >= n) {
		memcpy(buf, fp->_IO_read_ptr, n);
		fp->_IO_read_ptr += n;
		return n;
	}
#endif
	return freadu(buf, 1, n, fp);
}

} // namespace dos

#endif
