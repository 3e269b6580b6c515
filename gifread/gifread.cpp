// SPDX-License-Identifier: ISC
/* gifread.cpp: the GIF stream readers, and the chain reader's decode of
 * an image's data with its verdict. */
#include "gifread.h"

#include "dosio.h"
#include "giflzw.h"

#include <cstdlib>
#include <cstring>

static const unsigned char gifsig[6] = {'G', 'I', 'F', '8', '7', 'a'};
static const unsigned char gifsig89[6] = {'G', 'I', 'F', '8', '9', 'a'};

/* The readers are the program's only readers of a stream and run in its
 * one thread: they read through the host layer's unlocked helpers. */
using dos::freadptr;
using dos::freadseek;
using dos::freadu;
using dos::getcu;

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
GifReadSdesc(FILE *fp, GifSdesc *sd)
{
	unsigned char b[GIF_HEADSIZE];
	int r;

	if (freadu(b, 1, sizeof b, fp) != sizeof b)
		return GIFERR_EOF;
	if (issig(b, gifsig))
		r = GIF_SDESC;
	else if (issig(b, gifsig89))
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
	sd->sortflag = (int16_t)(b[10] & 0x08);
	sd->aspect = b[12];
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
	if ((map = (uint8_t *)malloc(size)) == nullptr)
		return nullptr;
	if (freadu(map, 1, size, fp) != size) {
		free(map);
		return nullptr;
	}
	return map;
}

int
GifFindNext(FILE *fp)
{
	for (;;) {
		switch (getcu(fp)) {
		case EOF:
			return GIFERR_EOF;
		case ',':
			return GIF_IMAGE;
		case '!':
			return GIF_EXT;
		case ';':
			return getcu(fp) == EOF ? GIF_TERM : GIF_TERMX;
		default:
			break;
		}
	}
}

