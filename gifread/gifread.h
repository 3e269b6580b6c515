// SPDX-License-Identifier: ISC
/* gifread.h: readers for the structures of a GIF87a or GIF89a stream:
 * GIF89a's extensions are extension blocks like any other, so only the
 * header reader knows the version. The chain reader also decodes an
 * image's data when asked, and gives the verdict on it. Each reader reads
 * forward from the stream's position, never seeks, prints or keeps state
 * between calls, and returns a positive code for what it read or a
 * negative GIFERR_ code; those that hand out memory return a pointer or
 * null instead. Multi-byte numbers are little-endian. They read only
 * through the stream helpers of the host layer's dosio.h, so they know no
 * host: any stream opened for reading will do. */
#ifndef GIFREAD_H
#define GIFREAD_H

#include <cstdint>
#include <cstdio>

#include "giflzw.h"

constexpr int GIF_SDESC = 1;       /* valid GIF87a header; record filled */
constexpr int GIF_IMAGE = 2;       /* image separator ',' read */
constexpr int GIF_EXT = 3;         /* extension introducer '!' read */
constexpr int GIF_TERM = 4;        /* terminator ';' read, file ends there */
constexpr int GIF_TERMX = 5;       /* terminator and one byte behind it read */
constexpr int GIF_IDESC = 6;       /* image descriptor read; record filled */
constexpr int GIF_BLOCK = 7;       /* code byte and whole chain read */
constexpr int GIF_SDESC89 = 8;     /* GIF89a header; record filled */
constexpr int GIFERR_EOF = -1;     /* stream ended inside the structure */
constexpr int GIFERR_SIG = -2;     /* signature is neither "GIF87a" nor
                                      "GIF89a" */
constexpr int GIFERR_RESBIT = -3;  /* reserved bit 3 of the packed byte set;
                                      record filled */
constexpr int GIFERR_RESBYTE = -4; /* reserved byte 12 not zero; record
                                      filled */

/* The bytes of the header: the signature and the screen descriptor. */
constexpr int GIF_HEADSIZE = 13;

/* Logical screen descriptor. */
struct GifSdesc {
	uint16_t width;   /* screen width, pixels */
	uint16_t height;  /* screen height, pixels */
	int16_t gcmflag;  /* 0x80 when a global color map follows, else 0 */
	int16_t colres;   /* color resolution, 1 to 8 */
	int16_t pixbits;  /* bits per pixel, 1 to 8 */
	int16_t bgcolor;  /* background color index, 0 to 255 */
	int16_t sortflag; /* 0x08 when bit 3 is set: sort flag (GIF89a),
	                     reserved bit (GIF87a); else 0 */
	int16_t aspect;   /* byte 12: pixel aspect ratio (GIF89a), reserved
	                     byte (GIF87a) */
};

/* Image descriptor. */
struct GifIdesc {
	uint16_t left;      /* column of the image on the screen */
	uint16_t top;       /* row of the image on the screen */
	uint16_t width;     /* image width, pixels */
	uint16_t height;    /* image height, pixels */
	int16_t lcmflag;    /* 0x80 when a local color map follows, else 0 */
	int16_t interlaced; /* 0x40 when interlaced, else 0 */
	int16_t pixbits;    /* bits per pixel, 1 to 8 */
};

/* Measure of one chain of data sub-blocks. */
struct GifBlock {
	int16_t code;   /* byte in front of the chain: code size or function */
	int64_t blocks; /* sub-blocks with a count above 0 */
	int64_t bytes;  /* data bytes of those sub-blocks */
};

/* The verdict on an image's data that GifReadBlock decoded, with the
 * facts that tell it; the caller only reads it. */
struct GifVerdict {
	GifLzwResult result; /* GIF_LZW when the data gave every pixel, else
	                        the decoder's GIFERR_ code for what was wrong;
	                        GIFLZW_OPEN when the chain was cut short before
	                        either was known */
	int16_t size;        /* the code size byte; 0 when it was not there */
	uint16_t code;       /* the code at fault (GIFERR_CODE, GIFERR_ROOT) */
	uint16_t next;       /* the next code to be defined (GIFERR_CODE) */
	int64_t want;        /* pixels the image holds */
	int64_t got;         /* pixels the data gave, up to its fault or its
	                        cut, the bytes of a sub-block cut by the end of
	                        the file decoded too */
};

/* One data sub-block, in storage its reader's caller provides. */
struct GifSinBlk {
	int16_t len;         /* count byte, 0 to 255 */
	const uint8_t *data; /* the len bytes, or null when they were cut
	                        short; see GifReadSinBlk for where they lie */
	int16_t have;        /* bytes of the data that were there: len, or
	                        for a cut sub-block those copied into buf */
};

/* What an extension block's data says under its function code, where the
 * data has the shape that function gives it; a block of another shape, or
 * of another function, holds no facts. */
