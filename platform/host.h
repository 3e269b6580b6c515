// SPDX-License-Identifier: ISC
/* host.h: what the host variants of the platform layer share. Private to
 * the layer. */
#ifndef HOST_H
#define HOST_H

#include "dos.h"

#include <cstdint>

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

/* Whether a name holds a control character, a byte 0x01 to 0x1F or 0x7F:
 * such a name is never an ordinary file to the directory search. */
inline int
hascntl(const char *s)
{
	for (; *s != '\0'; s++)
		if ((unsigned char)*s < 0x20 || (unsigned char)*s == 0x7F)
			return 1;
	return 0;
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
