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

/* The facts of a file's damage: d as its record under -j has them, and
 * the words of its damage line, which give the numbers of a fault in the
 * code stream in place, in the n bytes at num. Null for a whole file. */
static const char *
facts(const Check *ck, JsonDamage *d, char *num, size_t n)
{
	const GifVerdict *v = &ck->data;
	const char *words = nullptr;

	*d = {};
	d->image = ck->at;
	d->pixels = 1;
	d->got = v->got;
	d->want = v->want;
	switch (ck->fault) {
	case FAULT_NONE:
		return nullptr;
	case FAULT_GCM:
	case FAULT_EOF:
	case FAULT_EXT:
		/* Outside an image: after the images before it. */
		if (ck->fault == FAULT_GCM)
			d->fault = "ERROR READING GLOBAL COLOR MAP";
		else if (ck->fault == FAULT_EOF)
			d->fault = "UNEXPECTED EOF";
		else
			d->fault = "ERROR IN EXTENSION BLOCK";
		d->image = 0;
		d->after = ck->at;
		d->pixels = 0;
		break;
	case FAULT_IDESC:
		d->fault = "ERROR IN IMAGE DESCRIPTOR";
		d->pixels = 0;
		break;
	case FAULT_LCM:
		d->fault = "ERROR IN LOCAL COLOR MAP";
		d->pixels = 0;
		break;
	case FAULT_CODESIZE:
		d->fault = "CODE SIZE OUTSIDE 2 TO 11";
		d->hassize = 1;
		d->size = v->size;
		d->pixels = 0;
		snprintf(num, n, "CODE SIZE %d OUTSIDE 2 TO 11", d->size);
		words = num;
		break;
	case FAULT_CODE:
		d->fault = "CODE ABOVE NEXT CODE";
		d->hascode = d->hasnext = 1;
		d->code = v->code;
		d->next = v->next;
		snprintf(num, n, "CODE %u ABOVE NEXT CODE %u", d->code,
		         d->next);
		words = num;
		break;
	case FAULT_ROOT:
		d->fault = "CODE AFTER CLEAR NOT A ROOT";
		d->hascode = 1;
		d->code = v->code;
		snprintf(num, n, "CODE %u AFTER CLEAR NOT A ROOT", d->code);
		words = num;
		break;
	case FAULT_EOI:
		d->fault = "END CODE";
		break;
	case FAULT_SHORT:
		d->fault = "DATA ENDS";
		break;
	case FAULT_DATA:
		d->fault = "FILE ENDS IN ITS DATA";
		break;
	}
	return words != nullptr ? words : d->fault;
}

/* The line of a damaged file: where the fault is (the image at fault, or
 * outside an image the images before it, but no place for the global
 * map, which comes before them all), what was wrong and, for a fault in
 * an image's data, how many of its pixels the data held. */
static void
damage(const char *path, const Check *ck, const JsonDamage *d,
       const char *words)
{
	msgpath(path);
	fputs("DAMAGED", stdout);
	if (d->image != 0)
		printf(" IMAGE %d", d->image);
	else if (ck->fault != FAULT_GCM)
		printf(" AFTER %d IMAGES", d->after);
	printf(": %s", words);
	if (d->pixels)
		printf(", %" PRId64 " OF %" PRId64 " PIXELS", d->got, d->want);
	putchar('\n');
}

/* Under -j the damage member of the file's record tells the facts of the
 * line, and is null for a whole file. Under -f the path of a damaged file
 * follows the verdict. */
void
checkfile(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
          int64_t size, int v89)
{
	Check ck = {};
	JsonDamage d;
	char num[48];
	const char *words;

	walk(fp, path, sd, colors, size, v89, &ck);
	words = facts(&ck, &d, num, sizeof num);
	if (flags & JSONFLAG)
		jsondamage(words != nullptr ? &d : nullptr);
	if (words == nullptr)
		return;
	damaged = 1;
	ndamaged++;
	if (!(flags & JSONFLAG))
		damage(path, &ck, &d, words);
	if (fnout != stdout)
		putpath(path);
}
