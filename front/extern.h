// SPDX-License-Identifier: ISC
/* extern.h: what the files of the front end share among themselves (the
 * run's tallies, a file's report, the block walk, the faults in words, the
 * facts that go to the one writer, and the status line), and so what its
 * tests may call of them; main's view of the module is front.h. */
#ifndef EXTERN_H
#define EXTERN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "front.h"
#include "gifread.h"

/* Begins each line of the analysis, and the separator. */
constexpr char indent[] = "        ";

/* finish.cpp: the run's tallies, which its end reads. */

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
 * that is a terminal and the listing is not (see progstart), and the line
 * that ends the run. */

/* The listing of a target begins: the first call decides whether the
 * status line may show, and starts its clock. */
void progstart();

/* The file at path is about to be read; it is counted as seen. */
void progfile(const char *path);

/* The file open on fp has been read: under -l or -t, which walk it, the
 * bytes it gave are counted. */
void progdone(FILE *fp);

/* The headers that the listing without -l and -t read, GIF_HEADSIZE bytes
 * each: its bytes read, counted without asking each stream. */
extern long headsread;

/* A block of the walk of the file open on fp: a long walk keeps the line
 * moving. */
void progblock(FILE *fp);

/* Takes the line off the terminal, before a message of the run's own is
 * written there or the run ends. */
void progclear();

/* At the end of a run that ran its course, the line of what it found,
 * where a person reads it. */
void progend();

/* targets.cpp: the files of the targets. */

/* Opens one file, reports it and closes it. */
void gols(const char *path);

/* options.cpp: the line of a bad option or a list file. */

/* One line on standard error: "tavro: ", then arg as typed and ": why",
 * or with why null "unknown option 'arg'". Never where -f's list went. */
void errline(const char *arg, const char *why);

/* summary.cpp: one file's report. */

/* Reports the file open on fp, positioned at its start: the header, the
 * selection, the summary line, and the walk and the check; named: the
 * file is the one that its target names by its name. */
void listfile(FILE *fp, const char *path, int named);

/* A file that could not be opened or sized, or that was no longer there
 * to be opened (named as for listfile): its line, and the status it
 * leaves. */
void unopened(const char *path, const char *what);
void vanished(const char *path, int named);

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

/* What the walk tallies of a file's images: the members behind the walk's
 * end under -j, the animation line of a GIF89a file under -l. */
struct Anim {
	int64_t images;   /* image blocks */
	int64_t duration; /* the sum of each image's delay, in hundredths:
	                     the delay of the last graphic control block
	                     between it and the image before it, if any */
	int hasloop;      /* whether a loop block was met */
	unsigned loop;    /* the loop count of the first, 0 for ever */
};

/* The block-by-block analysis behind the summary line, on the stream
 * behind the header, each block and the walk's end told as they come;
 * with ck (under -t) it notes the file's first fault where it meets it.
 * With v89 set (a GIF89a file) the extension lines tell what they mean,
 * and an animation gets its line. Whether the walk ended at a read
 * error. */
int walk(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
         int64_t size, int v89, Check *ck);

/* check.cpp: the faults in words. */

/* What -t found in a damaged file: its damage line and its record. */
struct Damage {
	const char *fault; /* the fault, as the record names it */
	const char *words; /* the fault as the line says it, with its
	                      numbers; in the caller's buffer or static */
	int image;         /* the image at fault, from 1; 0 outside an image */
	int after;         /* outside an image: the images before the fault */
	int before;        /* the global map, before every image: the line
	                      names no place */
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

/* The facts of the damage ck found, into d, the numbers of the line in
 * the n bytes at num: whether the file is damaged. */
int damagefacts(const Check *ck, Damage *d, char *num, size_t n);

/* The line that ends the walk of -l at what (FAULT_NONE: the terminator,
 * with no bytes behind it). */
const char *endwords(Fault what);

/* report.cpp: the one writer of what the run finds, as the listing's
 * lines or as the records of -j: each fact is handed to tell, which
 * writes it in the run's form. */

/* A listed file's header, behind the summary line and its record. */
struct Header {
	int64_t size;       /* the file's size */
	int kind;           /* GIF_SDESC, GIF_SDESC89 or GIFERR_RESBIT */
	const GifSdesc *sd; /* the screen descriptor */
	int16_t colors;     /* the global color count */
};

/* A block of the walk: an image (id set) or an extension (ex set). */
struct Block {
	long index;          /* the blocks told before it in the file */
	const GifBlock *bk;  /* its measure */
	const GifIdesc *id;  /* an image's descriptor */
	int16_t colors;      /* an image's color count */
	const GifExt *ex;    /* an extension's facts */
	const uint8_t *text; /* of a text, its first ex->have bytes */
	int v89;             /* the file is a GIF89a file */
};

/* How the walk ended. */
enum Ends {
	END_TERM,     /* at the terminator, at the end of the file */
	END_TRAILING, /* at the terminator, trailing bytes behind it */
	END_FAULT,    /* where what had to be read was not there: what */
	END_READ,     /* at a read error */
	END_INTERNAL, /* at a result the walk does not know */
};
struct Ending {
	Ends how;
	Fault what;       /* of END_FAULT */
	int64_t trailing; /* of END_TRAILING: the bytes behind the
	                     terminator */
	const Anim *an;   /* the tally of the file's images */
	int v89;          /* the file is a GIF89a file */
};

/* The kinds of fact, and a fact: the members its kind reads. */
enum Said {
	SAID_FILE,      /* a listed file's summary (hd); opens its record */
	SAID_BLOCK,     /* a block of the walk (bl) */
	SAID_END,       /* the walk's end (end) */
	SAID_CLOSE,     /* the file's report ends, under -t with its verdict
	                   (dmg, null for a whole file); flag: its read
	                   failed */
	SAID_MSG,       /* a message (words) about the file at path */
	SAID_NOCURDIR,  /* the current directory could not be read */
	SAID_BADTARGET, /* the target at path names nothing that can be
	                   listed; flag: a directory could not be read */
	SAID_SEPARATOR, /* the end of a file's analysis under -l */
};
struct Fact {
	Said said;
	const char *path;  /* the file, or the target */
	const char *words; /* of a message */
	int flag;          /* as the kind says */
	const Header *hd;
	const Block *bl;
	const Ending *end;
	const Damage *dmg;
};

/* Writes f in the run's form. */
void tell(const Fact *f);

/* Of a comment or a plain text, the bytes the walk reads and the most
 * that any form shows (-j all of them, a listing's line its first few);
 * the rest is stepped over. */
constexpr size_t TEXTCAP = 65536;

/* A listed file's path, where the paths go. */
void putpath(const char *path);

/* Writes s to fp as the text listing shows a name that the user typed or
 * that is not known to be nameable: each control character (a byte 0x01
 * to 0x1F or 0x7F) as '?', as ls shows it, so that no name can end a
 * line, forge another or drive the terminal; every other byte as it
 * stands. The bytes written, one for each of s. The records of -j keep
 * the exact bytes. */
size_t putshown(const char *s, FILE *fp);

#endif
