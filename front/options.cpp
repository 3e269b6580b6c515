// SPDX-License-Identifier: ISC
/* options.cpp: the option pass and the usage screen, which set the run
 * up, and the line of a bad option or a list file. */
#include "extern.h"

#include "dos.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint16_t flags;
int16_t glocol;
int16_t glowi;
int16_t glohi;
FILE *fnout = stdout;
const char *namesfrom;

/* The index of the "--" that ended the options, or 0 when none did. */
static int endopts;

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
errline(const char *arg, const char *why)
{
	/* With standard error closed, -f's list may have taken handle 2:
	 * the line must never land in the list. */
	if (listhandle == 2)
		return;
	/* A status line on the terminal goes before a line of its own. */
	progclear();
	fputs("tavro: ", stderr);
	if (why == nullptr)
		fputs("unknown option '", stderr);
	/* What was typed, on one line: a control byte shows as '?'. */
	putshown(arg, stderr);
	if (why == nullptr)
		fputs("'\n", stderr);
	else
		fprintf(stderr, ": %s\n", why);
}

/* Prints the usage screen, then on standard error the line that names
 * the bad argument and why (an unknown option when why is null), and ends
 * the run with status 3. The screen is flushed first, so that on a
 * terminal the line comes last, below it. */
[[noreturn]] static void
usage(const char *arg, const char *why)
{
	screen();
	fflush(stdout);
	errline(arg, why);
	finish(3);
}

void
nocurdir()
{
	Fact f = {};

	f.said = SAID_NOCURDIR;
	tell(&f);
	finish(3);
}

/* s past the blanks and the sign that the runtime's atol reads in front
 * of a number; *neg whether the sign was '-'. */
static const char *
numstart(const char *s, int *neg)
{
	*neg = 0;
	while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
		s++;
	if (*s == '+' || *s == '-')
		*neg = *s++ == '-';
	return s;
}

/* The runtime's atol, with the 32-bit wrap on overflow made explicit. */
static int32_t
atol32(const char *s)
{
	uint32_t v = 0;
	int neg;

	for (s = numstart(s, &neg); *s >= '0' && *s <= '9'; s++)
		v = v * 10u + (uint32_t)(*s - '0');
	return (int32_t)(neg ? 0u - v : v);
}

/* Whether s begins with a number as atol32 reads one. */
static int
isnumber(const char *s)
{
	int neg;

	s = numstart(s, &neg);
	return *s >= '0' && *s <= '9';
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
	if (*glo <= 0) {
		/* "-c 16" gives -c no number: say where it goes. */
		if (*num == '\0')
			usage(arg, "a number must follow with no blank "
			           "between");
		if (!isnumber(num))
			usage(arg, "what follows is not a number");
		usage(arg, atol32(num) > 0
		               ? "a number from 1 to 32767 is needed"
		               : "a number above 0 is needed");
	}
	flags |= bit;
}

/* -f: the paths go to a stream on what standard output is now, and
 * standard output itself to the discard device. Handle 1 is standard
 * output, as on DOS. fnout takes only a stream that works, and LISTFLAG
 * tells that it is not standard output. Nothing has been written yet when
 * a step fails, and a failed reopen may have closed standard output, so
 * the run ends without touching either stream. */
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
	flags |= LISTFLAG;
}

int
istarget(char **argv, int i)
{
	return (endopts != 0 && i > endopts) ||
	       (argv[i][0] != '-' && (endopts == 0 || i < endopts));
}

/* The option that reads the names from a list, and its form. */
static const char FILES0[] = "--files0-from";

/* Whether a is --files0-from, alone or with its list: then namesfrom
 * takes the list. The last one counts, as with every option of a kind. */
static int
files0(const char *a)
{
	const size_t n = sizeof FILES0 - 1;

	if (strncmp(a, FILES0, n) != 0 || (a[n] != '=' && a[n] != '\0'))
		return 0;
	if (a[n] == '\0' || a[n + 1] == '\0')
		usage(a, "a list file is needed, as in --files0-from=FILE");
	namesfrom = a + n + 1;
	return 1;
}

/* One option of one letter (and -c, -w and -h with their numbers). */
static void
letter(const char *a)
{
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
		/* -j is the listing in another form: no listing with -f to
		 * give it. */
		if (flags & LISTFLAG)
			usage(a, "cannot be used with -f");
		flags |= JSONFLAG;
		break;
	case 'R':
		flags |= TREEFLAG;
		break;
	case 'F':
		if (flags & JSONFLAG)
			usage(a, "cannot be used with -j");
		redirect();
		break;
	default:
		usage(a, nullptr);
	}
}

/* What the options mean together, once all are read. */
static void
settle(char **argv, int targets)
{
	int i;

	/* The names come from the list alone. */
	if (namesfrom != nullptr && targets) {
		for (i = 1; !istarget(argv, i); i++)
			;
		usage(argv[i], "no target may be given with --files0-from");
	}
	/* -f overrides -l and -s wherever they stand; -9 still holds. */
	if (flags & LISTFLAG)
		flags &= (uint16_t) ~(LONGFLAG | SHOWFLAG);
	/* A check passes over no GIF: -t takes GIF89a files as -9 does. */
	if (flags & TESTFLAG)
		flags |= V89FLAG;
}

int
optpass(int argc, char **argv)
{
	int i, targets = 0;

	flags = 0;
	glocol = glowi = glohi = 0;
	endopts = 0;
	namesfrom = nullptr;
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
		if (files0(a))
			continue;
		if (strcmp(a, "--help") == 0) {
			screen();
			finish(0);
		}
		if (strcmp(a, "--version") == 0) {
			printf("tavro %s\n", TAVRO_PKGVERSION);
			finish(0);
		}
		letter(a);
	}
	settle(argv, targets);
	return targets || namesfrom != nullptr;
}
