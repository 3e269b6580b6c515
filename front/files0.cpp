// SPDX-License-Identifier: ISC
/* files0.cpp: the names of --files0-from, read from their list one at a
 * time as they are listed, so that a list of any length takes the memory
 * of its longest name. */
#include "extern.h"

#include "dos.h"

#include <cstdio>

/* The bytes of a name that are kept: more than any host's path holds, so
 * that a name cut to them still names nothing. */
constexpr size_t NAMEMAX = 32768;

/* The name being listed, and its NUL. */
static char name[NAMEMAX + 1];

void
listnames(const char *file)
{
	FILE *fp;
	size_t n;
	int c;

	if ((fp = dos::openlist(file)) == nullptr) {
		errline(file, "cannot open the list of names");
		finish(2);
	}
	/* Each name ends with a NUL; the last one may end with the list. */
	do {
		n = 0;
		while ((c = getc(fp)) != EOF && c != '\0')
			if (n < NAMEMAX)
				name[n++] = (char)c;
		/* A name cut short by a failed read is no name. */
		if (c == EOF && (n == 0 || ferror(fp)))
			break;
		name[n] = '\0';
		queuetarget(name, 1);
	} while (c != EOF);
	flushtargets();
	if (ferror(fp)) {
		errline(file, "cannot read the list of names to its end");
		readfail = 1;
	}
	dos::closelist(fp);
}
