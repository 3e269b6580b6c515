// SPDX-License-Identifier: ISC
/* json.h: the records of -j, JSON Lines on standard output: one object a
 * line for each listed file and for each message the listing would print.
 * Every string is escaped, so that no name can end a string or a line; a
 * name that is not valid UTF-8 is written with U+FFFD for each invalid
 * byte, and its exact bytes follow in base64 under the same key with
 * "_b64" behind it. Numbers are written in decimal. Nothing here decides
 * what goes out: the front end calls these at its report points. */
#ifndef JSON_H
#define JSON_H

#include <cstdint>

#include "gifread.h"

/* A message record: {"key": name, "error": error}, and a line end. */
void jsonmsg(const char *key, const char *name, const char *error);

/* The record of a bad target; readfail tells whether its directory could
 * not be read. */
void jsonbadtarget(const char *target, int readfail);

/* Opens the record of a listed file with its summary: path, size, version
 * ("89a" when v89 is nonzero) and the screen descriptor. With blocks
 * nonzero the blocks of the walk follow, each through jsonimage or
 * jsonext, and jsonend ends them. jsonclose ends the record. */
void jsonfile(const char *path, int64_t size, int v89, const GifSdesc *sd,
              int blocks);

/* One image block: its descriptor, its color count and its data. */
void jsonimage(const GifIdesc *id, const GifBlock *bk, int16_t colors);

/* One extension block, with the facts ex holds; of a comment or a plain
 * text, its first ex->have bytes, at text: when the text is longer, up to
 * its last whole UTF-8 character there, and "cut". */
void jsonext(const GifBlock *bk, const GifExt *ex, const unsigned char *text);

/* How the walk ended: at the terminator with trailing bytes behind it
 * when error is null, else at the line error names. */
void jsonend(const char *error, int64_t trailing);

/* What the walk tallies of a file's images, for the members behind
 * jsonend's. */
struct JsonAnim {
	int64_t images;   /* image blocks */
	int64_t duration; /* the sum of each image's delay, in hundredths:
	                     the delay of the last graphic control block
	                     between it and the image before it, if any */
	int hasloop;      /* whether a loop block was met */
	unsigned loop;    /* the loop count of the first, 0 for ever */
};

/* The tally's members, behind jsonend's: images, duration and the loop
 * count when there is one. */
void jsonanim(const JsonAnim *an);

/* What -t found in a damaged file, as its damage line says it. */
struct JsonDamage {
	const char *fault; /* the fault, as the damage line names it */
	int image;         /* the image at fault, from 1; 0 outside an image */
	int after;         /* outside an image: the images before the fault */
	int pixels;        /* whether got and want are known */
	int64_t got;       /* pixels the image's data gave */
	int64_t want;      /* pixels the image holds */
	int hascode;       /* whether code is known */
	unsigned code;     /* the code at fault */
	int hasnext;       /* whether next is known */
	unsigned next;     /* the next code to be defined then */
	int hassize;       /* whether size is known */
	int size;          /* the code size at fault */
};

/* The damage member: null for a whole file (d null), else its object. */
void jsondamage(const JsonDamage *d);

/* Ends the file record and its line. */
void jsonclose();

/* Whether a file record is open: a message about its file waits until it
 * is closed. */
int jsonopen();

#endif
