// SPDX-License-Identifier: ISC
/* check.cpp: the check of -t: the decode of each image's data up to a
 * file's first fault, the fault noted, and a damaged file's line or its
 * damage record under -j. */
#include "extern.h"

#include "json.h"

#include <cinttypes>
#include <cstdio>

/* Every fault has words of its own: a switch over the faults, or over the
 * decoder's results, that leaves one out does not build. */
#pragma GCC diagnostic error "-Wswitch"

void
fault(Check *ck, Fault what)
{
	if (ck != nullptr && ck->fault == FAULT_NONE && what != FAULT_NONE) {
		ck->fault = what;
		ck->at = ck->images;
	}
}

/* The pixels an image's data must yield. A width or height of 0 counts
 * as 1, as the decoders that users rely on take it. */
static int64_t
pixels(const GifIdesc *id)
{
	return (int64_t)(id->width ? id->width : 1) *
	       (id->height ? id->height : 1);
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

int
imagedata(FILE *fp, const GifIdesc *id, GifBlock *bk, Check *ck)
{
	GifVerdict *v = nullptr;
	int r;

	/* Past the first fault the verdict stays the faulty image's. */
	if (ck != nullptr && ck->fault == FAULT_NONE)
		v = &ck->data;
	r = GifReadBlock(fp, bk, v, pixels(id));
	if (v != nullptr)
		fault(ck, datafault(v->result));
	return r;
}

/* The line of a damaged file: where the fault is (the image at fault, or
 * the images before it), what was wrong and, for a fault in an image's
 * data, how many of its pixels the data held. */
static void
damage(const char *path, const Check *ck)
{
	const GifVerdict *v = &ck->data;
	char what[80];
	int px = 0;

	switch (ck->fault) {
	case FAULT_NONE:
		/* A whole file has no line. */
		return;
	case FAULT_GCM:
		snprintf(what, sizeof what, ": ERROR READING GLOBAL COLOR MAP");
		break;
	case FAULT_EOF:
		snprintf(what, sizeof what, " AFTER %d IMAGES: UNEXPECTED EOF",
		         ck->at);
		break;
	case FAULT_EXT:
		snprintf(what, sizeof what,
		         " AFTER %d IMAGES: ERROR IN EXTENSION BLOCK", ck->at);
		break;
	case FAULT_IDESC:
		snprintf(what, sizeof what,
		         " IMAGE %d: ERROR IN IMAGE DESCRIPTOR", ck->at);
		break;
	case FAULT_LCM:
		snprintf(what, sizeof what, " IMAGE %d: ERROR IN LOCAL COLOR MAP",
		         ck->at);
		break;
	case FAULT_CODESIZE:
		snprintf(what, sizeof what,
		         " IMAGE %d: CODE SIZE %d OUTSIDE 2 TO 11", ck->at,
		         v->size);
		break;
	case FAULT_CODE:
		snprintf(what, sizeof what,
		         " IMAGE %d: CODE %u ABOVE NEXT CODE %u", ck->at,
		         v->code, v->next);
		px = 1;
		break;
	case FAULT_ROOT:
		snprintf(what, sizeof what,
		         " IMAGE %d: CODE %u AFTER CLEAR NOT A ROOT", ck->at,
		         v->code);
		px = 1;
		break;
	case FAULT_EOI:
		snprintf(what, sizeof what, " IMAGE %d: END CODE", ck->at);
		px = 1;
		break;
	case FAULT_SHORT:
		snprintf(what, sizeof what, " IMAGE %d: DATA ENDS", ck->at);
		px = 1;
		break;
	case FAULT_DATA:
		snprintf(what, sizeof what, " IMAGE %d: FILE ENDS IN ITS DATA",
		         ck->at);
		px = 1;
		break;
	}
	printf("   %-20s : DAMAGED%s", path, what);
	if (px)
		printf(", %" PRId64 " OF %" PRId64 " PIXELS", v->got, v->want);
	putchar('\n');
}

/* The damage member of a checked file's record under -j: null for a whole
 * file, else the facts of its damage line. */
static void
jdamage(const Check *ck)
{
	const GifVerdict *v = &ck->data;
	JsonDamage d = {};

	d.image = ck->at;
	d.pixels = 1;
	d.got = v->got;
	d.want = v->want;
	switch (ck->fault) {
	case FAULT_NONE:
		jsondamage(nullptr);
		return;
	case FAULT_GCM:
	case FAULT_EOF:
	case FAULT_EXT:
		/* Outside an image: after the images before it. */
		if (ck->fault == FAULT_GCM)
			d.fault = "ERROR READING GLOBAL COLOR MAP";
		else if (ck->fault == FAULT_EOF)
			d.fault = "UNEXPECTED EOF";
		else
			d.fault = "ERROR IN EXTENSION BLOCK";
		d.image = 0;
		d.after = ck->at;
		d.pixels = 0;
		break;
	case FAULT_IDESC:
		d.fault = "ERROR IN IMAGE DESCRIPTOR";
		d.pixels = 0;
		break;
	case FAULT_LCM:
		d.fault = "ERROR IN LOCAL COLOR MAP";
		d.pixels = 0;
		break;
	case FAULT_CODESIZE:
		d.fault = "CODE SIZE OUTSIDE 2 TO 11";
		d.hassize = 1;
		d.size = v->size;
		d.pixels = 0;
		break;
	case FAULT_CODE:
		d.fault = "CODE ABOVE NEXT CODE";
		d.hascode = d.hasnext = 1;
		d.code = v->code;
		d.next = v->next;
		break;
	case FAULT_ROOT:
		d.fault = "CODE AFTER CLEAR NOT A ROOT";
		d.hascode = 1;
		d.code = v->code;
		break;
	case FAULT_EOI:
		d.fault = "END CODE";
		break;
	case FAULT_SHORT:
		d.fault = "DATA ENDS";
		break;
	case FAULT_DATA:
		d.fault = "FILE ENDS IN ITS DATA";
		break;
	}
	jsondamage(&d);
}

/* Under -f the path of a damaged file follows the verdict. */
void
checkfile(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
          int64_t size)
{
	Check ck = {};

	walk(fp, path, sd, colors, size, &ck);
	if (flags & JSONFLAG)
		jdamage(&ck);
	if (ck.fault == FAULT_NONE)
		return;
	damaged = 1;
	if (!(flags & JSONFLAG))
		damage(path, &ck);
	if (fnout != stdout)
		putpath(path);
}
