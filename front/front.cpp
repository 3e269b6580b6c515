// SPDX-License-Identifier: ISC
/* front.cpp: the listing front end's routines: option pass, target walk,
 * per-file report and the block-by-block analysis. */
#include "front.h"

#include "depend.h"
#include "dos.h"
#include "giflzw.h"
#include "gifread.h"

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

/* A selected file was damaged under -t: the run ends with 1, not 0. */
static int damaged;

/* Ends the run. A normal end (status 0) becomes 2 after a read error,
 * else 1 when -t found a selected file damaged. A listing that could not
 * be written must not end as a success, so failed writes to the listing's
 * streams turn any status into 5. Writes to the discard device never
 * fail. */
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

void
usage()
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
	printf("     -t           decodes the images of each file and\n");
	printf("                  prints a line for each damaged one;\n");
	printf("                  with -f lists only the damaged files.\n");
	printf("   Any option may be combined with any other option. "
	       "However,\n");
	printf(
	    "   if more than one of the same kind of search is used, then\n");
	printf("   only the last one of that kind on the line will take "
	       "effect\n");
	printf("\n");
	finish(3);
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

/* The lines of the analysis appear under -l only; under -t alone the
 * walk runs without them. */
[[gnu::format(printf, 1, 2)]] static void
say(const char *fmt, ...)
{
	va_list ap;

	if (!(flags & LONGFLAG))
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
	printf("   %-20s : %s\n", path, what);
	if ((flags & TESTFLAG) || fnout != stdout)
		readfail = 1;
}

/* A file whose reading failed: its line, in place of any line that would
 * blame the file's structure for what the system could not read. */
static void
readerror(const char *path)
{
	printf("   %-20s : ERROR READING FILE\n", path);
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
		return;
	}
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
			say("%sGIF terminator and %" PRId64
			    " extra characters\n",
			    indent, size - dos::ftell(fp) + 1);
			return;
		default:
			printf("INTERNAL ERROR   INTERNAL ERROR\n");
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

/* A listed file's path, where the paths go. */
static void
putpath(const char *path)
{
	fputs(path, fnout);
	putc('\n', fnout);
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
			printf("   %-20s : NOT A GIF FILE\n", path);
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
	if (ck.fault == 0)
		return;
	damaged = 1;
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

void
listtarget(const char *target)
{
	char **list;
	int rf;

	/* A directory that could not be read is a bad target, as one that
	 * cannot be opened is, but the run must tell it by its status. */
	if ((list = scand(target, &rf)) == nullptr) {
		/* What the search left open goes, as at the end of a list. */
		dos::aheadend();
		readfail |= rf;
		printf("BAD TARGET %s\n", target);
		if (flags & LONGFLAG)
			separator();
		return;
	}
	listall(list);
}

int
optpass(int argc, char **argv)
{
	int i, targets = 0;

	flags = 0;
	glocol = glowi = glohi = 0;
	for (i = 1; i < argc; i++) {
		const char *a = argv[i];

		if (a[0] != '-') {
			targets = 1;
			continue;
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
		case 'F':
			redirect();
			break;
		default:
			usage();
		}
	}
	/* -f overrides -l and -s wherever they stand; -9 still holds. */
	if (fnout != stdout)
		flags &= (uint16_t) ~(LONGFLAG | SHOWFLAG);
	return targets;
}
