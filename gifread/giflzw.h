// SPDX-License-Identifier: ISC
/* giflzw.h: a decoder of GIF's variable-width LZW codes that counts the
 * pixels a code stream yields and stores none of them. The chain reader
 * (GifReadBlock, gifread.h) feeds it the data of an image's sub-blocks in
 * stream order and gives its verdict; it reads no stream and prints
 * nothing, and its memory is the record: a table of 4096 string lengths,
 * whatever the image's size.
 *
 * The image is whole once width x height pixels were produced; whatever
 * follows them (more codes, a missing end code, bytes behind the end code)
 * is not read. A full table without a clear code is valid: the table
 * stops growing and the codes stay 12 bits wide. */
#ifndef GIFLZW_H
#define GIFLZW_H

#include <cstddef>
#include <cstdint>

/* The decoder's results. Unlike the readers' codes they are an
 * enumeration, so that the compiler can tell a switch that turns them into
 * words which one it leaves out. */
enum GifLzwResult {
	GIFLZW_OPEN = 0,      /* still decoding: no result yet */
	GIF_LZW = 9,          /* all the image's pixels were produced */
	GIFERR_SHORT = -5,    /* the data ended before the last pixel */
	GIFERR_EOI = -6,      /* end code before the last pixel */
	GIFERR_CODE = -7,     /* a code neither in the table nor the next one
	                         to be defined */
	GIFERR_ROOT = -8,     /* the first code after a clear, or of the
	                         stream, not a root code */
	GIFERR_CODESIZE = -9, /* code size outside 2 to 11 */
};

constexpr int GIFLZW_CODES = 4096; /* codes of a 12-bit table */

/* The decoder's state; the caller owns it (no heap), GifInitLzw sets it
 * up. */
struct GifLzw {
	int64_t want;        /* pixels the image holds */
	int64_t got;         /* pixels produced so far */
	GifLzwResult result; /* GIFLZW_OPEN while decoding, then GIF_LZW or
	                        a GIFERR_ code */
	int16_t size;        /* the code size byte */
	uint16_t code;       /* the code that was wrong (GIFERR_CODE, _ROOT) */
	uint16_t next;       /* the next code to be defined when it was read */
	uint16_t clear; /* clear code, 1 << size; the end code is clear + 1 */
	uint16_t avail; /* next code to be defined; clear + 1 (the end
	                   code's slot) before the first code behind a clear */
	uint16_t prev;  /* the code before, GIFLZW_CODES after a clear */
	int16_t width;  /* bits of the next code */
	int16_t nbits;  /* bits held in acc */
	uint64_t acc;   /* bits read and not yet taken, lowest first */
	uint16_t len[GIFLZW_CODES + 1]; /* pixels of the string of each code;
	                                   the last, of no code, is empty */
};

/* Starts an image: size is its code size byte, pixels its width x height.
 * A size outside 2 to 11 decides the result at once. */
void GifInitLzw(GifLzw *lz, int size, int64_t pixels);

/* Decodes n more bytes of the image's data; once the result is decided
 * the bytes are ignored. */
void GifFeedLzw(GifLzw *lz, const uint8_t *p, size_t n);

/* The result after the image's last sub-block: GIF_LZW or a GIFERR_ code;
 * GIFERR_SHORT when the data ended with pixels still missing. */
GifLzwResult GifEndLzw(GifLzw *lz);

#endif