constexpr int16_t GIFX_NONE = 0;    /* no facts */
constexpr int16_t GIFX_CONTROL = 1; /* graphic control (249): one sub-block
                                       of 4 bytes */
constexpr int16_t GIFX_APP = 2;     /* application (255): a first sub-block
                                       of 11 bytes */
constexpr int16_t GIFX_TEXT = 3;    /* comment (254), or plain text (1)
                                       behind a first sub-block of 12
                                       bytes */

struct GifExt {
	int16_t kind;        /* GIFX_ code: which facts below hold */
	int16_t disposal;    /* control: disposal method, 0 to 7 */
	int16_t userinput;   /* control: 1 when the user input flag is set */
	int16_t transparent; /* control: the transparent index, or -1 when its
	                        flag is clear */
	uint16_t delay;      /* control: delay, hundredths of a second */
	uint8_t app[12];     /* application: identifier and code, 11 bytes,
	                        a 0 behind them */
	int16_t hasloop;     /* application: 1 for NETSCAPE2.0 or ANIMEXTS1.0
	                        whose first data sub-block is a loop sub-block
	                        (first byte 1) of 3 bytes or more */
	uint16_t loop;       /* its loop count, 0 for ever */
	int64_t textlen;     /* text: the bytes of the comment, or of the plain
	                        text behind its 12-byte header */
	size_t have;         /* text: the first of them copied into the
	                        caller's buffer, at most its cap */
};

/* Reads the signature and screen descriptor, GIF_HEADSIZE bytes. GIF_SDESC,
 * GIFERR_RESBIT or GIFERR_RESBYTE with the record filled; GIFERR_EOF or
 * GIFERR_SIG with the record untouched. A "GIF89a" signature gives
 * GIF_SDESC89 with the record filled: there bit 3 of the packed byte is the
 * sort flag and byte 12 the pixel aspect ratio, fields that are never
 * faults. */
int GifReadSdesc(FILE *fp, GifSdesc *sd);

/* Reads a color map of n entries (1 to 256). A new buffer of 3 * n bytes,
 * owned by the caller, or null on a short read, no memory or another n. */
uint8_t *GifReadColmap(FILE *fp, int16_t n);

/* Skips to the next introducer: GIF_IMAGE, GIF_EXT, GIF_TERM, GIF_TERMX
 * (one byte behind the terminator consumed) or GIFERR_EOF. */
int GifFindNext(FILE *fp);

/* Reads the 9 bytes behind an image separator. GIF_IDESC with the record
 * filled, or GIFERR_EOF with it untouched. */
int GifReadIdesc(FILE *fp, GifIdesc *id);

/* The pixels an image's data must yield: width x height, a width or
 * height of 0 counting as 1, as the decoders that users rely on take
 * it. */
int64_t GifPixels(const GifIdesc *id);

/* Reads the code byte and measures the chain of sub-blocks behind it,
 * through GifReadSinBlk with one record of its own for the whole chain.
 * GIF_BLOCK with bk filled; GIFERR_EOF on a short chain, with only code
 * written if it was read. With v null the data is stepped over, never
 * copied, so a chain of any length costs the memory of none. With v the
 * chain is the data of an image of pixels pixels, decoded in the same pass
 * by a decoder on the reader's stack, and v gets the verdict on it
 * whatever the result. */
int GifReadBlock(FILE *fp, GifBlock *bk, GifVerdict *v, int64_t pixels);

/* Reads an extension's function code and measures its chain as
 * GifReadBlock does without a verdict, and fills ex with the facts its
 * data holds; of a text, the first cap bytes go to text (null with cap
 * 0: none), the rest is stepped over, so that a text of any length costs
 * cap bytes. Only the sub-blocks that hold facts are read; every other is
 * stepped over. GIF_BLOCK; GIFERR_EOF on a short chain, with ex holding
 * no facts. */
int GifReadExt(FILE *fp, GifBlock *bk, GifExt *ex, uint8_t *text, size_t cap);

/* Reads one sub-block into sb: sb->len its count byte, sb->data its len
 * bytes. When the stream's buffer holds them all they are used in place,
 * and sb->data points into that buffer, valid until the next read of fp;
 * otherwise they are copied into buf, 255 bytes of the caller's, and
 * sb->data is buf. With buf null the caller wants the count only: bytes
 * that are not in the buffer are stepped over, and sb->data is then a
 * mark that must not be read. Either way sb->data is null when the data
 * was cut short, and not null for a whole sub-block, one of count 0
 * included. A cut sub-block leaves in buf the sb->have bytes that were
 * there (none with buf null). 0, or GIFERR_EOF when not even the count
 * byte was there. */
int GifReadSinBlk(FILE *fp, GifSinBlk *sb, uint8_t *buf);

#endif
