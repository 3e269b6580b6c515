// SPDX-License-Identifier: ISC
/* summary.cpp: one file's report: its size and header, the selection, the
 * summary told, and behind it the walk and the check; and the messages of
 * a file that could not be read, with the status they leave. */
#include "extern.h"

#include "dos.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

/* A message line about one file, told. */
static void
filemsg(const char *path, const char *text)
{
	Fact f = {};

	f.said = SAID_MSG;
	f.path = path;
	f.words = text;
	tell(&f);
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
	if (flags & (TESTFLAG | LISTFLAG))
		readfail = 1;
}

/* A file whose open failed because it is no longer there: it went away
 * after its directory was read, as a file may while the run goes on. Its
 * line, but the status stays: under -f and -t only the files that are
 * there are listed or checked. Under -t a file named by its name is a
 * name that now names nothing, status 1 as for a missing name. */
void
vanished(const char *path, int named)
{
	filemsg(path, "ERROR OPENING FILE");
	if ((flags & TESTFLAG) && named)
		damaged = 1;
}

/* A file whose reading failed, which blames nothing on the file. */
static void
unread()
{
	unreadable++;
	readfail = 1;
}

/* A file whose reading failed before its report began: its line, in
 * place of any line that would blame the file's structure for what the
 * system could not read. */
static void
readerror(const char *path)
{
	filemsg(path, "ERROR READING FILE");
	unread();
}

/* A file that -t found damaged, or not a GIF where it must be one: the
 * status tells, and the -f list holds its path. */
static void
damagedfile(const char *path)
{
	damaged = 1;
	ndamaged++;
	if (flags & LISTFLAG)
		putpath(path);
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
header(FILE *fp, const char *path, int named, int64_t size, GifSdesc *sd)
{
	int r, broken;

	/* A file too short for the header is not a GIF, and is not read.
	 * GIF89a is recognised either way: without -9 such a file is no
	 * GIF, but counts for the hint when the selection would take it. */
	r = GIFERR_EOF;
	if (size >= GIF_HEADSIZE) {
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
		broken = (flags & TESTFLAG) && (named || gifname(path));
		if ((flags & SHOWFLAG) || broken)
			filemsg(path, "NOT A GIF FILE");
		if (broken)
			damagedfile(path);
		return 0;
	}
	return selected(sd) ? r : 0;
}

/* Everything gols does with an open file; gols closes it afterwards. */
void
listfile(FILE *fp, const char *path, int named)
{
	GifSdesc sd;
	Header hd;
	Check ck = {};
	Damage d;
	char num[48];
	Fact f = {};
	int bad;

	if (dos::fseek(fp, 0, SEEK_END) != 0 ||
	    (hd.size = dos::ftell(fp)) < 0 ||
	    dos::fseek(fp, 0, SEEK_SET) != 0) {
		unopened(path, "ERROR READING SIZE");
		return;
	}
	if ((hd.kind = header(fp, path, named, hd.size, &sd)) == 0)
		return;
	listed++;
	hd.sd = &sd;
	hd.colors = (int16_t)(1 << sd.pixbits);
	f.said = SAID_FILE;
	f.path = path;
	f.hd = &hd;
	tell(&f);
	/* The walk, under -t with the check. */
	if ((flags & (LONGFLAG | TESTFLAG)) &&
	    walk(fp, path, &sd, hd.colors, hd.size, hd.kind == GIF_SDESC89,
	         (flags & TESTFLAG) ? &ck : nullptr))
		unread();
	/* The verdict of -t closes the report, and the read error that
	 * ended the walk comes behind it; under -f the path of a damaged
	 * file comes last. */
	bad = (flags & TESTFLAG) && damagefacts(&ck, &d, num, sizeof num);
	f.said = SAID_CLOSE;
	f.flag = ferror(fp) != 0;
	f.dmg = bad ? &d : nullptr;
	tell(&f);
	if (bad)
		damagedfile(path);
}
