// SPDX-License-Identifier: ISC
/* progress.cpp: the status line of a long run and the line that ends a
 * run, where a person reads them. Where standard error is a terminal and
 * the listing (or the -f list) is not, a run that has gone on for more
 * than a second shows one line there, rewritten in place a few times a
 * second: the files seen, the bytes read, under -t the files damaged, and
 * the path being read. One thread, no timer: the clock is looked at every
 * so many files or blocks. Which handles are terminals is asked once. */
#include "extern.h"

#include "depend.h"
#include "dos.h"
#include "utf8.h"

#include <cstdio>
#include <cstring>

constexpr int64_t FIRSTMS = 1000; /* how long a run goes before it shows */
constexpr int64_t EVERYMS = 250;  /* then how often the line is rewritten */
constexpr int TICKS = 8;          /* files or blocks between looks at the
                                     clock */
constexpr int MAXCOLS = 400;      /* the widest line written */

static int on = -1;       /* whether the line may show; -1 until decided */
static int errtty;        /* standard error is a terminal and holds no -f
                             list */
static int listtty;       /* so does the listing, or the -f list */
static int ticks;         /* left before the next look at the clock */
static int64_t due;       /* when the line is written next */
static long seen;         /* files seen */
static int64_t bytes;     /* bytes read of the files walked */
static const char *path0; /* the file being read */
static int shown;         /* columns of the line on the terminal; 0: none */

long headsread;

void
progstart()
{
	if (on >= 0)
		return;
	/* Where standard error is no terminal, nothing shows: the listing's
	 * handle is not asked. */
	errtty = listhandle != 2 && isdisplay(2);
	listtty = errtty && isdisplay((int16_t)listhandle);
	on = errtty && !listtty;
	due = on ? dos::clockms() + FIRSTMS : 0;
	ticks = TICKS;
}

/* A count of bytes, as "512 BYTES" or "1.4 MiB", the tenth cut off. */
static int
bytesof(char *p, size_t n, int64_t v)
{
	static const char *const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
	int64_t unit = 1024;
	int k = 0;

	if (v < 1024)
		return snprintf(p, n, "%lld BYTES", (long long)v);
	while (k < 4 && v / unit >= 1024) {
		unit *= 1024;
		k++;
	}
	return snprintf(p, n, "%lld.%lld %s", (long long)(v / unit),
	                (long long)(v % unit * 10 / unit), units[k]);
}

/* One character of a path as the line shows it, into out (4 bytes at
 * most): a control character (0x01 to 0x1F, 0x7F) in caret notation, so
 * that no name can move the cursor or forge a line; a C1 control or a
 * byte that is not part of UTF-8 as '?'. The bytes of s it takes; *len
 * the bytes written, *cols the columns they may take, 2 for anything
 * that may be wide. */
static int
shownchar(const unsigned char *s, char *out, int *len, int *cols)
{
	unsigned cp;
	int n;

	if (s[0] < 0x20 || s[0] == 0x7F) {
		out[0] = '^';
		out[1] = s[0] == 0x7F ? '?' : (char)(s[0] + 0x40);
		*len = *cols = 2;
		return 1;
	}
	if (s[0] < 0x80) {
		out[0] = (char)s[0];
		*len = *cols = 1;
		return 1;
	}
	/* A path ends with its NUL, where a sequence cut short stops. */
	if ((n = utf8seq(s, s + strnlen((const char *)s, 4), &cp)) == 0 ||
	    cp < 0xA0) {
		out[0] = '?';
		*len = *cols = 1;
		return n == 0 ? 1 : n;
	}
	memcpy(out, s, (size_t)n);
	*len = n;
	*cols = cp < 0x300 ? 1 : 2;
	return n;
}

/* The columns path takes as the line shows it. */
static int
pathcols(const unsigned char *s)
{
	char out[4];
	int len, cols, all = 0;

	while (*s != '\0') {
		s += shownchar(s, out, &len, &cols);
		all += cols;
	}
	return all;
}

/* Writes the line: the counts, then as much of the end of the path as
 * the terminal's width leaves, behind "..." where it is cut; one column
 * is left free, so that the terminal never wraps the line. */
