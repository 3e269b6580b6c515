// SPDX-License-Identifier: ISC
/* extern.h: what the files of the front end share among themselves (the
 * run's tallies, a file's report, the block walk and the check of -t), and
 * so what its tests may call of them, gols and report; main's view of the
 * module is front.h. */
#ifndef EXTERN_H
#define EXTERN_H

#include <cstdint>
#include <cstdio>

#include "front.h"
#include "gifread.h"

constexpr int HEADSIZE = 13; /* signature and screen descriptor */

/* Begins each line of the analysis, and the separator. */
constexpr char indent[] = "        ";

/* options.cpp: the run's tallies, which its end reads. */

/* Set when a file or a directory could not be read (an I/O error), and
 * under -f or -t when a file could not be opened or sized: under -f no
 * message reaches anyone, and under -t the file went unchecked, so the
 * exit status must tell. */
extern int readfail;

/* Under -t, a selected file was damaged, a target named nothing or a file
 * named without wildcards was not a GIF: the run ends with 1, not 0. */
extern int damaged;

/* Files listed so far, and GIF89a files that the selection would have
 * taken but that were passed over because -9 was not given. */
extern long listed;
extern long passed89;

/* targets.cpp: the files of the targets. */

/* The file being reported is the one that its target names by its name. */
extern int namedfile;

/* Opens one file, reports it and closes it. */
void gols(const char *path);

/* summary.cpp: one file's report. */

/* Reports the file open on fp, positioned at its start: the header, the
 * selection, the summary line, and the walk or the check. */
void report(FILE *fp, const char *path);

/* A listed file's path, where the paths go. */
void putpath(const char *path);

/* v in decimal, right-aligned in width columns, at p, as "%*" PRId64
 * writes it: the end of what was written, at most 20 bytes past width. */
char *rjust(char *p, int64_t v, int width);

/* A file that could not be opened or sized, or whose reading failed: its
 * line, and the status it leaves. */
void unopened(const char *path, const char *what);
void readerror(const char *path);

/* walk.cpp and check.cpp: the walk and the check. */

/* Every fault that -t reports, each with words of its own in the damage
 * line: where the walk stopped at an error line, or what the verdict on
 * an image's data found. */
enum Fault {
	FAULT_NONE,     /* whole so far */
	FAULT_GCM,      /* global color map cut short */
	FAULT_EOF,      /* no terminator */
	FAULT_EXT,      /* extension cut short */
	FAULT_IDESC,    /* image descriptor cut short */
	FAULT_LCM,      /* local color map cut short */
	FAULT_DATA,     /* image data cut short */
	FAULT_CODESIZE, /* code size outside 2 to 11 */
	FAULT_CODE,     /* a code above the next one to be defined */
	FAULT_ROOT,     /* no root code behind a clear */
	FAULT_EOI,      /* end code before the last pixel */
	FAULT_SHORT,    /* the data ended before the last pixel */
};

/* What -t finds in one file: the first fault in stream order. */
struct Check {
	Fault fault;     /* FAULT_NONE while whole, then the first fault */
	int images;      /* images met so far */
	int at;          /* the faulty image's number, or the images before a
	                    fault outside an image */
	GifVerdict data; /* the verdict on the last image's data decoded: the
	                    faulty image's after a fault in or of its data */
};

/* The block-by-block analysis behind the summary line, on the stream
 * behind the header; with ck (under -t) it notes the file's first fault.
 * With v89 set (a GIF89a file) the extension lines tell what they mean,
 * and an animation gets its line. */
void walk(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
          int64_t size, int v89, Check *ck);

/* Notes a fault of the walk, unless ck is null, what is FAULT_NONE or an
 * earlier fault was noted. */
void fault(Check *ck, Fault what);

/* Reads an image's code size byte and chain as GifReadBlock does, and
 * under -t (ck not null), up to the file's first fault, decodes its data
 * in the same pass and notes the fault that the verdict finds. The result
 * of GifReadBlock. */
int imagedata(FILE *fp, const GifIdesc *id, GifBlock *bk, Check *ck);

/* -t: the walk, which notes the file's first fault, and then the line of
 * a damaged file, or the file's damage record under -j. */
void checkfile(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
               int64_t size, int v89);

#endif
