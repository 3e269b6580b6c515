// SPDX-License-Identifier: ISC
/* summary.cpp: one file's report: its size and header, the selection, and
 * the summary line, behind which the walk or the check goes on. */
#include "extern.h"

#include "dos.h"
#include "dosio.h"
#include "json.h"

#include <cstdio>
#include <cstring>

/* A message line about one file, or its record under -j. */
static void
filemsg(const char *path, const char *text)
{
	if (flags & JSONFLAG)
		jsonmsg("path", path, text);
	else
		printf("   %-20s : %s\n", path, text);
}

/* A file that could not be opened or sized: its line. The plain listing
 * goes on as if nothing were missing, the line being the report; under -f
 * or -t the file is missing from the list or unchecked, which the status
 * must tell. */
void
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
void
readerror(const char *path)
{
	if (!(flags & JSONFLAG) || !jsonopen())
		filemsg(path, "ERROR READING FILE");
	readfail = 1;
}

/* Whether a value passes the three tests of one kind of selection. */
static int
passes(long v, long glo, uint16_t bits, uint16_t gt, uint16_t lt, uint16_t eq)
{
	return (!(bits & gt) || v > glo) && (!(bits & lt) || v < glo) &&
	       (!(bits & eq) || v == glo);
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

char *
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
void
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
	r = size < HEADSIZE ? GIFERR_EOF : GifReadSdesc(fp, sd);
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
			checkfile(fp, path, &sd, colors, size,
			          r == GIF_SDESC89);
		else if (flags & LONGFLAG)
			walk(fp, path, &sd, colors, size, r == GIF_SDESC89,
			     nullptr);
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
		checkfile(fp, path, &sd, colors, size, r == GIF_SDESC89);
	else if (flags & LONGFLAG)
		walk(fp, path, &sd, colors, size, r == GIF_SDESC89, nullptr);
}