static void
draw(FILE *fp)
{
	char line[8 * MAXCOLS + 16], *p = line + 1;
	const unsigned char *s = (const unsigned char *)path0;
	int64_t b;
	char skip[4];
	int width = dos::termwidth(2), room, avail, cols, len, c, n;

	if (width <= 0)
		width = 80;
	room = (width > MAXCOLS ? MAXCOLS : width) - 1;
	if (!(flags & (LONGFLAG | TESTFLAG)))
		b = (int64_t)headsread * GIF_HEADSIZE;
	else if (fp != nullptr && (b = dos::ftell(fp)) >= 0)
		b += bytes;
	else
		b = bytes;
	line[0] = '\r';
	p += snprintf(p, 64, "%ld FILE%s SEEN, ", seen, seen == 1 ? "" : "S");
	p += bytesof(p, 32, b);
	p += snprintf(p, 16, " READ");
	if (flags & TESTFLAG)
		p += snprintf(p, 40, ", %ld DAMAGED", ndamaged);
	p += snprintf(p, 3, ": ");
	cols = (int)(p - line - 1);
	if (cols > room) {
		p = line + 1 + room;
		cols = room;
	} else if (s != nullptr) {
		/* Past the path's start where it is wider than the room, and
		 * "..." in its place. */
		avail = room - cols;
		if ((n = pathcols(s)) > avail && avail > 3) {
			while (n > avail - 3) {
				s += shownchar(s, skip, &len, &c);
				n -= c;
			}
			memcpy(p, "...", 3);
			p += 3;
			cols += 3;
		}
		for (; *s != '\0'; cols += c, p += len) {
			n = shownchar(s, p, &len, &c);
			if (cols + c > room)
				break;
			s += n;
		}
	}
	/* Blanks over what is left of a longer line before. */
	for (n = cols; n < shown; n++)
		*p++ = ' ';
	shown = cols;
	fwrite(line, 1, (size_t)(p - line), stderr);
}

/* Looks at the clock every TICKS calls, and writes the line when it is
 * due. */
static void
tick(FILE *fp)
{
	int64_t now;

	if (--ticks > 0)
		return;
	ticks = TICKS;
	if ((now = dos::clockms()) < due)
		return;
	due = now + EVERYMS;
	draw(fp);
}

void
progfile(const char *path)
{
	if (on < 0)
		progstart();
	if (!on)
		return;
	seen++;
	path0 = path;
	tick(nullptr);
}

void
progdone(FILE *fp)
{
	int64_t b;

	if (on > 0 && (flags & (LONGFLAG | TESTFLAG)) &&
	    (b = dos::ftell(fp)) > 0)
		bytes += b;
	path0 = nullptr;
}

void
progblock(FILE *fp)
{
	if (on > 0)
		tick(fp);
}

void
progclear()
{
	char line[MAXCOLS + 2];

	if (shown == 0)
		return;
	line[0] = '\r';
	memset(line + 1, ' ', (size_t)shown);
	line[shown + 1] = '\r';
	fwrite(line, 1, (size_t)shown + 2, stderr);
	shown = 0;
}

/* What the run found, on standard error and only where a person reads
 * it, never where the listing or the -f list goes: with the listing on
 * a terminal too, the GIF89a files passed over for want of -9, when
 * there are any; else one line of the files listed or checked, the
 * damaged ones under -t, those that could not be read, and the GIF89a
 * files passed over. One write, as the line it is. */
void
progend()
{
	char line[256];
	int n = 0;

	/* A run may end before it listed anything. */
	progstart();
	if (!errtty)
		return;
	if (!listtty) {
		n = snprintf(line, sizeof line, "%ld FILE%s %s, ", listed,
		             listed == 1 ? "" : "S",
		             (flags & TESTFLAG) ? "CHECKED" : "LISTED");
		if (flags & TESTFLAG)
			n += snprintf(line + n, sizeof line - (size_t)n,
			              "%ld DAMAGED, ", ndamaged);
		n += snprintf(line + n, sizeof line - (size_t)n,
		              "%ld UNREADABLE%s", unreadable,
		              passed89 != 0 ? ", " : "");
	} else if (passed89 == 0) {
		return;
	}
	if (passed89 == 1)
		n += snprintf(line + n, sizeof line - (size_t)n,
		              "1 GIF89a FILE PASSED OVER; -9 LISTS IT");
	else if (passed89 != 0)
		n += snprintf(line + n, sizeof line - (size_t)n,
		              "%ld GIF89a FILES PASSED OVER; -9 LISTS THEM",
		              passed89);
	/* The listing's lines come first. */
	fflush(stdout);
	fprintf(stderr, "%s\n", line);
}
