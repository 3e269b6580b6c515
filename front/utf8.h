// SPDX-License-Identifier: ISC
/* utf8.h: the one reading of UTF-8 that the records of -j and the status
 * line share: which bytes are a character, and which it is. */
#ifndef UTF8_H
#define UTF8_H

/* The length of the UTF-8 sequence at p, which must end by end, when it is
 * a whole, shortest one of a scalar value (an ASCII byte is one of 1),
 * with the value in *cp; else 0. Its bytes are read in turn, so a
 * sequence cut by a NUL ends at it. */
inline int
utf8seq(const unsigned char *p, const unsigned char *end, unsigned *cp)
{
	unsigned char c = p[0], lo = 0x80, hi = 0xBF;
	unsigned v;
	int n, k;

	if (c < 0x80) {
		*cp = c;
		return 1;
	}
	if (c >= 0xC2 && c <= 0xDF)
		n = 2, v = c & 0x1Fu;
	else if (c >= 0xE0 && c <= 0xEF)
		n = 3, v = c & 0x0Fu;
	else if (c >= 0xF0 && c <= 0xF4)
		n = 4, v = c & 0x07u;
	else
		return 0;
	if (n > end - p)
		return 0;
	/* The second byte's range excludes overlong forms, surrogates and
	 * values above U+10FFFF. */
	if (c == 0xE0)
		lo = 0xA0;
	else if (c == 0xED)
		hi = 0x9F;
	else if (c == 0xF0)
		lo = 0x90;
	else if (c == 0xF4)
		hi = 0x8F;
	if (p[1] < lo || p[1] > hi)
		return 0;
	for (k = 1; k < n; k++) {
		if (k > 1 && (p[k] < 0x80 || p[k] > 0xBF))
			return 0;
		v = v << 6 | (p[k] & 0x3Fu);
	}
	*cp = v;
	return n;
}

#endif
