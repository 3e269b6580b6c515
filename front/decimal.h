// SPDX-License-Identifier: ISC
/* decimal.h: the writers of numbers and words into a line, which the
 * listing's lines and the records of -j both make by hand: inline, as
 * each line is made of a dozen of them. */
#ifndef DECIMAL_H
#define DECIMAL_H

#include <cstdint>
#include <cstring>

/* v in decimal, right-aligned in width columns, at p, as "%*" PRId64
 * writes it: the end of what was written, at most 20 bytes past width. */
inline char *
rjust(char *p, int64_t v, int width)
{
	char d[24];
	uint64_t u = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
	int n = 0;

	do
		d[n++] = (char)('0' + u % 10);
	while ((u /= 10) != 0);
	if (v < 0)
		d[n++] = '-';
	for (; width > n; width--)
		*p++ = ' ';
	while (n > 0)
		*p++ = d[--n];
	return p;
}

/* The words w at p, without their NUL: the end of what was written. */
inline char *
putwords(char *p, const char *w)
{
	size_t n = strlen(w);

	memcpy(p, w, n);
	return p + n;
}

#endif
