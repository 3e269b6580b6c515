// SPDX-License-Identifier: ISC
/* dosio.h: the stream reads of the GIF readers, the only part of the host
 * layer that gifread/ uses. Four helpers, named after what they do:
 *   getcu      read one byte, as getc;
 *   freadu     read n items, as fread;
 *   freadptr   look at the bytes already in the stream's buffer;
 *   freadseek  step past n bytes.
 * TAVRO runs one thread, so nothing else can touch a stream while it is
 * read: none of them takes the stream lock. The front end's one write of
 * a single byte is here as well:
 *   putcu      write one byte, as putc.
 *
 * Two paths. On the GNU C library the buffer is seen in place through the
 * stream's own read pointers, as the library's getc macro sees it, so a
 * reader can use bytes where they lie and step over bytes it does not
 * need without copying them. Everywhere else (the Windows build, other C
 * libraries) the portable path knows nothing of the stream: freadptr
 * reports no bytes buffered and freadseek reads the bytes into scratch
 * storage and drops them. Callers work on both paths: they take what
 * freadptr shows when it shows enough, and read with freadu otherwise.
 * Defining DOSIO_PORTABLE before including this header selects the
 * portable path on any host, which is how the tests run it here too. The
 * read path as a whole is described in dos.h. */
#ifndef DOSIO_H
#define DOSIO_H

#include <cstdint>
#include <cstdio>

#if defined(__GLIBC__) && !defined(DOSIO_PORTABLE)
#define DOSIO_FAST 1
#else
#define DOSIO_FAST 0
#endif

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

/* putc without the lock. On Windows this is the runtime's inline form,
 * which only stores the byte while the buffer has room: its putc, under
 * Wine, writes the buffer out at newlines, a system call a line or two. */
inline int
putcu(int c, FILE *fp)
{
#if defined(_WIN32)
	return _putc_nolock(c, fp);
#else
	return putc_unlocked(c, fp);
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

/* The bytes already in fp's buffer at its read position, *n of them, and
 * valid until the next read of fp; nullptr with *n = 0 when none are
 * buffered or this build cannot see the buffer. Nothing is consumed. */
inline const uint8_t *
freadptr(FILE *fp, size_t *n)
{
#if DOSIO_FAST
	/* A stream with bytes waiting to be written shows none: its read
	 * pointers are not the reading position then. */
	if (fp->_IO_write_ptr <= fp->_IO_write_base &&
	    fp->_IO_read_ptr < fp->_IO_read_end) {
		*n = (size_t)(fp->_IO_read_end - fp->_IO_read_ptr);
		return (const uint8_t *)fp->_IO_read_ptr;
	}
#else
	(void)fp;
#endif
	*n = 0;
	return nullptr;
}

/* Steps past n bytes of fp: out of its buffer where that holds them,
 * else by reading. 0, or EOF when the stream ended or failed first (its
 * end or error indicator then tells which). */
inline int
freadseek(FILE *fp, size_t n)
{
#if DOSIO_FAST
	size_t k;

	/* The usual case: the buffer holds them all, one step. */
	if (freadptr(fp, &k) != nullptr && k >= n) {
		fp->_IO_read_ptr += n;
		return 0;
	}
	while (n > 0) {
		if (freadptr(fp, &k) != nullptr) {
			if (k > n)
				k = n;
			fp->_IO_read_ptr += k;
			n -= k;
		} else if (getcu(fp) == EOF) {
			/* The one byte refilled the buffer, or there was
			 * none. */
			return EOF;
		} else {
			n--;
		}
	}
	return 0;
#else
	uint8_t scratch[256];
	size_t k;

	for (; n > 0; n -= k) {
		k = n < sizeof scratch ? n : sizeof scratch;
		if (freadu(scratch, 1, k, fp) != k)
			return EOF;
	}
	return 0;
#endif
}

} // namespace dos

#endif