int
GifReadIdesc(FILE *fp, GifIdesc *id)
{
	unsigned char b[9];

	if (freadu(b, 1, sizeof b, fp) != sizeof b)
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

int64_t
GifPixels(const GifIdesc *id)
{
	return (int64_t)(id->width ? id->width : 1) *
	       (id->height ? id->height : 1);
}

/* The data of a whole sub-block that was stepped over, or that has no
 * bytes and no buffer to point at: a mark, never read. */
static const uint8_t stepped[1] = {0};

int
GifReadSinBlk(FILE *fp, GifSinBlk *sb, uint8_t *buf)
{
	const uint8_t *p;
	size_t have, n;
	int c;

	if ((c = getcu(fp)) == EOF)
		return GIFERR_EOF;
	sb->len = (int16_t)c;
	sb->have = (int16_t)c;
	n = (size_t)c;
	/* The usual case: the buffer holds the data, which is used where it
	 * lies and stepped past. */
	if ((p = freadptr(fp, &have)) != nullptr && have >= n) {
		sb->data = p;
		freadseek(fp, n);
	} else if (buf == nullptr) {
		sb->data = freadseek(fp, n) == 0 ? stepped : nullptr;
		if (sb->data == nullptr)
			sb->have = 0;
	} else {
		have = freadu(buf, 1, n, fp);
		sb->data = have == n ? buf : nullptr;
		sb->have = (int16_t)have;
	}
	return 0;
}

/* The chain of sub-blocks behind the code byte, measured into bk and
 * stepped over, its data never copied: the memory is one record whatever
 * the chain's length. GIF_BLOCK, or GIFERR_EOF on a short chain. */
static int
stepchain(FILE *fp, GifBlock *bk)
{
	GifSinBlk sb;
	int64_t blocks = 0, bytes = 0;

	while (GifReadSinBlk(fp, &sb, nullptr) == 0 && sb.data != nullptr) {
		if (sb.len == 0) {
			bk->blocks = blocks;
			bk->bytes = bytes;
			return GIF_BLOCK;
		}
		blocks++;
		bytes += sb.len;
	}
	return GIFERR_EOF;
}

/* Image data gathered for the decoder: sixteen whole sub-blocks a feed,
 * so that the decoder takes its state up and puts it back once per 4 KiB
 * rather than once a sub-block. */
constexpr size_t GATHER = 16 * 255;

/* The chain measured as stepchain does, its data gathered into buf
 * (GATHER bytes) and fed to lz in stream order, the bytes of a sub-block
 * cut short included, so that the pixels counted are all that the data
 * holds; a whole chain ends the decoder's data, a chain cut short leaves
 * its result as it stands. The memory is buf and one record whatever the
 * chain's length. */
static int
gatherchain(FILE *fp, GifBlock *bk, uint8_t *buf, GifLzw *lz)
{
	GifSinBlk sb;
	int64_t blocks = 0, bytes = 0;
	size_t n = 0;
	int r = GIFERR_EOF, open;

	for (;;) {
		if (n > GATHER - 255) {
			GifFeedLzw(lz, buf, n);
			n = 0;
		}
		/* Once the decoder has decided, the rest is only measured. */
		open = lz->result == GIFLZW_OPEN;
		if (GifReadSinBlk(fp, &sb, open ? buf + n : nullptr) != 0)
			break;
		if (sb.data == nullptr) {
			n += (size_t)sb.have;
			break;
		}
		if (sb.len == 0) {
			bk->blocks = blocks;
			bk->bytes = bytes;
			r = GIF_BLOCK;
			break;
		}
		if (open) {
			if (sb.data != buf + n)
				memcpy(buf + n, sb.data, (size_t)sb.len);
			n += (size_t)sb.len;
		}
		blocks++;
		bytes += sb.len;
	}
	GifFeedLzw(lz, buf, n);
	if (r == GIF_BLOCK)
		GifEndLzw(lz);
	return r;
}

/* The verdict on an image's data of pixels pixels once its chain was read
 * with lz, or with lz null when not even the code size byte was there:
 * the decoder's result, at the end of a whole chain (where data that ran
 * out first is short) or so far. */
static void
verdict(GifVerdict *v, const GifLzw *lz, int64_t pixels)
{
	*v = {GIFLZW_OPEN, 0, 0, 0, pixels, 0};
	if (lz == nullptr)
		return;
	v->result = lz->result;
	v->size = lz->size;
	v->code = lz->code;
	v->next = lz->next;
	v->got = lz->got;
}

/* The chain behind the code byte measured and decoded in the same pass;
 * the decoder and the data it is fed are on this stack. */
static int
decodechain(FILE *fp, GifBlock *bk, GifVerdict *v, int64_t pixels)
{
	GifLzw lz;
	uint8_t buf[GATHER];
	int r;

	GifInitLzw(&lz, bk->code, pixels);
	r = gatherchain(fp, bk, buf, &lz);
	verdict(v, &lz, pixels);
	return r;
}

int
GifReadBlock(FILE *fp, GifBlock *bk, GifVerdict *v, int64_t pixels)
{
	int c;

	if ((c = getcu(fp)) == EOF) {
		if (v != nullptr)
			verdict(v, nullptr, pixels);
		return GIFERR_EOF;
	}
	bk->code = (int16_t)c;
	if (v == nullptr)
		return stepchain(fp, bk);
	return decodechain(fp, bk, v, pixels);
}

/* The applications whose first data sub-block may be a loop sub-block. */
static int
isloopapp(const uint8_t *id)
{
	return memcmp(id, "NETSCAPE2.0", 11) == 0 ||
	       memcmp(id, "ANIMEXTS1.0", 11) == 0;
}

/* Whether the data of sub-block k (from 0) of an extension of function
 * code can hold facts, the first sub-block being first bytes long: of a
 * text only while its buffer has room. */
static int
wanted(int16_t code, int64_t k, int16_t first, const GifExt *ex, size_t cap)
{
	switch (code) {
	case 249:
		return k == 0;
	case 255:
		return k <= 1;
	case 254:
		return ex->have < cap;
	case 1:
		return k > 0 && first == 12 && ex->have < cap;
	default:
		return 0;
	}
}

/* The facts of sub-block k of an extension of function code, its len
 * bytes at data; of a text, the bytes that fit in the cap of text. */
static void
take(int16_t code, int64_t k, const uint8_t *data, int16_t len, GifExt *ex,
     uint8_t *text, size_t cap)
{
	size_t n;

	if (code == 249 && len == 4) {
		ex->disposal = (int16_t)((data[0] >> 2) & 7);
		ex->userinput = (int16_t)((data[0] >> 1) & 1);
		ex->transparent = (int16_t)(data[0] & 1 ? data[3] : -1);
		ex->delay = leword(data + 1);
	} else if (code == 255 && k == 0 && len == 11) {
		memcpy(ex->app, data, 11);
	} else if (code == 255 && k == 1 && len >= 3 && data[0] == 1 &&
	           isloopapp(ex->app)) {
		ex->hasloop = 1;
		ex->loop = leword(data + 1);
	} else if (code == 254 || code == 1) {
		n = cap - ex->have < (size_t)len ? cap - ex->have : (size_t)len;
		memcpy(text + ex->have, data, n);
		ex->have += n;
	}
}

/* An extension that holds no facts. */
static void
nofacts(GifExt *ex)
{
	*ex = {};
	ex->transparent = -1;
}

int
GifReadExt(FILE *fp, GifBlock *bk, GifExt *ex, uint8_t *text, size_t cap)
{
	GifSinBlk sb;
	uint8_t buf[255];
	int64_t blocks = 0, bytes = 0;
	int16_t first = -1;
	int c, want;

	nofacts(ex);
	if (text == nullptr)
		cap = 0;
	if ((c = getcu(fp)) == EOF)
		return GIFERR_EOF;
	bk->code = (int16_t)c;
	for (;;) {
		want = wanted(bk->code, blocks, first, ex, cap);
		if (GifReadSinBlk(fp, &sb, want ? buf : nullptr) != 0 ||
		    sb.data == nullptr) {
			nofacts(ex);
			return GIFERR_EOF;
		}
		if (sb.len == 0)
			break;
		if (blocks == 0)
			first = sb.len;
		if (want)
			take(bk->code, blocks, sb.data, sb.len, ex, text, cap);
		blocks++;
		bytes += sb.len;
	}
	bk->blocks = blocks;
	bk->bytes = bytes;
	/* The facts hold only where the whole block has its function's
	 * shape. */
	if (bk->code == 249 && blocks == 1 && bytes == 4)
		ex->kind = GIFX_CONTROL;
	else if (bk->code == 255 && first == 11)
		ex->kind = GIFX_APP;
	else if (bk->code == 254)
		ex->kind = GIFX_TEXT;
	else if (bk->code == 1 && first == 12)
		ex->kind = GIFX_TEXT;
	else
		nofacts(ex);
	if (ex->kind == GIFX_TEXT)
		ex->textlen = bk->code == 254 ? bytes : bytes - 12;
	return GIF_BLOCK;
}
