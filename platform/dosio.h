// SPDX-License-Identifier: ISC
/* dosio.h: the stream reads of the GIF readers, without the stream lock.
 * TAVRO runs one thread, so nothing else can touch a stream while it is
 * read; the host's unlocked calls save the lock on every byte. Only their
 * names differ from host to host, so they are inline here and the readers
 * stay free of any host. getcu and freadu behave as getc and fread;
 * freadptr and freadseek look at and step over the buffered bytes. */
#ifndef DOSIO_H
#define DOSIO_H

#include <cstdint>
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

/* The bytes the stream's buffer holds at its read position, *n of them,
 * without consuming any; nullptr with *n = 0 when none are buffered or
 * this host's stream is not known here, and the caller reads instead. */
inline const uint8_t *
freadptr(FILE *fp, size_t *n)
{
#if defined(__GLIBC__)
	if (fp->_IO_write_ptr <= fp->_IO_write_base &&
	    fp->_IO_read_end > fp->_IO_read_ptr) {
		*n = (size_t)(fp->_IO_read_end - fp->_IO_read_ptr);
		return (const uint8_t *)fp->_IO_read_ptr;
	}
#else
	(void)fp;
#endif
	*n = 0;
	return nullptr;
}

/* Steps past n bytes: out of the buffer where it holds them, else by
 * reading. 0, or EOF when the stream ended or failed first. */
inline int
freadseek(FILE *fp, size_t n)
{
#if defined(__GLIBC__)
	if ((size_t)(fp->_IO_read_end - fp->_IO_read_ptr) >= n) {
		fp->_IO_read_ptr += n;
		return 0;
	}
#endif
	for (; n > 0; n--)
		if (getcu(fp) == EOF)
			return EOF;
	return 0;
}

} // namespace dos

#endif
