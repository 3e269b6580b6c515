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
	lz->result = 0;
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

/* The state lives in locals while the bytes last and goes back into the
 * record when they run out or the result is decided. */
void
GifFeedLzw(GifLzw *lz, const uint8_t *p, size_t n)
{
	const uint8_t *e = p + n;
	uint16_t *len = lz->len;
	const unsigned clear = lz->clear;
	unsigned avail = lz->avail, prev = lz->prev, code = 0;
	int width = lz->width, nbits = lz->nbits;
	uint64_t acc = lz->acc;
	uint32_t mask = (1u << width) - 1;
	/* The count of entries at which the codes widen; none at 12 bits. */
	unsigned limit = width < 12 ? 1u << width : GIFLZW_CODES + 1;
	int64_t left = lz->want - lz->got;

	if (lz->result != 0)
		return;
	for (;;) {
		/* Four bytes at a time where they are there: three codes or
		 * more per refill. */
		if (nbits < width) {
			if (e - p >= 4) {
				acc |= (uint64_t)(p[0] | (uint32_t)p[1] << 8 |
				                  (uint32_t)p[2] << 16 |
				                  (uint32_t)p[3] << 24)
				       << nbits;
				p += 4;
				nbits += 32;
			} else {
				do {
					if (p == e)
						goto out;
					acc |= (uint64_t)*p++ << nbits;
					nbits += 8;
				} while (nbits < width);
			}
		}
		code = (unsigned)acc & mask;
		acc >>= width;
		nbits -= width;
		if (code - clear <= 1u) {
			if (code != clear) {
				lz->result = GIFERR_EOI;
				break;
			}
			avail = clear + 1;
			width = lz->size + 1;
			mask = (1u << width) - 1;
			limit = width < 12 ? 1u << width : GIFLZW_CODES + 1;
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
			if (++avail == limit) {
				width++;
				mask = (1u << width) - 1;
				limit =
				    width < 12 ? limit << 1 : GIFLZW_CODES + 1;
			}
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
	lz->got = lz->want - left;
	lz->avail = (uint16_t)avail;
	lz->prev = (uint16_t)prev;
	lz->width = (int16_t)width;
	lz->nbits = (int16_t)nbits;
	lz->acc = acc;
}

int
GifEndLzw(GifLzw *lz)
{
	if (lz->result == 0)
		lz->result = GIFERR_SHORT;
	return lz->result;
}
