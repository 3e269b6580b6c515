// SPDX-License-Identifier: ISC
/* finish.cpp: the end of the run: the tallies that the listing keeps, the
 * line of what the run found, and the status they leave. */
#include "extern.h"

#include "depend.h"
#include "dos.h"

#include <cstdio>
#include <cstdlib>

/* The run's tallies; extern.h says what each tells. */
int readfail;
int damaged;
long listed;
long passed89;
long ndamaged;
long unreadable;

int listhandle = 1;

/* What the run found, on standard error and only where a person reads
 * it, never where the listing or the -f list goes: with the listing on
 * a terminal too, the GIF89a files passed over for want of -9, when
 * there are any; else one line of the files listed or checked, the
 * damaged ones under -t, those that could not be read, and the GIF89a
 * files passed over. One write, as the line it is. */
static void
hint89()
{
	char line[256];
	int n = 0;

	/* With standard error closed, -f's list may have taken handle 2:
	 * nothing must land in the list. */
	if (listhandle == 2 || !isdisplay(2))
		return;
	if (!isdisplay((int16_t)listhandle)) {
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

/* Ends the run. A normal end (status 0) becomes 2 after a read error,
 * else 1 when -t found a selected file damaged, a bad target or a broken
 * GIF (see extern.h). A listing that could not be written must not
 * end as a success, so failed writes to the listing's streams turn any
 * status into 5. Writes to the discard device never fail. */
void
finish(int status)
{
	int bad = 0;

	dos::aheadend();
	progclear();
	if (status == 0) {
		hint89();
		status = readfail ? 2 : damaged ? 1 : 0;
	}
	if (fflush(stdout) != 0 || ferror(stdout))
		bad = 1;
	if ((flags & LISTFLAG) && (fflush(fnout) != 0 || ferror(fnout)))
		bad = 1;
	if (bad) {
		fprintf(stderr, "ERROR WRITING STDOUT\n");
		status = 5;
	}
	exit(status);
}
