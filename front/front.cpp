// SPDX-License-Identifier: ISC
/* front.cpp: the listing front end's routines: option pass, target walk,
 * per-file report and the block-by-block analysis. */
#include "front.h"

#include "depend.h"
#include "dos.h"
#include "dosio.h"
#include "giflzw.h"
#include "gifread.h"
#include "json.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char indent[] = "        ";

uint16_t flags;
int16_t glocol;
int16_t glowi;
int16_t glohi;
FILE *fnout = stdout;

/* Set when a file or a directory could not be read (an I/O error), and
 * under -f or -t when a file could not be opened or sized: under -f no
 * message reaches anyone, and under -t the file went unchecked, so the
 * exit status must tell. */
static int readfail;

/* The handle the -f list is written to; 1 while there is no -f. */
static int listhandle = 1;

/* Files listed so far, and GIF89a files that the selection would have
 * taken but that were passed over because -9 was not given. */
static long listed;
static long passed89;

/* A run that listed nothing for want of -9 says so, on standard error
 * and only where a person reads it. */
static void
hint89()
{
	/* With standard error closed, -f's list may have taken handle 2:
	 * the hint must never land in the list. */
	if (listed != 0 || passed89 == 0 || listhandle == 2 || !isdisplay(2))
		return;
	if (passed89 == 1)
		fprintf(stderr, "1 GIF89a FILE PASSED OVER; -9 LISTS IT\n");
	else
		fprintf(stderr, "%ld GIF89a FILES PASSED OVER; -9 LISTS THEM\n",
		        passed89);
}

/* Under -t, a selected file was damaged, a target named nothing or a file
 * named without wildcards was not a GIF: the run ends with 1, not 0. */
static int damaged;

/* The file being reported is the one that its target names by its name. */
static int namedfile;

/* The index of the "--" that ended the options, or 0 when none did. */
static int endopts;

/* Ends the run. A normal end (status 0) becomes 2 after a read error,
 * else 1 when -t found a selected file damaged, a bad target or a file
 * named that is not a GIF. A listing that could not be written must not
 * end as a success, so failed writes to the listing's streams turn any
 * status into 5. Writes to the discard device never fail. */
void
finish(int status)
{
	int bad = 0;

	dos::aheadend();
	if (status == 0) {
		hint89();
		status = readfail ? 2 : damaged ? 1 : 0;
	}
	if (fflush(stdout) != 0 || ferror(stdout))
		bad = 1;
	if (fnout != stdout && (fflush(fnout) != 0 || ferror(fnout)))
		bad = 1;
	if (bad) {
		fprintf(stderr, "ERROR WRITING STDOUT\n");
		status = 5;
	}
	exit(status);
}

/* The usage screen, without its end. */
static void
screen()
{
	/* The version the build takes from the changelog, as "1.20". */
	printf("\nTAVRO vers %s by Velkaren\n", TAVRO_VERSION);
	printf("   Prints out various data on GIF files\n");
	printf("   usage: tavro [-chlsw] [target] [target target...]\n");
	printf("     target       filename, filename with wildcards, or "
	       "path\n");
	printf("     -c[l|g]nnn   where l = less than\n");
	printf("                        g = greater than\n");
	printf("                        nnn = number\n");
	printf("                  selective search based on number of colors "
	       "in\n");
	printf("                  the GIF file. If neither l nor g is\n");
	printf("                  specified, TAVRO searches for files with\n");
	printf("                  exactly nnn colors.\n");
	printf("     -h[l|g]nnn   as above\n");
	printf("                  selective search based on height of the "
	       "image\n");
	printf(
	    "     -l           complete analysis of each file (subject to\n");
	printf("                  above searches)\n");
	printf("     -s           prints a line for every file, including\n");
	printf("                  non-GIF files\n");
	printf("     -w[l|g]nnn   as -c and -h\n");
	printf("                  selective search based on width of the "
	       "image\n");
	printf("     -f           for use as front end for KOLVENAR or "
	       "QUELTARN\n");
	printf("                  prints list of matching files on stdout.\n");
	printf("                  ignores -s and -l flags.\n");
	printf("     -9           also lists GIF89a files\n");
	printf("     -t           checks each file, GIF89a files too:\n");
	printf("                  decodes its images and prints a line\n");
	printf("                  for each damaged one. Status 1 when a\n");
	printf("                  file is damaged, a target names\n");
	printf("                  nothing or a file named is not a GIF;\n");
	printf("                  with -f lists only those files.\n");
	printf("     -j           writes JSON Lines instead: an object\n");
	printf("                  for each file and each message; all\n");
	printf("                  options but -f combine with it.\n");
	printf("     -r           also lists every directory below a\n");
	printf("                  directory or wildcard target.\n");
	printf("     --           ends the options: the rest are targets\n");
	printf("     --help       prints this screen, status 0\n");
	printf("     --version    prints the version, status 0\n");
	printf("   Any option may be combined with any other option. "
	       "However,\n");
	printf(
	    "   if more than one of the same kind of search is used, then\n");
	printf("   only the last one of that kind on the line will take "
	       "effect\n");
	printf("\n");
}

