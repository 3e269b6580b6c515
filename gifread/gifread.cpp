// SPDX-License-Identifier: ISC
/* gifread.cpp: the GIF87a stream readers; GIF89a on request. */
#include "gifread.h"

#include <cstdlib>
#include <cstring>

static const unsigned char gifsig[6] = {'G', 'I', 'F', '8', '7', 'a'};
static const unsigned char gifsig89[6] = {'G', 'I', 'F', '8', '9', 'a'};

/* A zero-filled buffer. malloc and memset rather than calloc: the C
 * library serves small malloc requests from a per-thread cache that its
 * calloc passes by, and the walk allocates one buffer per sub-block. The
 * build keeps the compiler from turning the pair back into calloc. */
static uint8_t *
zalloc(size_t n)
{
	uint8_t *p = (uint8_t *)malloc(n);

	if (p != nullptr)
		memset(p, 0, n);
	return p;
}

/* Little-endian word at b: low byte first, whatever the host's order. */
static uint16_t
leword(const unsigned char *b)
{
	return (uint16_t)(b[0] + 256u * b[1]);
}

/* Whether the first six bytes are the signature sig. */
static int
issig(const unsigned char *b, const unsigned char *sig)
{
	int i;

	for (i = 0; i < 6; i++)
		if (b[i] != sig[i])
			return 0;
	return 1;
}

int
GifReadSdesc(FILE *fp, GifSdesc *sd, int v89)
{
	unsigned char b[13];
	int r;

	if (fread(b, 1, sizeof b, fp) != sizeof b)
		return GIFERR_EOF;
	if (issig(b, gifsig))
		r = GIF_SDESC;
	else if (v89 && issig(b, gifsig89))
		r = GIF_SDESC89;
	else
		return GIFERR_SIG;
	sd->width = leword(b + 6);
	sd->height = leword(b + 8);
	sd->gcmflag = (int16_t)(b[10] & 0x80);
	sd->colres = (int16_t)(((b[10] & 0x70) >> 4) + 1);
	sd->pixbits = (int16_t)((b[10] & 0x07) + 1);
	/* GIF89a gave the reserved bit and byte a meaning: the sort flag and
	 * the aspect ratio. */
	if (r == GIF_SDESC && (b[10] & 0x08))
		r = GIFERR_RESBIT;
	sd->bgcolor = b[11];
	if (r != GIF_SDESC89 && b[12] != 0)
		r = GIFERR_RESBYTE;
	return r;
}

uint8_t *
GifReadColmap(FILE *fp, int16_t n)
{
	size_t size;
	uint8_t *map;

	if (n < 1 || n > 256)
		return nullptr;
	size = 3 * (size_t)n;
	if ((map = zalloc(size)) == nullptr)
		return nullptr;
	if (fread(map, 1, size, fp) != size) {
		free(map);
		return nullptr;
	}
	return map;
}

int
GifFindNext(FILE *fp)
{
	for (;;) {
		switch (getc(fp)) {
		case EOF:
			return GIFERR_EOF;
		case ',':
			return GIF_IMAGE;
		case '!':
			return GIF_EXT;
		case ';':
			return getc(fp) == EOF ? GIF_TERM : GIF_TERMX;
		default:
			break;
		}
	}
}

int
GifReadIdesc(FILE *fp, GifIdesc *id)
{
	unsigned char b[9];

	if (fread(b, 1, sizeof b, fp) != sizeof b)
		return GIFERR_EOF;
	id->left = leword(b);
	id->top = leword(b + 2);
	id->width = leword(b + 4);
	id->height = leword(b + 6);
	id->lcmflag = (int16_t)(b[8] & 0x80);
	id->interlaced = (int16_t)(b[8] & 0x40);
	id->pixbits = (int16_t)((b[8] & 0x07) + 1);
	return GIF_IDESC;
}

GifSinBlk *
GifReadSinBlk(FILE *fp)
{
	GifSinBlk *sb;
	int c;

	if ((sb = (GifSinBlk *)malloc(sizeof *sb)) == nullptr)
		return nullptr;
	if ((c = getc(fp)) == EOF) {
		free(sb);
		return nullptr;
	}
	sb->len = (int16_t)c;
	sb->data = nullptr;
	if (c == 0)
		return sb;
	if ((sb->data = zalloc((size_t)c)) == nullptr) {
		free(sb);
		return nullptr;
	}
	if (fread(sb->data, 1, (size_t)c, fp) != (size_t)c) {
		free(sb->data);
		sb->data = nullptr;
	}
	return sb;
}

int
GifReadBlock(FILE *fp, GifBlock *bk)
{
	GifSinBlk *sb;
	int64_t blocks = 0, bytes = 0;
	int c;

	if ((c = getc(fp)) == EOF)
		return GIFERR_EOF;
	bk->code = (int16_t)c;
	for (;;) {
		if ((sb = GifReadSinBlk(fp)) == nullptr)
			return GIFERR_EOF;
		if (sb->len == 0) {
			free(sb);
			bk->blocks = blocks;
			bk->bytes = bytes;
			return GIF_BLOCK;
		}
		if (sb->data == nullptr) {
			free(sb);
			return GIFERR_EOF;
		}
		blocks++;
		bytes += sb->len;
		free(sb->data);
		free(sb);
	}
}
