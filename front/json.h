// SPDX-License-Identifier: ISC
/* json.h: the records of -j, JSON Lines on standard output: one object a
 * line for each listed file and for each message the listing would print.
 * Every string is escaped, so that no name can end a string or a line; a
 * name that is not valid UTF-8 is written with U+FFFD for each invalid
 * byte, and its exact bytes follow in base64 under the same key with
 * "_b64" behind it. Numbers are written in decimal. Nothing here decides
 * what goes out: report.cpp calls these for the facts it is told. */
#ifndef JSON_H
#define JSON_H

#include <cstdint>

#include "extern.h"

/* A message record: {"key": name, "error": error}, and a line end. */
void jsonmsg(const char *key, const char *name, const char *error);

/* The record of a bad target; unread tells whether its directory could
 * not be read. */
void jsonbadtarget(const char *target, int unread);

/* Opens the record of a listed file with its summary: path, size, version
 * ("89a" when v89 is nonzero) and the screen descriptor. With blocks
 * nonzero the blocks of the walk follow, each through jsonimage or
 * jsonext, and jsonend ends them. jsonclose ends the record. */
void jsonfile(const char *path, int64_t size, int v89, const GifSdesc *sd,
              int blocks);

/* One image block: its descriptor, its color count and its data; a comma
 * before it unless it is the file's first block (index 0). */
void jsonimage(long index, const GifIdesc *id, const GifBlock *bk,
               int16_t colors);

/* One extension block, with the facts ex holds; of a comment or a plain
 * text, its first ex->have bytes, at text: when the text is longer, up to
 * its last whole UTF-8 character there, and "cut". A comma as for
 * jsonimage. */
void jsonext(long index, const GifBlock *bk, const GifExt *ex,
             const unsigned char *text);

/* How the walk ended: at the terminator with trailing bytes behind it
 * when error is null, else at the line error names. */
void jsonend(const char *error, int64_t trailing);

/* The tally's members, behind jsonend's: images, duration and the loop
 * count when there is one. */
void jsonanim(const Anim *an);

/* The damage member: null for a whole file (d null), else its object. */
void jsondamage(const Damage *d);

/* Ends the file record and its line. */
void jsonclose();

#endif