void
usage()
{
	screen();
	finish(3);
}

void
nocurdir()
{
	if (flags & JSONFLAG)
		jsonmsg("target", ".", "ERROR READING CURRENT DIRECTORY");
	else
		printf("ERROR READING CURRENT DIRECTORY\n");
	finish(3);
}

/* A message line about one file, or its record under -j. */
static void
filemsg(const char *path, const char *text)
{
	if (flags & JSONFLAG)
		jsonmsg("path", path, text);
	else
		printf("   %-20s : %s\n", path, text);
}

/* The runtime's atol, with the 32-bit wrap on overflow made explicit. */
static int32_t
atol32(const char *s)
{
	uint32_t v = 0;
	int neg = 0;

	while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
		s++;
	if (*s == '+' || *s == '-')
		neg = *s++ == '-';
	for (; *s >= '0' && *s <= '9'; s++)
		v = v * 10u + (uint32_t)(*s - '0');
	return (int32_t)(neg ? 0u - v : v);
}

/* One -c, -w or -h option: relation letter, then the number, whose low 16
 * bits are the threshold. */
static void
selopt(const char *arg, int16_t *glo, uint16_t gt, uint16_t lt, uint16_t eq)
{
	uint16_t bit = eq;
	const char *num = arg + 2;

	if (dos::upper(arg[2]) == 'G') {
		bit = gt;
		num++;
	} else if (dos::upper(arg[2]) == 'L') {
		bit = lt;
		num++;
	}
	*glo = (int16_t)(uint16_t)((uint32_t)atol32(num) & 0xFFFFu);
	if (*glo <= 0)
		usage();
	flags |= bit;
}

/* -f: the paths go to a stream on what standard output is now, and
 * standard output itself to the discard device. Handle 1 is standard
 * output, as on DOS. fnout takes only a stream that works. Nothing has
 * been written yet when a step fails, and a failed reopen may have closed
 * standard output, so the run ends without touching either stream. */
static void
redirect()
{
	FILE *fp = nullptr;
	int h;

	if ((h = dos::dup(1)) == -1 || (fp = dos::fdopen(h, "a+")) == nullptr ||
	    dos::freopen("nul", "w", stdout) == nullptr) {
		if (h != -1 && fp == nullptr)
			dos::close(h);
		fprintf(stderr, "ERROR MODIFYING STDOUT\n");
		exit(5);
	}
	fnout = fp;
	listhandle = h;
}

static void
separator()
{
	if (flags & JSONFLAG)
		return;
	printf("%s----------\n", indent);
}

/* Whether a value passes the three tests of one kind of selection. */
static int
passes(long v, long glo, uint16_t bits, uint16_t gt, uint16_t lt, uint16_t eq)
{
	return (!(bits & gt) || v > glo) && (!(bits & lt) || v < glo) &&
	       (!(bits & eq) || v == glo);
}

/* Faults of a file's structure that -t reports, beside the decoder's
 * GIFERR_ codes: where the walk stopped at an error line. */
constexpr int WALK_GCM = 1;   /* global color map cut short */
constexpr int WALK_EOF = 2;   /* no terminator */
constexpr int WALK_EXT = 3;   /* extension cut short */
constexpr int WALK_IDESC = 4; /* image descriptor cut short */
constexpr int WALK_LCM = 5;   /* local color map cut short */
constexpr int WALK_DATA = 6;  /* image data cut short */

/* What -t finds in one file: the first fault in stream order. */
struct Check {
	int fault;  /* 0 while whole, then a WALK_ or a decoder's GIFERR_ code */
	int images; /* images met so far */
	int at;     /* the faulty image's number, or the images before a
	               fault outside an image */
	GifLzw lz;  /* decoder of the current image; of the faulty one after */
};

