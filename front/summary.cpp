// SPDX-License-Identifier: ISC
/* summary.cpp: one file's report: its size and header, the selection, and
 * the summary line, behind which the walk or the check goes on. */
#include "extern.h"

#include "dos.h"
#include "dosio.h"
#include "json.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

/* A control character, which no name found in a directory holds but a
 * typed path may: shown, it could end a line or drive the terminal. */
static int
isctrl(unsigned char c)
{
	return (c >= 0x01 && c <= 0x1F) || c == 0x7F;
}

size_t
putshown(const char *s, FILE *fp)
{
	const char *p, *run = s;

	for (p = s; *p != '\0'; p++) {
		if (!isctrl((unsigned char)*p))
			continue;
		fwrite(run, 1, (size_t)(p - run), fp);
		putc('?', fp);
		run = p + 1;
	}
	fwrite(run, 1, (size_t)(p - run), fp);
	return (size_t)(p - s);
}

void
msgpath(const char *path)
{
	size_t n;

	fputs("   ", stdout);
	for (n = putshown(path, stdout); n < 20; n++)
		putc(' ', stdout);
	fputs(" : ", stdout);
}

/* A message line about one file, or its record under -j. */
static void
filemsg(const char *path, const char *text)
{
	if (flags & JSONFLAG) {
		jsonmsg("path", path, text);
		return;
	}
	msgpath(path);
	fputs(text, stdout);
	putc('\n', stdout);
}

/* A file that could not be opened or sized: its line. The plain listing
 * goes on as if nothing were missing, the line being the report; under -f
 * or -t the file is missing from the list or unchecked, which the status
 * must tell. */
void
unopened(const char *path, const char *what)
{
	filemsg(path, what);
	unreadable++;
	if ((flags & TESTFLAG) || fnout != stdout)
		readfail = 1;
}

/* A file whose open failed because it is no longer there: it went away
 * after its directory was read, as a file may while the run goes on. Its
 * line, but the status stays: under -f and -t only the files that are
 * there are listed or checked. Under -t a file named by its name is a
 * name that now names nothing, status 1 as for a missing name. */
void
vanished(const char *path)
{
	filemsg(path, "ERROR OPENING FILE");
	if ((flags & TESTFLAG) && namedfile)
		damaged = 1;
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
	unreadable++;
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
putwords(char *p, const char *w)
{
	size_t n = strlen(w);

	memcpy(p, w, n);
	return p + n;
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

/* The length of path, or SIZE_MAX when it holds a control character. */
static size_t
plainlen(const char *path)
{
	const char *p;

	for (p = path; *p != '\0'; p++)
		if (isctrl((unsigned char)*p))
			return SIZE_MAX;
	return (size_t)(p - path);
}

/* A listed file's path, where the paths go. The line end goes through
 * the host's putcu, which leaves it in the buffer (see dosio.h). A path
 * that holds a control character (typed in a directory part) is shown
 * in the listing; the -f list, whose every line must open as the path it
 * is, leaves it out, and the status tells that the list is short. */
void
putpath(const char *path)
{
	if (fnout == stdout) {
		putshown(path, stdout);
	} else if (plainlen(path) == SIZE_MAX) {
		readfail = 1;
		return;
	} else {
		fputs(path, fnout);
	}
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
	    (n = plainlen(path)) < (size_t)(line + sizeof line - p)) {
		memcpy(p, path, n);
		p += n;
		*p++ = '\n';
		path = nullptr;
	}
	fwrite(line, 1, (size_t)(p - line), stdout);
	if (path != nullptr)
		putpath(path);
}

/* Whether the last component of path ends in ".GIF", in any case. */
static int
gifname(const char *path)
{
	size_t n = strlen(path);

	return n >= 4 && path[n - 4] == '.' && dos::upper(path[n - 3]) == 'G' &&
	       dos::upper(path[n - 2]) == 'I' && dos::upper(path[n - 1]) == 'F';
}

/* The header of the file open on fp, of size bytes, into sd: its kind
 * (GIF_SDESC, GIF_SDESC89 or GIFERR_RESBIT) when the file is listed, else
 * 0 after the line, if any, that the file gets instead. */
static int
header(FILE *fp, const char *path, int64_t size, GifSdesc *sd)
{
	int r, broken;

	/* A file too short for the header is not a GIF, and is not read.
	 * GIF89a is recognised either way: without -9 such a file is no
	 * GIF, but counts for the hint when the selection would take it. */
	r = GIFERR_EOF;
	if (size >= HEADSIZE) {
		headsread++;
		r = GifReadSdesc(fp, sd);
	}
	if (ferror(fp)) {
		readerror(path);
		return 0;
	}
	if (r == GIF_SDESC89 && !(flags & V89FLAG)) {
		passed89 += selected(sd);
		r = GIFERR_SIG;
	}
	if (r != GIF_SDESC && r != GIF_SDESC89 && r != GIFERR_RESBIT) {
		/* Under -t a file named by its name, and a file whose name
		 * says GIF wherever it was found, must be a GIF: a broken
		 * one gets its line whether or not -s asks for it. */
		broken = (flags & TESTFLAG) && (namedfile || gifname(path));
		if ((flags & SHOWFLAG) || broken)
			filemsg(path, "NOT A GIF FILE");
		if (broken) {
			damaged = 1;
			ndamaged++;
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
