// SPDX-License-Identifier: ISC
/* finish.cpp: the end of the run: the tallies that the listing keeps and
 * the status they leave. */
#include "extern.h"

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
		progend();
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
