// SPDX-License-Identifier: ISC
/* check.cpp: the faults in words: the line that ends the walk of -l, and
 * what -t found in a damaged file, for its damage line and its record.
 * The walk notes the faults; every word of them is here. */
#include "extern.h"

#include <cstdio>

/* Every fault has words of its own: a switch over the faults that leaves
 * one out does not build. */
#pragma GCC diagnostic error "-Wswitch"

/* The words of a fault: of the line that ends the walk (line set), else
 * of the damage record. */
static const char *
words(Fault what, int line)
{
	switch (what) {
	case FAULT_NONE:
		return "GIF terminator";
	case FAULT_GCM:
		return "ERROR READING GLOBAL COLOR MAP";
	case FAULT_EOF:
		return line ? "UNEXPECTED EOF!" : "UNEXPECTED EOF";
	case FAULT_EXT:
		return "ERROR IN EXTENSION BLOCK";
	case FAULT_IDESC:
		return "ERROR IN IMAGE DESCRIPTOR";
	case FAULT_LCM:
		return "ERROR IN LOCAL COLOR MAP";
	case FAULT_DATA:
		return line ? "ERROR IN IMAGE" : "FILE ENDS IN ITS DATA";
	case FAULT_CODESIZE:
		return "CODE SIZE OUTSIDE 2 TO 11";
	case FAULT_CODE:
		return "CODE ABOVE NEXT CODE";
	case FAULT_ROOT:
		return "CODE AFTER CLEAR NOT A ROOT";
	case FAULT_EOI:
		return "END CODE";
	case FAULT_SHORT:
		return "DATA ENDS";
	}
	return "";
}

const char *
endwords(Fault what)
{
	return words(what, 1);
}

/* Where the fault is: the image at fault, or outside an image the images
 * before it, with no place for the global map, which comes before them
 * all; and for a fault in an image's code stream, how many of its pixels
 * the data held. */
static void
place(const Check *ck, Damage *d)
{
	d->image = ck->at;
	switch (ck->fault) {
	case FAULT_NONE:
		break;
	case FAULT_GCM:
	case FAULT_EOF:
	case FAULT_EXT:
		d->image = 0;
		d->after = ck->at;
		d->before = ck->fault == FAULT_GCM;
		break;
	case FAULT_IDESC:
	case FAULT_LCM:
	case FAULT_CODESIZE:
		break;
	case FAULT_DATA:
	case FAULT_CODE:
	case FAULT_ROOT:
	case FAULT_EOI:
	case FAULT_SHORT:
		d->pixels = 1;
		d->got = ck->data.got;
		d->want = ck->data.want;
		break;
	}
}

/* The numbers of a fault in the code stream, which its line gives in
 * place, in the n bytes at num. */
static void
numbers(const Check *ck, Damage *d, char *num, size_t n)
{
	const GifVerdict *v = &ck->data;

	switch (ck->fault) {
	case FAULT_CODESIZE:
		d->hassize = 1;
		d->size = v->size;
		snprintf(num, n, "CODE SIZE %d OUTSIDE 2 TO 11", d->size);
		d->words = num;
		break;
	case FAULT_CODE:
		d->hascode = d->hasnext = 1;
		d->code = v->code;
		d->next = v->next;
		snprintf(num, n, "CODE %u ABOVE NEXT CODE %u", d->code,
		         d->next);
		d->words = num;
		break;
	case FAULT_ROOT:
		d->hascode = 1;
		d->code = v->code;
		snprintf(num, n, "CODE %u AFTER CLEAR NOT A ROOT", d->code);
		d->words = num;
		break;
	default:
		break;
	}
}

int
damagefacts(const Check *ck, Damage *d, char *num, size_t n)
{
	*d = {};
	if (ck->fault == FAULT_NONE)
		return 0;
	d->fault = d->words = words(ck->fault, 0);
	place(ck, d);
	numbers(ck, d, num, n);
	return 1;
}