/* The lines of the analysis appear under -l only, and not under -j;
 * under -t alone the walk runs without them. */
[[gnu::format(printf, 1, 2)]] static void
say(const char *fmt, ...)
{
	va_list ap;

	if ((flags & (LONGFLAG | JSONFLAG)) != LONGFLAG)
		return;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
}

/* Notes a fault of the walk, unless an earlier one was noted. */
static void
fault(Check *ck, int what)
{
	if (ck != nullptr && ck->fault == 0) {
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

/* An image's chain under -t: measured and, up to the file's first fault,
 * decoded in the same pass. */
static int
checkblock(FILE *fp, const GifIdesc *id, GifBlock *bk, Check *ck)
{
	int r, lzr;

	if (ck->fault != 0)
		return GifReadBlock(fp, bk);
	r = GifDecodeBlock(fp, bk, &ck->lz, pixels(id));
	lzr = r == GIF_BLOCK ? GifEndLzw(&ck->lz) : ck->lz.result;
	/* A chain cut short is the walk's fault to note, or a read error. */
	if (lzr < 0)
		fault(ck, lzr);
	return r;
}

/* A file that could not be opened or sized: its line. The plain listing
 * goes on as if nothing were missing, the line being the report; under -f
 * or -t the file is missing from the list or unchecked, which the status
 * must tell. */
static void
unopened(const char *path, const char *what)
{
	filemsg(path, what);
	if ((flags & TESTFLAG) || fnout != stdout)
		readfail = 1;
}

/* A file whose reading failed: its line, in place of any line that would
 * blame the file's structure for what the system could not read. Under -j
 * the record of the file is written first, and report writes the line's
 * record behind it. */
static void
readerror(const char *path)
{
	if (!(flags & JSONFLAG) || !jsonopen())
		filemsg(path, "ERROR READING FILE");
	readfail = 1;
}

/* The line that ends the walk where what had to be read was not there:
 * the walk's own line (under -l) and, under -t, the fault it notes when
 * the file ends there; the read error line when reading it failed, which
 * blames nothing on the file. */
static void
broken(FILE *fp, const char *path, const char *line, Check *ck, int what)
{
	if (ferror(fp)) {
		readerror(path);
		if (flags & JSONFLAG)
			jsonend("ERROR READING FILE", 0);
		return;
	}
	/* what is 0 at the terminator only. */
	if (flags & JSONFLAG)
		jsonend(what == 0 ? nullptr : line, 0);
	say("%s%s\n", indent, line);
	if (what != 0)
		fault(ck, what);
}

/* Whether a header passes the selection of the options. */
static int
selected(const GifSdesc *sd)
{
	int16_t colors = (int16_t)(1 << sd->pixbits);

	return passes(colors, glocol, flags, COLGT, COLLT, COLEQ) &&
	       passes(sd->width, (uint16_t)glowi, flags, WIGT, WILT, WIEQ) &&
	       passes(sd->height, (uint16_t)glohi, flags, HIGT, HILT, HIEQ);
}

/* One image of the walk, behind its separator: its line, or the one error
 * line that ends the walk. Whether the walk goes on. */
static int
image(FILE *fp, const char *path, int16_t colors, Check *ck)
{
	GifIdesc id;
	GifBlock bk;
	uint8_t *map;
	int16_t icolors = colors;

	if (ck != nullptr)
		ck->images++;
	if (GifReadIdesc(fp, &id) != GIF_IDESC) {
		broken(fp, path, "ERROR IN IMAGE DESCRIPTOR", ck, WALK_IDESC);
		return 0;
	}
	if (id.lcmflag) {
		icolors = (int16_t)(1 << id.pixbits);
		if ((map = GifReadColmap(fp, icolors)) == nullptr) {
			broken(fp, path, "ERROR IN LOCAL COLOR MAP", ck, WALK_LCM);
			return 0;
		}
		free(map);
	}
	if ((ck != nullptr ? checkblock(fp, &id, &bk, ck)
	                   : GifReadBlock(fp, &bk)) != GIF_BLOCK) {
		broken(fp, path, "ERROR IN IMAGE", ck, WALK_DATA);
		return 0;
	}
	if (flags & JSONFLAG)
		jsonimage(&id, &bk, icolors);
	say("%s%c%c ", indent, id.lcmflag ? 'L' : 'G',
	    id.interlaced ? 'I' : 'S');
	say("%8" PRId64 "BY %5" PRId64 "BL ", bk.bytes, bk.blocks);
	say("C%1d %4u x ", bk.code, id.width);
	say("%4u @ %3d ", id.height, icolors);
	say("%4uL %4uT\n", id.left, id.top);
	return 1;
}

/* The block-by-block analysis behind the summary line. Only an image or
 * an extension line lets it go on; every other outcome ends it after
 * exactly one line. With ck (under -t) it notes the file's first fault. */
static void
walk(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
     int64_t size, Check *ck)
{
	GifBlock bk;
	uint8_t *map;

	if (sd->gcmflag) {
		if ((map = GifReadColmap(fp, colors)) == nullptr) {
			broken(fp, path, "ERROR READING GLOBAL COLOR MAP", ck,
			       WALK_GCM);
			return;
		}
		free(map);
	}
	for (;;) {
		switch (GifFindNext(fp)) {
		case GIF_IMAGE:
			if (!image(fp, path, colors, ck))
				return;
			break;
		case GIF_EXT:
			if (GifReadBlock(fp, &bk) != GIF_BLOCK) {
				broken(fp, path, "ERROR IN EXTENSION BLOCK", ck,
				       WALK_EXT);
				return;
			}
			if (flags & JSONFLAG)
				jsonext(&bk);
			say("%sExtension: func %3d", indent, bk.code);
			say("  %8" PRId64 "BY %5" PRId64 "BL\n", bk.bytes,
			    bk.blocks);
			break;
		case GIFERR_EOF:
			broken(fp, path, "UNEXPECTED EOF!", ck, WALK_EOF);
			return;
		case GIF_TERM:
			/* The end behind the terminator was looked for. */
			broken(fp, path, "GIF terminator", ck, 0);
			return;
		case GIF_TERMX:
			if (flags & JSONFLAG)
				jsonend(nullptr, size - dos::ftell(fp) + 1);
			say("%sGIF terminator and %" PRId64
			    " extra characters\n",
			    indent, size - dos::ftell(fp) + 1);
			return;
		default:
			if (flags & JSONFLAG) {
				jsonend("INTERNAL ERROR", 0);
				jsonclose();
			} else {
				printf("INTERNAL ERROR   INTERNAL ERROR\n");
			}
			finish(3);
		}
	}
}

/* The line of a damaged file: the image at fault, what was wrong and how
 * many of its pixels the data held. */
static void
damage(const char *path, const Check *ck)
{
	const GifLzw *lz = &ck->lz;
	const char *what = nullptr;

	printf("   %-20s : DAMAGED", path);
	switch (ck->fault) {
	case WALK_GCM:
		printf(": ERROR READING GLOBAL COLOR MAP\n");
		return;
	case WALK_EOF:
		printf(" AFTER %d IMAGES: UNEXPECTED EOF\n", ck->at);
		return;
	case WALK_EXT:
		printf(" AFTER %d IMAGES: ERROR IN EXTENSION BLOCK\n", ck->at);
		return;
	case WALK_IDESC:
		printf(" IMAGE %d: ERROR IN IMAGE DESCRIPTOR\n", ck->at);
		return;
	case WALK_LCM:
		printf(" IMAGE %d: ERROR IN LOCAL COLOR MAP\n", ck->at);
		return;
	case GIFERR_CODESIZE:
		printf(" IMAGE %d: CODE SIZE %d OUTSIDE 2 TO 11\n", ck->at,
		       lz->size);
		return;
	case GIFERR_CODE:
		printf(" IMAGE %d: CODE %u ABOVE NEXT CODE %u", ck->at,
		       lz->code, lz->next);
		break;
	case GIFERR_ROOT:
		printf(" IMAGE %d: CODE %u AFTER CLEAR NOT A ROOT", ck->at,
		       lz->code);
		break;
	case GIFERR_EOI:
		what = "END CODE";
		break;
	case GIFERR_SHORT:
		what = "DATA ENDS";
		break;
	default:
		what = "FILE ENDS IN ITS DATA";
		break;
	}
	if (what != nullptr)
		printf(" IMAGE %d: %s", ck->at, what);
	printf(", %" PRId64 " OF %" PRId64 " PIXELS\n", lz->got, lz->want);
}

/* The damage of a file under -j: the facts of its damage line. */
static void
jdamage(const Check *ck)
{
	const GifLzw *lz = &ck->lz;
	JsonDamage d = {};

	d.image = ck->at;
	d.pixels = 1;
	d.got = lz->got;
	d.want = lz->want;
	switch (ck->fault) {
	case WALK_GCM:
	case WALK_EOF:
	case WALK_EXT:
		/* Outside an image: after the images before it. */
		if (ck->fault == WALK_GCM)
			d.fault = "ERROR READING GLOBAL COLOR MAP";
		else if (ck->fault == WALK_EOF)
			d.fault = "UNEXPECTED EOF";
		else
			d.fault = "ERROR IN EXTENSION BLOCK";
		d.image = 0;
		d.after = ck->at;
		d.pixels = 0;
		break;
	case WALK_IDESC:
		d.fault = "ERROR IN IMAGE DESCRIPTOR";
		d.pixels = 0;
		break;
	case WALK_LCM:
		d.fault = "ERROR IN LOCAL COLOR MAP";
		d.pixels = 0;
		break;
	case GIFERR_CODESIZE:
		d.fault = "CODE SIZE OUTSIDE 2 TO 11";
		d.hassize = 1;
		d.size = lz->size;
		d.pixels = 0;
		break;
	case GIFERR_CODE:
		d.fault = "CODE ABOVE NEXT CODE";
		d.hascode = d.hasnext = 1;
		d.code = lz->code;
		d.next = lz->next;
		break;
	case GIFERR_ROOT:
		d.fault = "CODE AFTER CLEAR NOT A ROOT";
		d.hascode = 1;
		d.code = lz->code;
		break;
	case GIFERR_EOI:
		d.fault = "END CODE";
		break;
	case GIFERR_SHORT:
		d.fault = "DATA ENDS";
		break;
	default:
		d.fault = "FILE ENDS IN ITS DATA";
		break;
	}
	jsondamage(&d);
}

/* v in decimal, right-aligned in width columns, at p, as "%*" PRId64
 * writes it: the end of what was written. */
static char *
rjust(char *p, int64_t v, int width)
{
	char d[24];
	uint64_t u = v < 0 ? 0 - (uint64_t)v : (uint64_t)v;
	int n = 0;

	do
		d[n++] = (char)('0' + u % 10);
	while ((u /= 10) != 0);
	if (v < 0)
		d[n++] = '-';
	for (; width > n; width--)
		*p++ = ' ';
	while (n > 0)
		*p++ = d[--n];
	return p;
}

/* A listed file's path, where the paths go. The line end goes through
 * the host's putcu, which leaves it in the buffer (see dosio.h). */
static void
putpath(const char *path)
{
	fputs(path, fnout);
	dos::putcu('\n', fnout);
}

/* The summary line up to the path, as " %c%c%8lld %4u x %4u @ %3d "
 * prints it, made by hand and written in one call: on a directory of
 * small files the formatting is most of the program's own time. With
 * path, which then goes to standard output, the path and the end of the
 * line come in the same call where they fit. */
static void
summary(char gcm, char mark, int64_t size, uint16_t width, uint16_t height,
        int16_t colors, const char *path)
{
	char line[320], *p = line;
	size_t n;

	*p++ = ' ';
	*p++ = gcm;
	*p++ = mark;
	p = rjust(p, size, 8);
	*p++ = ' ';
	p = rjust(p, width, 4);
	memcpy(p, " x ", 3);
	p = rjust(p + 3, height, 4);
	memcpy(p, " @ ", 3);
	p = rjust(p + 3, colors, 3);
	*p++ = ' ';
	if (path != nullptr &&
	    (n = strlen(path)) < (size_t)(line + sizeof line - p)) {
		memcpy(p, path, n);
		p += n;
		*p++ = '\n';
		path = nullptr;
	}
	fwrite(line, 1, (size_t)(p - line), stdout);
	if (path != nullptr)
		putpath(path);
}

/* The header of the file open on fp, of size bytes, into sd: its kind
 * (GIF_SDESC, GIF_SDESC89 or GIFERR_RESBIT) when the file is listed, else
 * 0 after the line, if any, that the file gets instead. */
static int
header(FILE *fp, const char *path, int64_t size, GifSdesc *sd)
{
	int r;

	/* A file too short for the header is not a GIF, and is not read.
	 * GIF89a is recognised either way: without -9 such a file is no
	 * GIF, but counts for the hint when the selection would take it. */
	r = size < HEADSIZE ? GIFERR_EOF : GifReadSdesc(fp, sd, 1);
	if (ferror(fp)) {
		readerror(path);
		return 0;
	}
	if (r == GIF_SDESC89 && !(flags & V89FLAG)) {
		passed89 += selected(sd);
		r = GIFERR_SIG;
	}
	if (r != GIF_SDESC && r != GIF_SDESC89 && r != GIFERR_RESBIT) {
		if (flags & SHOWFLAG)
			filemsg(path, "NOT A GIF FILE");
		/* Under -t a file named by its name must be a GIF. */
		if ((flags & TESTFLAG) && namedfile) {
			damaged = 1;
			if (fnout != stdout)
				putpath(path);
		}
		return 0;
	}
	return selected(sd) ? r : 0;
}

/* -t: the walk, which notes the file's first fault, and then the line of
 * a damaged file; under -f its path follows the verdict. */
static void
checkfile(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
          int64_t size)
{
	Check ck;

	ck.fault = 0;
	ck.images = 0;
	ck.at = 0;
	walk(fp, path, sd, colors, size, &ck);
	if (flags & JSONFLAG) {
		if (ck.fault == 0)
			jsondamage(nullptr);
		else
			jdamage(&ck);
	}
	if (ck.fault == 0)
		return;
	damaged = 1;
	if (!(flags & JSONFLAG))
		damage(path, &ck);
	if (fnout != stdout)
		putpath(path);
}

/* Everything gols does with an open file; gols closes it afterwards. */
void
report(FILE *fp, const char *path)
{
	GifSdesc sd;
	int64_t size;
	int16_t colors;
	char mark;
	int r, whole;

	if (dos::fseek(fp, 0, SEEK_END) != 0 || (size = dos::ftell(fp)) < 0 ||
	    dos::fseek(fp, 0, SEEK_SET) != 0) {
		unopened(path, "ERROR READING SIZE");
		return;
	}
	if ((r = header(fp, path, size, &sd)) == 0)
		return;
	listed++;
	colors = (int16_t)(1 << sd.pixbits);
	if (flags & JSONFLAG) {
		jsonfile(path, size, r == GIF_SDESC89, &sd,
		         (flags & (LONGFLAG | TESTFLAG)) != 0);
		if (flags & TESTFLAG)
			checkfile(fp, path, &sd, colors, size);
		else if (flags & LONGFLAG)
			walk(fp, path, &sd, colors, size, nullptr);
		jsonclose();
		/* The read error that ended the walk, behind the record. */
		if (ferror(fp))
			filemsg(path, "ERROR READING FILE");
		return;
	}
	/* Third column: the header's kind under -l. */
	if (!(flags & LONGFLAG))
		mark = ' ';
	else if (r == GIF_SDESC89)
		mark = '9';
	else
		mark = r == GIFERR_RESBIT ? 'B' : '-';
	/* Without -l the path ends the summary line, in the same call where
	 * the paths go to standard output. */
	whole = !(flags & LONGFLAG) && fnout == stdout;
	summary(sd.gcmflag ? 'G' : ' ', mark, size, sd.width, sd.height, colors,
	        whole ? path : nullptr);
	if (flags & LONGFLAG)
		printf("C%1d P%1d B%-3d ", sd.colres, sd.pixbits, sd.bgcolor);
	/* Under -t -f the path waits for the verdict. */
	if (!whole && (!(flags & TESTFLAG) || fnout == stdout))
		putpath(path);
	if (flags & TESTFLAG)
		checkfile(fp, path, &sd, colors, size);
	else if (flags & LONGFLAG)
		walk(fp, path, &sd, colors, size, nullptr);
}

/* The header needs its 13 bytes and nothing more, so that a file is never
 * read past them without -l or -t; the walk reads the whole file. The host
 * layer sizes the stream's buffer for either. */
static_assert(dos::HEADBUF == (size_t)HEADSIZE);

/* What a file is opened for: the walk under -l and -t, else the header. */
static dos::rduse
use()
{
	return (flags & (LONGFLAG | TESTFLAG)) ? dos::RDWALK : dos::RDHEAD;
}

void
gols(const char *path)
{
	FILE *fp;

	fp = dos::fopenrd(path, use());
	if (fp == nullptr) {
		unopened(path, "ERROR OPENING FILE");
		return;
	}
	report(fp, path);
	fclose(fp);
}

void
listall(char **list)
{
	size_t k, next = 1;

	for (k = 0; list[k] != nullptr; k++) {
		/* The files after this one that the host has not been told of
		 * yet, for it to open ahead while it takes them. */
		if (next <= k)
			next = k + 1;
		while (list[next] != nullptr &&
		       dos::willread(list[next], use()))
			next++;
		gols(list[k]);
		if (flags & LONGFLAG)
			separator();
	}
	dos::aheadend();
	freelist(list);
}

/* Whether the list is the one path of a file that the target names by its
 * name: the target itself, blanks in front skipped, up to the case of the
 * name, and no star in its last component. A directory's paths are longer
 * than the directory's name, so a directory of one file is none. */
static int
isnamed(const char *target, char *const *list)
{
	const char *t = target, *last = target, *s;
	size_t k;

	for (s = target; *s != '\0'; s++)
		if (*s == '/' || *s == '\\')
			last = s + 1;
	if (list[0] == nullptr || list[1] != nullptr ||
	    strchr(last, '*') != nullptr)
		return 0;
	while (*t == ' ')
		t++;
	for (k = 0; t[k] != '\0' && dos::upper(t[k]) == dos::upper(list[0][k]);
	     k++)
		;
	return t[k] == '\0' && list[0][k] == '\0';
}

/* A target that cannot be expanded, or a directory of a tree that could
 * not be read (rf set): its line. A directory that could not be read is a
 * bad target, as one that cannot be opened is, but the run must tell it by
 * its status. Under -t a target must name something. */
static void
badtarget(const char *target, int rf)
{
	readfail |= rf;
	if (flags & TESTFLAG)
		damaged = 1;
	if (flags & JSONFLAG)
		jsonbadtarget(target, rf);
	else
		printf("BAD TARGET %s\n", target);
	if (flags & LONGFLAG)
		separator();
}

/* The target's one list, expanded without a walk. */
static void
listflat(const char *target)
{
	char **list;
	int rf;

	if ((list = scand(target, &rf)) == nullptr) {
		/* What the search left open goes, as at the end of a list. */
		dos::aheadend();
		badtarget(target, rf);
		return;
	}
	namedfile = isnamed(target, list);
	listall(list);
	namedfile = 0;
}

int
istarget(char **argv, int i)
{
	return (endopts != 0 && i > endopts) ||
	       (argv[i][0] != '-' && (endopts == 0 || i < endopts));
}

void
listtarget(const char *target)
{
	if (flags & TREEFLAG)
		listtree(target, 0);
	else
		listflat(target);
}

/* One step of a tree walk, read and not yet listed: a directory's list,
 * or the path of a directory that could not be read. */
struct Step {
	char **list; /* owned; null for a directory not read */
	char *bad;   /* owned; null for a list */
};

/* Steps read ahead, at most, while the look-ahead takes hints. */
constexpr size_t STEPSAHEAD = 64;

/* A tree walk as it is listed. The steps are read ahead of their listing
 * only while the look-ahead takes the names of their files, so that on a
 * cold disk it works across the tree as within a directory; while it
 * rests, one step at most waits. */
struct Walk {
	tree t;
	Step *q;        /* steps read, q[head] to q[n - 1] not yet listed;
	                   owned */
	size_t head, n; /* the step being listed, and the end */
	size_t cap;     /* room in q */
	size_t hs, hk;  /* the next file to name ahead: list hk of step hs */
	int ended;      /* the walk has given its last step */
	int nomem;      /* it ended because memory ran out */
};

/* Reads the next step of the walk behind the others: whether there is
 * one. */
static int
readstep(Walk *w)
{
	Step *q;
	char **list;
	char *bad;
	size_t c;
	int r;

	if (w->ended || w->n - w->head >= STEPSAHEAD)
		return 0;
	if (w->n == w->cap && w->head > 0) {
		memmove(w->q, w->q + w->head, (w->n - w->head) * sizeof *q);
		w->n -= w->head;
		w->hs -= w->head < w->hs ? w->head : w->hs;
		w->head = 0;
	}
	if (w->n == w->cap) {
		c = w->cap < 8 ? 8 : 2 * w->cap;
		if ((q = (Step *)realloc(w->q, c * sizeof *q)) == nullptr) {
			w->ended = w->nomem = 1;
			return 0;
		}
		w->q = q;
		w->cap = c;
	}
	r = treenext(&w->t, &list, &bad);
	if (r != TREE_LIST && r != TREE_BADDIR) {
		w->ended = 1;
		w->nomem = r == TREE_NOMEM;
		return 0;
	}
	w->q[w->n++] = {list, bad};
	return 1;
}

/* Names to the look-ahead the files after file k of the step being
 * listed, across the steps behind it, as far as it takes them. */
static void
hintahead(Walk *w, size_t k)
{
	const Step *st;

	if (w->hs < w->head || (w->hs == w->head && w->hk <= k)) {
		w->hs = w->head;
		w->hk = k + 1;
	}
	for (;;) {
		if (w->hs == w->n && !readstep(w))
			return;
		st = &w->q[w->hs];
		if (st->list == nullptr || st->list[w->hk] == nullptr) {
			w->hs++;
			w->hk = 0;
			continue;
		}
		if (!dos::willread(st->list[w->hk]))
			return;
		w->hk++;
	}
}

void
listtree(const char *target, int current)
{
	Walk w = {};
	Step *st;
	size_t k;
	int r;

	if ((r = treeopen(target, &w.t)) == TREE_PLAIN && !current) {
		listflat(target);
		return;
	}
	if (r != 0) {
		/* The current directory is no tree only where it cannot be
		 * opened, and memory may run out: no list either way. */
		dos::aheadend();
		if (current)
			nocurdir();
		badtarget(target, 0);
		return;
	}
	while (w.head < w.n || readstep(&w)) {
		st = &w.q[w.head];
		if (st->bad != nullptr) {
			badtarget(st->bad, 1);
			free(st->bad);
		} else {
			for (k = 0; w.q[w.head].list[k] != nullptr; k++) {
				hintahead(&w, k);
				gols(w.q[w.head].list[k]);
				if (flags & LONGFLAG)
					separator();
			}
			freelist(w.q[w.head].list);
		}
		w.head++;
	}
	dos::aheadend();
	/* A walk cut short by memory is a tree not read whole. */
	if (w.nomem || (w.t.files == 0 && w.t.baddirs == 0)) {
		if (current && !w.nomem)
			nocurdir();
		badtarget(target, w.nomem);
	}
	treeclose(&w.t);
	free(w.q);
}

int
optpass(int argc, char **argv)
{
	int i, targets = 0;

	flags = 0;
	glocol = glowi = glohi = 0;
	endopts = 0;
	for (i = 1; i < argc; i++) {
		const char *a = argv[i];

		if (a[0] != '-') {
			targets = 1;
			continue;
		}
		/* The GNU conventions; any other "--" word is a bad option. */
		if (strcmp(a, "--") == 0) {
			endopts = i;
			targets |= i + 1 < argc;
			break;
		}
		if (strcmp(a, "--help") == 0) {
			screen();
			finish(0);
		}
		if (strcmp(a, "--version") == 0) {
			printf("tavro %s\n", TAVRO_PKGVERSION);
			finish(0);
		}
		switch (dos::upper(a[1])) {
		case 'C':
			selopt(a, &glocol, COLGT, COLLT, COLEQ);
			break;
		case 'W':
			selopt(a, &glowi, WIGT, WILT, WIEQ);
			break;
		case 'H':
			selopt(a, &glohi, HIGT, HILT, HIEQ);
			break;
		case 'L':
			flags |= LONGFLAG;
			break;
		case 'S':
			flags |= SHOWFLAG;
			break;
		case '9':
			flags |= V89FLAG;
			break;
		case 'T':
			flags |= TESTFLAG;
			break;
		case 'J':
			/* -j is the listing in another form: no listing with
			 * -f to give it. */
			if (fnout != stdout)
				usage();
			flags |= JSONFLAG;
			break;
		case 'R':
			flags |= TREEFLAG;
			break;
		case 'F':
			if (flags & JSONFLAG)
				usage();
			redirect();
			break;
		default:
			usage();
		}
	}
	/* -f overrides -l and -s wherever they stand; -9 still holds. */
	if (fnout != stdout)
		flags &= (uint16_t) ~(LONGFLAG | SHOWFLAG);
	/* A check passes over no GIF: -t takes GIF89a files as -9 does. */
	if (flags & TESTFLAG)
		flags |= V89FLAG;
	return targets;
}
