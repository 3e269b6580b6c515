// SPDX-License-Identifier: ISC
/* extern.h: what the files of the front end share among themselves (the
 * run's tallies, a file's report, the block walk, the check of -t and the
 * status line), and
 * so what its tests may call of them, gols and report; main's view of the
 * module is front.h. */
#ifndef EXTERN_H
#define EXTERN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "front.h"
#include "gifread.h"

constexpr int HEADSIZE = 13; /* signature and screen descriptor */

/* Begins each line of the analysis, and the separator. */
constexpr char indent[] = "        ";

/* options.cpp: the run's tallies, which its end reads. */

/* Set when a file or a directory could not be read (an I/O error), and
 * under -f or -t when a file could not be opened (for a reason other than
 * that it is gone) or sized, or under -f its path could not be listed:
 * under -f no message reaches anyone, and under -t the file went
 * unchecked, so the exit status must tell. */
extern int readfail;

/* Under -t, a selected file was damaged, a target named nothing, or a
 * file named by its name or whose name ends in ".GIF" was not a GIF: the
 * run ends with 1, not 0. */
extern int damaged;

/* Files listed so far, and GIF89a files that the selection would have
 * taken but that were passed over because -9 was not given. */
extern long listed;
extern long passed89;

/* For the end of the run: the files that -t found damaged (those its -f
 * list holds), and the files and directories that could not be read
 * (opened, sized or read). */
extern long ndamaged;
extern long unreadable;

/* The handle the -f list is written to; 1 while there is no -f. */
extern int listhandle;

/* progress.cpp: the status line of a long run, on standard error where
 * that is a terminal and the listing is not (see progstart). */

/* The listing of a target begins: the first call decides whether the
 * status line may show, and starts its clock. */
void progstart();

/* The file at path is about to be read; it is counted as seen. */
void progfile(const char *path);

/* The file open on fp has been read: under -l or -t, which walk it, the
 * bytes it gave are counted. */
void progdone(FILE *fp);

/* The headers that the listing without -l and -t read, HEADSIZE bytes
 * each: its bytes read, counted without asking each stream. */
extern long headsread;

/* A block of the walk of the file open on fp: a long walk keeps the line
 * moving. */
void progblock(FILE *fp);

/* Takes the line off the terminal, before a message of the run's own is
 * written there or the run ends. */
void progclear();

/* targets.cpp: the files of the targets. */

/* The file being reported is the one that its target names by its name. */
extern int namedfile;

/* Opens one file, reports it and closes it. */
void gols(const char *path);

/* options.cpp: the line of a bad option or a list file. */

/* One line on standard error: "tavro: ", then arg as typed and ": why",
 * or with why null "unknown option 'arg'". Never where -f's list went. */
void errline(const char *arg, const char *why);

/* summary.cpp: one file's report. */

/* Reports the file open on fp, positioned at its start: the header, the
 * selection, the summary line, and the walk or the check. */
void report(FILE *fp, const char *path);

/* A listed file's path, where the paths go. */
void putpath(const char *path);

/* Writes s to fp as the text listing shows a name that the user typed or
 * that is not known to be nameable: each control character (a byte 0x01
 * to 0x1F or 0x7F) as '?', as ls shows it, so that no name can end a
 * line, forge another or drive the terminal; every other byte as it
 * stands. The bytes written, one for each of s. The records of -j keep
 * the exact bytes. */
size_t putshown(const char *s, FILE *fp);

/* The start of a message line about a file: "   ", its path shown,
 * left-aligned in 20 columns, and " : ". */
void msgpath(const char *path);

/* v in decimal, right-aligned in width columns, at p, as "%*" PRId64
 * writes it: the end of what was written, at most 20 bytes past width. */
char *rjust(char *p, int64_t v, int width);

/* The words w at p, without their NUL: the end of what was written. */
char *putwords(char *p, const char *w);

/* A file that could not be opened or sized, that was no longer there to
 * be opened, or whose reading failed: its line, and the status it
 * leaves. */
void unopened(const char *path, const char *what);
void vanished(const char *path);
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
