// SPDX-License-Identifier: ISC
/* walk.cpp: the block-by-block analysis of -l and -t: each block and the
 * walk's end told as they come, and under -t the file's first fault noted
 * where the walk meets it, the data of each image decoded for it. */
#include "extern.h"

#include "dos.h"

#include <cstdio>
#include <cstdlib>

/* Every result of the decoder has its fault or none: a switch over them
 * that leaves one out does not build. */
#pragma GCC diagnostic error "-Wswitch"

/* The text of the extension being read. */
static uint8_t textbuf[TEXTCAP];

/* What the walk tallies of one file's images, and what it knows of the
 * file. */
struct Tally {
	Anim an;
	long blocks;    /* blocks told so far */
	int v89;        /* the file is a GIF89a file */
	uint16_t delay; /* of the last graphic control block since the image
	                   before, 0 when there is none */
};

/* Notes a fault of the walk, unless ck is null, what is FAULT_NONE or an
 * earlier fault was noted. */
static void
fault(Check *ck, Fault what)
{
	if (ck != nullptr && ck->fault == FAULT_NONE && what != FAULT_NONE) {
		ck->fault = what;
		ck->at = ck->images;
	}
}

/* The fault that a verdict on an image's data finds. Data that gave every
 * pixel has none; nor has a chain cut short before the decoder decided,
 * which the walk notes as its own fault, or as a read error. */
static Fault
datafault(GifLzwResult r)
{
	switch (r) {
	case GIFLZW_OPEN:
	case GIF_LZW:
		break;
	case GIFERR_SHORT:
		return FAULT_SHORT;
	case GIFERR_EOI:
		return FAULT_EOI;
	case GIFERR_CODE:
		return FAULT_CODE;
	case GIFERR_ROOT:
		return FAULT_ROOT;
	case GIFERR_CODESIZE:
		return FAULT_CODESIZE;
	}
	return FAULT_NONE;
}

/* The walk's end, told. */
static void
ended(const char *path, Ends how, Fault what, int64_t trailing, const Tally *t)
{
	Ending end = {how, what, trailing, &t->an, t->v89};
	Fact f = {};

	f.said = SAID_END;
	f.path = path;
	f.end = &end;
	tell(&f);
}

/* The end of the walk where what had to be read was not there: under -t
 * the fault it notes when the file ends there; a read error when reading
 * it failed, which blames nothing on the file. */
static void
broken(FILE *fp, const char *path, Check *ck, Fault what, const Tally *t)
{
	if (ferror(fp)) {
		ended(path, END_READ, what, 0, t);
		return;
	}
	/* what is FAULT_NONE at the terminator only. */
	ended(path, what == FAULT_NONE ? END_TERM : END_FAULT, what, 0, t);
	fault(ck, what);
}

/* A block of the walk, told. */
static void
block(Tally *t, const GifBlock *bk, const GifIdesc *id, int16_t colors,
      const GifExt *ex)
{
	Block b = {t->blocks++, bk, id, colors, ex, textbuf, t->v89};
	Fact f = {};

	f.said = SAID_BLOCK;
	f.bl = &b;
	tell(&f);
}

/* One image of the walk, behind its separator, or the end of the walk
 * where it is broken. Whether the walk goes on. */
static int
image(FILE *fp, const char *path, int16_t colors, Check *ck, Tally *t)
{
	GifIdesc id;
	GifBlock bk;
	GifVerdict *v = nullptr;
	uint8_t *map;
	int16_t icolors = colors;
	int r;

	/* Under -t the data is decoded up to the file's first fault: past
	 * it the verdict stays the faulty image's. */
	if (ck != nullptr && ck->fault == FAULT_NONE)
		v = &ck->data;
	if (ck != nullptr)
		ck->images++;
	if (GifReadIdesc(fp, &id) != GIF_IDESC) {
		broken(fp, path, ck, FAULT_IDESC, t);
		return 0;
	}
	if (id.lcmflag) {
		icolors = (int16_t)(1 << id.pixbits);
		if ((map = GifReadColmap(fp, icolors)) == nullptr) {
			broken(fp, path, ck, FAULT_LCM, t);
			return 0;
		}
		free(map);
	}
	r = GifReadBlock(fp, &bk, v, GifPixels(&id));
	if (v != nullptr)
		fault(ck, datafault(v->result));
	if (r != GIF_BLOCK) {
		broken(fp, path, ck, FAULT_DATA, t);
		return 0;
	}
	t->an.images++;
	t->an.duration += t->delay;
	t->delay = 0;
	block(t, &bk, &id, icolors, nullptr);
	return 1;
}

/* One extension block of the walk, behind its introducer, or the end of
 * the walk where it is broken. Whether the walk goes on. */
static int
extension(FILE *fp, const char *path, Check *ck, Tally *t)
{
	GifBlock bk;
	GifExt ex;

	if (GifReadExt(fp, &bk, &ex, textbuf, TEXTCAP) != GIF_BLOCK) {
		broken(fp, path, ck, FAULT_EXT, t);
		return 0;
	}
	if (ex.kind == GIFX_CONTROL)
		t->delay = ex.delay;
	if (ex.hasloop && !t->an.hasloop) {
		t->an.hasloop = 1;
		t->an.loop = ex.loop;
	}
	block(t, &bk, nullptr, 0, &ex);
	return 1;
}

/* Only an image or an extension lets the walk go on; every other
 * outcome ends it. */
int
walk(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
     int64_t size, int v89, Check *ck)
{
	Tally t = {};
	uint8_t *map;

	t.v89 = v89;
	if (sd->gcmflag) {
		if ((map = GifReadColmap(fp, colors)) == nullptr) {
			broken(fp, path, ck, FAULT_GCM, &t);
			return ferror(fp) != 0;
		}
		free(map);
	}
	for (;;) {
		progblock(fp);
		switch (GifFindNext(fp)) {
		case GIF_IMAGE:
			if (!image(fp, path, colors, ck, &t))
				return ferror(fp) != 0;
			break;
		case GIF_EXT:
			if (!extension(fp, path, ck, &t))
				return ferror(fp) != 0;
			break;
		case GIFERR_EOF:
			broken(fp, path, ck, FAULT_EOF, &t);
			return ferror(fp) != 0;
		case GIF_TERM:
			/* The end behind the terminator was looked for. */
			broken(fp, path, ck, FAULT_NONE, &t);
			return ferror(fp) != 0;
		case GIF_TERMX:
			ended(path, END_TRAILING, FAULT_NONE,
			      size - dos::ftell(fp) + 1, &t);
			return 0;
		default:
			ended(path, END_INTERNAL, FAULT_NONE, 0, &t);
			finish(3);
		}
	}
}
