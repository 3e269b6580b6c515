// SPDX-License-Identifier: ISC
/* front.cpp: the listing front end's routines: option pass, target walk,
 * per-file report and the block-by-block analysis. */
#include "tavro.h"

#include "depend.h"
#include "dos.h"
#include "gifread.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

static const char indent[] = "        ";
static const double version = 1.2;

uint16_t flags;
int16_t glocol;
int16_t glowi;
int16_t glohi;
FILE *fnout = stdout;

/* Ends the run. A listing that could not be written must not end as a
 * success, so failed writes to the listing's streams turn the status
 * into 5. Writes to the discard device never fail. */
void
finish(int status)
{
	int bad = 0;

	dos::aheadend();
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
	printf("\nTAVRO vers %.2f by Velkaren\n", version);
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
	printf("   Any option may be combined with any other option. "
	       "However,\n");
	printf(
	    "   if more than one of the same kind of search is used, then\n");
	printf("   only the last one of that kind on the line will take "
	       "effect\n");
	printf("\n");
	finish(3);
}

static char
upper(char c)
{
	return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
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

	if (upper(arg[2]) == 'G') {
		bit = gt;
		num++;
	} else if (upper(arg[2]) == 'L') {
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

/* One image of the walk, behind its separator: its line, or the one error
 * line that ends the walk. Whether the walk goes on. */
static int
image(FILE *fp, int16_t colors)
{
	GifIdesc id;
	GifBlock bk;
	uint8_t *map;
	int16_t icolors = colors;

	if (GifReadIdesc(fp, &id) != GIF_IDESC) {
		printf("%sERROR IN IMAGE DESCRIPTOR\n", indent);
		return 0;
	}
	if (id.lcmflag) {
		icolors = (int16_t)(1 << id.pixbits);
		if ((map = GifReadColmap(fp, icolors)) == nullptr) {
			printf("%sERROR IN LOCAL COLOR MAP\n", indent);
			return 0;
		}
		free(map);
	}
	if (GifReadBlock(fp, &bk) != GIF_BLOCK) {
		printf("%sERROR IN IMAGE\n", indent);
		return 0;
	}
	printf("%s%c%c ", indent, id.lcmflag ? 'L' : 'G',
	       id.interlaced ? 'I' : 'S');
	printf("%8" PRId64 "BY %5" PRId64 "BL ", bk.bytes, bk.blocks);
	printf("C%1d %4u x ", bk.code, id.width);
	printf("%4u @ %3d ", id.height, icolors);
	printf("%4uL %4uT\n", id.left, id.top);
	return 1;
}

/* The block-by-block analysis behind the summary line. Only an image or
 * an extension line lets it go on; every other outcome ends it after
 * exactly one line. */
static void
walk(FILE *fp, const GifSdesc *sd, int16_t colors, int64_t size)
{
	GifBlock bk;
	uint8_t *map;

	if (sd->gcmflag) {
		if ((map = GifReadColmap(fp, colors)) == nullptr) {
			printf("%sERROR READING GLOBAL COLOR MAP\n", indent);
			return;
		}
		free(map);
	}
	for (;;) {
		switch (GifFindNext(fp)) {
		case GIF_IMAGE:
			if (!image(fp, colors))
				return;
			break;
		case GIF_EXT:
			if (GifReadBlock(fp, &bk) != GIF_BLOCK) {
				printf("%sERROR IN EXTENSION BLOCK\n", indent);
				return;
			}
			printf("%sExtension: func %3d", indent, bk.code);
			printf("  %8" PRId64 "BY %5" PRId64 "BL\n", bk.bytes,
			       bk.blocks);
			break;
		case GIFERR_EOF:
			printf("%sUNEXPECTED EOF!\n", indent);
			return;
		case GIF_TERM:
			printf("%sGIF terminator\n", indent);
			return;
		case GIF_TERMX:
			printf("%sGIF terminator and %" PRId64
			       " extra characters\n",
			       indent, size - dos::ftell(fp) + 1);
			return;
		default:
			printf("INTERNAL ERROR   INTERNAL ERROR\n");
			finish(3);
		}
	}
}

/* Everything gols does with an open file; gols closes it afterwards. */
void
report(FILE *fp, const char *path)
{
	GifSdesc sd;
	int64_t size;
	int16_t colors;
	char mark;
	int r;

	if (dos::fseek(fp, 0, SEEK_END) != 0 || (size = dos::ftell(fp)) < 0 ||
	    dos::fseek(fp, 0, SEEK_SET) != 0) {
		printf("   %-20s : ERROR READING SIZE\n", path);
		return;
	}
	/* A file too short for the header is not a GIF, and is not read. */
	r = size < HEADSIZE ? GIFERR_EOF
	                    : GifReadSdesc(fp, &sd, (flags & V89FLAG) != 0);
	if (r != GIF_SDESC && r != GIF_SDESC89 && r != GIFERR_RESBIT) {
		if (flags & SHOWFLAG)
			printf("   %-20s : NOT A GIF FILE\n", path);
		return;
	}
	colors = (int16_t)(1 << sd.pixbits);
	if (!passes(colors, glocol, flags, COLGT, COLLT, COLEQ) ||
	    !passes(sd.width, (uint16_t)glowi, flags, WIGT, WILT, WIEQ) ||
	    !passes(sd.height, (uint16_t)glohi, flags, HIGT, HILT, HIEQ))
		return;
	/* Third column: the header's kind under -l. */
	if (!(flags & LONGFLAG))
		mark = ' ';
	else if (r == GIF_SDESC89)
		mark = '9';
	else
		mark = r == GIFERR_RESBIT ? 'B' : '-';
	/* One call for what every listed file prints: on a directory of small
	 * files the formatting is most of the program's own time. */
	printf(" %c%c%8" PRId64 " %4u x %4u @ %3d ", sd.gcmflag ? 'G' : ' ',
	       mark, size, sd.width, sd.height, colors);
	if (flags & LONGFLAG)
		printf("C%1d P%1d B%-3d ", sd.colres, sd.pixbits, sd.bgcolor);
	fprintf(fnout, "%s\n", path);
	if (flags & LONGFLAG)
		walk(fp, &sd, colors, size);
}

/* The stream buffers. The header needs its 13 bytes and nothing more, so
 * that a file is never read past them without -l; the walk reads the
 * whole file, and a large buffer keeps its system calls few. */
static char headbuf[HEADSIZE];
static char walkbuf[WALKBUF];

void
gols(const char *path)
{
	FILE *fp;

	if ((fp = dos::fopen(path, "rb")) == nullptr) {
		printf("   %-20s : ERROR OPENING FILE\n", path);
		return;
	}
	if (flags & LONGFLAG)
		setvbuf(fp, walkbuf, _IOFBF, sizeof walkbuf);
	else
		setvbuf(fp, headbuf, _IOFBF, sizeof headbuf);
	report(fp, path);
	fclose(fp);
}

void
listall(char **list)
{
	size_t k, next = 0;

	for (k = 0; list[k] != nullptr; k++) {
		/* The files after this one, for the host to open ahead. */
		for (next = next > k ? next : k + 1;
		     list[next] != nullptr &&
		     dos::willread(list[next]);
		     next++)
			;
		gols(list[k]);
		if (flags & LONGFLAG)
			separator();
	}
	dos::aheadend();
	for (k = 0; list[k] != nullptr; k++)
		free(list[k]);
	free(list);
}

void
listtarget(const char *target)
{
	char **list;

	if ((list = scand(target)) == nullptr) {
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
		switch (upper(a[1])) {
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
