// SPDX-License-Identifier: ISC
/* giflzw.cpp: the counting LZW decoder. A code's string is never built:
 * the pixels it yields are its length, and a new entry is one longer than
 * the string of the code before it, so the table holds lengths only.
 *
 * The first code behind a clear defines no entry. Rather than test for it
 * on every code, a clear leaves the code before at GIFLZW_CODES, whose
 * string is empty, and the next entry at the end code's slot, which no
 * code reads: that first code then defines a harmless entry of length 1
 * there, and any code above a root fails the table test. */
#include "giflzw.h"

void
GifInitLzw(GifLzw *lz, int size, int64_t pixels)
{
	unsigned i;

	lz->want = pixels;
	lz->got = 0;
	lz->result = GIFLZW_OPEN;
	lz->size = (int16_t)size;
	lz->code = 0;
	lz->next = 0;
	lz->acc = 0;
	lz->nbits = 0;
	if (size < 2 || size > 11) {
		lz->result = GIFERR_CODESIZE;
		return;
	}
	lz->clear = (uint16_t)(1u << size);
	lz->avail = (uint16_t)(lz->clear + 1);
	lz->prev = GIFLZW_CODES;
	lz->width = (int16_t)(size + 1);
	/* Entries above the end code are written before they can be read. */
	for (i = 0; i < lz->clear; i++)
		lz->len[i] = 1;
	lz->len[GIFLZW_CODES] = 0;
	if (pixels <= 0)
		lz->result = GIF_LZW;
}

/* The count of entries at which codes of width bits widen; none at 12
 * bits. */
static unsigned
widenat(int width)
{
	return width < 12 ? 1u << width : GIFLZW_CODES + 1;
}

/* The bytes of one feed, and the bits read from them and not yet taken,
 * lowest first. */
struct bitin {
	const uint8_t *p, *e; /* the bytes left */
	uint64_t acc;         /* the bits not yet taken */
	int nbits;            /* how many acc holds */
};

/* The next code of width bits, or -1 when the bytes ran out first (the
 * bits they gave stay in b). Four bytes at a time where they are there:
 * three codes or more per refill. */
static inline int
takecode(bitin *b, int width)
{
	unsigned code;

	if (b->nbits < width) {
		if (b->e - b->p >= 4) {
			b->acc |= (uint64_t)(b->p[0] | (uint32_t)b->p[1] << 8 |
			                     (uint32_t)b->p[2] << 16 |
			                     (uint32_t)b->p[3] << 24)
			          << b->nbits;
			b->p += 4;
			b->nbits += 32;
		} else {
			do {
				if (b->p == b->e)
					return -1;
				b->acc |= (uint64_t)*b->p++ << b->nbits;
				b->nbits += 8;
			} while (b->nbits < width);
		}
	}
	code = (unsigned)b->acc & ((1u << width) - 1);
	b->acc >>= width;
	b->nbits -= width;
	return (int)code;
}

/* The decoding of n bytes while the result is open. The state lives in
 * locals while the bytes last and goes back into the record when they run
 * out or the result is decided. */
static void
feed(GifLzw *lz, const uint8_t *p, size_t n)
{
	bitin b = {p, p + n, lz->acc, lz->nbits};
	uint16_t *len = lz->len;
	const unsigned clear = lz->clear;
	unsigned avail = lz->avail, prev = lz->prev, code = 0;
	int width = lz->width, c;
	unsigned limit = widenat(width);
	int64_t left = lz->want - lz->got;

	for (;;) {
		if ((c = takecode(&b, width)) < 0)
			goto out;
		code = (unsigned)c;
		if (code - clear <= 1u) {
			if (code != clear) {
				lz->result = GIFERR_EOI;
				break;
			}
			avail = clear + 1;
			width = lz->size + 1;
			limit = widenat(width);
			prev = GIFLZW_CODES;
			continue;
		}
		/* Behind a clear only a root passes: avail is clear + 1. */
		if (code > avail) {
			lz->result =
			    prev == GIFLZW_CODES ? GIFERR_ROOT : GIFERR_CODE;
			break;
		}
		/* A full table stops growing; its codes stay valid. */
		if (avail < GIFLZW_CODES) {
			len[avail] = (uint16_t)(len[prev] + 1);
			if (++avail == limit)
				limit = widenat(++width);
		}
		prev = code;
		if ((left -= len[code]) <= 0) {
			lz->result = GIF_LZW;
			break;
		}
	}
	lz->code = (uint16_t)code;
	lz->next = (uint16_t)(lz->result == GIFERR_ROOT ? clear + 2 : avail);
out:
	/* The last string may run past the image's end: its pixels beyond
	 * the last are not the image's. */
	lz->got = left < 0 ? lz->want : lz->want - left;
	lz->avail = (uint16_t)avail;
	lz->prev = (uint16_t)prev;
	lz->width = (int16_t)width;
	lz->nbits = (int16_t)b.nbits;
	lz->acc = b.acc;
}

/* Once the result is decided the record holds no state to read: after a
 * code size outside 2 to 11, GifInitLzw wrote none. */
void
GifFeedLzw(GifLzw *lz, const uint8_t *p, size_t n)
{
	if (lz->result == GIFLZW_OPEN)
		feed(lz, p, n);
}

GifLzwResult
GifEndLzw(GifLzw *lz)
{
	if (lz->result == GIFLZW_OPEN)
		lz->result = GIFERR_SHORT;
	return lz->result;
}
