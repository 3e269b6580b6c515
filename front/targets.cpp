// SPDX-License-Identifier: ISC
/* targets.cpp: the targets, each expanded into its list of files or under
 * -r walked as a tree, and every file of the lists opened, reported and
 * closed, the look-ahead told of the files to come. */
#include "extern.h"

#include "depend.h"
#include "dos.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Set while the file being reported is the one its target names. */
static int namedfile;

/* Files handed to gols and bad target lines so far: a target that gave
 * neither listed nothing. */
static long reported;
static long badtargets;
/* Set while the target is a name of a list, taken as it stands. */
static int literal;

static void
separator()
{
	Fact f = {};

	f.said = SAID_SEPARATOR;
	tell(&f);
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

/* A file of a list, opened in the directory in it was read in (null:
 * the one the latest search left open). */
static void
golsin(const char *path, const dos::dirh *in)
{
	FILE *fp;

	reported++;
	progfile(path);
	fp = dos::fopenrd(path, use(), in);
	if (fp == nullptr) {
		/* errno tells why (see dos.h): a file that is no longer there
		 * leaves the status as it was. */
		if (errno == ENOENT)
			vanished(path, namedfile);
		else
			unopened(path, "ERROR OPENING FILE");
		return;
	}
	listfile(fp, path, namedfile);
	progdone(fp);
	fclose(fp);
}

void
gols(const char *path)
{
	golsin(path, nullptr);
}

void
listall(char **list)
{
	size_t k, next = 1;

	progstart();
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

/* Whether the list is the one path of a file that the target names by its
 * name: the target itself, blanks in front skipped, up to the case of the
 * name, and no star in its last component. A directory's paths are longer
 * than the directory's name, so a directory of one file is none. */
static int
isnamed(const char *target, char *const *list)
{
	const char *t = target, *last = target, *s;
	size_t k;

	for (s = target; *s != '\0'; s++)
		if (*s == '/' || *s == '\\')
			last = s + 1;
	if (list[0] == nullptr || list[1] != nullptr ||
	    strchr(last, '*') != nullptr)
		return 0;
	while (*t == ' ')
		t++;
	for (k = 0; t[k] != '\0' && dos::upper(t[k]) == dos::upper(list[0][k]);
	     k++)
		;
	return t[k] == '\0' && list[0][k] == '\0';
}

/* Whether the list is the one path of a file that the target names: a
 * name as it stands is its file's path but for the case. */
static int
named(const char *target, char *const *list)
{
	if (!literal)
		return isnamed(target, list);
	return list[0] != nullptr && list[1] == nullptr &&
	       strlen(list[0]) == strlen(target);
}

/* A target that cannot be expanded, or a directory of a tree that could
 * not be read (rf set): its line. A directory that could not be read is a
 * bad target, as one that cannot be opened is, but the run must tell it by
 * its status. Under -t a target must name something. */
static void
badtarget(const char *target, int rf)
{
	Fact f = {};

	badtargets++;
	readfail |= rf;
	unreadable += rf;
	if (flags & TESTFLAG)
		damaged = 1;
	f.said = SAID_BADTARGET;
	f.path = target;
	f.flag = rf;
	tell(&f);
	if (flags & LONGFLAG)
		separator();
}

/* The target's one list, expanded without a walk. */
static void
listflat(const char *target)
{
	char **list;
	int rf;

	list = literal ? scanlit(target, &rf) : scand(target, &rf);
	if (list == nullptr) {
		/* What the search left open goes, as at the end of a list. */
		dos::aheadend();
		badtarget(target, rf);
		return;
	}
	namedfile = named(target, list);
	listall(list);
	namedfile = 0;
}

/* Under -t a target without a star names what it spells: one that gave
 * no file and no bad target since the tallies stood at files and bad
 * ('?' is a character of a name to the match, and a name of a list holds
 * no wildcard at all) names nothing, as a missing name does. */
static void
emptytarget(const char *target, int lit, long files, long bad)
{
	if ((flags & TESTFLAG) && reported == files && badtargets == bad &&
	    (lit || strchr(target, '*') == nullptr))
		badtarget(target, 0);
}

void
listtarget(const char *target)
{
	long files = reported, bad = badtargets;

	progstart();
	if (flags & TREEFLAG)
		listtree(target, 0);
	else
		listflat(target);
	emptytarget(target, literal, files, bad);
}

/* One step of a tree walk, read and not yet listed: a directory's list,
 * or the path of a directory that could not be read. */
struct Step {
	char **list;   /* owned; null for a directory not read */
	char *bad;     /* owned; null for a list */
	dos::dirh *in; /* the directory the list was read in, where its
	                  files open; held, null where the host holds none */
};

/* Steps read ahead, at most, while the look-ahead takes hints. */
constexpr size_t STEPSAHEAD = 64;

/* A tree walk as it is listed. The steps are read ahead of their listing
 * only while the look-ahead takes the names of their files, so that on a
 * cold disk it works across the tree as within a directory; while it
 * rests, one step at most waits. */
struct Walk {
	tree t;
	Step *q;        /* steps read, q[head] to q[n - 1] not yet listed;
	                   owned */
	size_t head, n; /* the step being listed, and the end */
	size_t cap;     /* room in q */
	size_t hs, hk;  /* the next file to name ahead: list hk of step hs */
	int ended;      /* the walk has given its last step */
	int nomem;      /* it ended because memory ran out */
};

/* Reads the next step of the walk behind the others: whether there is
 * one. */
static int
readstep(Walk *w)
{
	Step *q;
	char **list;
	char *bad;
	dos::dirh *in;
	size_t c;
	int r;

	if (w->ended || w->n - w->head >= STEPSAHEAD)
		return 0;
	if (w->n == w->cap && w->head > 0) {
		memmove(w->q, w->q + w->head, (w->n - w->head) * sizeof *q);
		w->n -= w->head;
		w->hs -= w->head < w->hs ? w->head : w->hs;
		w->head = 0;
	}
	if (w->n == w->cap) {
		c = w->cap < 8 ? 8 : 2 * w->cap;
		if ((q = (Step *)realloc(w->q, c * sizeof *q)) == nullptr) {
			w->ended = w->nomem = 1;
			return 0;
		}
		w->q = q;
		w->cap = c;
	}
	r = treenext(&w->t, &list, &bad, &in);
	if (r != TREE_LIST && r != TREE_BADDIR) {
		w->ended = 1;
		w->nomem = r == TREE_NOMEM;
		return 0;
	}
	w->q[w->n++] = {list, bad, in};
	return 1;
}

/* Names to the look-ahead the files after file k of the step being
 * listed, across the steps behind it, as far as it takes them. */
static void
hintahead(Walk *w, size_t k)
{
	const Step *st;

	if (w->hs < w->head || (w->hs == w->head && w->hk <= k)) {
		w->hs = w->head;
		w->hk = k + 1;
	}
	for (;;) {
		if (w->hs == w->n && !readstep(w))
			return;
		st = &w->q[w->hs];
		if (st->list == nullptr || st->list[w->hk] == nullptr) {
			w->hs++;
			w->hk = 0;
			continue;
		}
		if (!dos::willread(st->list[w->hk], use(), st->in))
			return;
		w->hk++;
	}
}

void
listtree(const char *target, int current)
{
	Walk w = {};
	Step *st;
	size_t k;
	int r;

	r = literal ? treeopenlit(target, &w.t) : treeopen(target, &w.t);
	if (r == TREE_PLAIN && !current) {
		listflat(target);
		return;
	}
	if (r != 0) {
		/* The current directory is no tree only where it cannot be
		 * opened, and memory may run out: no list either way. */
		dos::aheadend();
		if (current)
			nocurdir();
		badtarget(target, 0);
		return;
	}
	while (w.head < w.n || readstep(&w)) {
		st = &w.q[w.head];
		if (st->bad != nullptr) {
			badtarget(st->bad, 1);
			free(st->bad);
		} else {
			/* Each file opens in the directory read, even once
			 * the walk has read the next ones ahead. */
			for (k = 0; w.q[w.head].list[k] != nullptr; k++) {
				hintahead(&w, k);
				golsin(w.q[w.head].list[k], w.q[w.head].in);
				if (flags & LONGFLAG)
					separator();
			}
			freelist(w.q[w.head].list);
			dos::dirclose(w.q[w.head].in);
		}
		w.head++;
	}
	dos::aheadend();
	/* A walk cut short by memory is a tree not read whole. */
	if (w.nomem || (w.t.files == 0 && w.t.baddirs == 0)) {
		if (current && !w.nomem)
			nocurdir();
		badtarget(target, w.nomem);
	}
	treeclose(&w.t);
	free(w.q);
}

/* Targets expanded ahead of their listing, at most. */
constexpr size_t TARGETSAHEAD = 64;

/* One target expanded and not yet listed. */
struct Expanded {
	char *target; /* owned */
	char **list;  /* owned; null for a bad target */
	int rf;       /* a bad target's directory could not be read */
	int named;    /* the list is the one file the target names */
	int lit;      /* the target is a name of a list, as it stands */
};

/* The targets, expanded ahead of their listing only while the look-ahead
 * takes the names of their files, so that on a cold disk it works across
 * targets named one by one as within a directory; while it rests, each
 * target is listed as soon as it is expanded. */
static struct {
	Expanded q[TARGETSAHEAD]; /* a ring: entry k is q[(head + k) %
	                             TARGETSAHEAD], for k below n */
	size_t head, n;
	size_t hs, hk; /* the next file to name ahead: file hk of entry hs */
} ahead;

static Expanded *
entry(size_t k)
{
	return &ahead.q[(ahead.head + k) % TARGETSAHEAD];
}

/* Names to the look-ahead the files of the entries, from file from of
 * the first on, as far as it takes them: whether it took them all. */
static int
hintqueue(size_t from)
{
	const Expanded *e;

	if (ahead.hs == 0 && ahead.hk < from)
		ahead.hk = from;
	for (; ahead.hs < ahead.n; ahead.hs++, ahead.hk = 0) {
		e = entry(ahead.hs);
		for (; e->list != nullptr && e->list[ahead.hk] != nullptr;
		     ahead.hk++)
			if (!dos::willread(e->list[ahead.hk], use()))
				return 0;
	}
	return 1;
}

/* Lists the first entry and drops it. */
static void
listhead()
{
	Expanded *e = entry(0);
	long files = reported, bad = badtargets;
	size_t k;

	if (e->list == nullptr) {
		badtarget(e->target, e->rf);
	} else {
		namedfile = e->named;
		for (k = 0; e->list[k] != nullptr; k++) {
			hintqueue(k + 1);
			gols(e->list[k]);
			if (flags & LONGFLAG)
				separator();
		}
		namedfile = 0;
		freelist(e->list);
	}
	emptytarget(e->target, e->lit, files, bad);
	free(e->target);
	ahead.head = (ahead.head + 1) % TARGETSAHEAD;
	ahead.n--;
	if (ahead.hs > 0)
		ahead.hs--;
	else
		ahead.hk = 0;
}

void
flushtargets()
{
	while (ahead.n > 0)
		listhead();
}

void
queuetarget(const char *target, int lit)
{
	Expanded *e;
	size_t n = strlen(target);
	int rf = 0;

	/* A tree has a look-ahead of its own. */
	if (flags & TREEFLAG) {
		literal = lit;
		listtarget(target);
		literal = 0;
		return;
	}
	if (ahead.n == TARGETSAHEAD)
		listhead();
	e = entry(ahead.n);
	if ((e->target = (char *)malloc(n + 1)) == nullptr) {
		/* Listed at once, as without the queue. */
		flushtargets();
		literal = lit;
		listtarget(target);
		literal = 0;
		return;
	}
	memcpy(e->target, target, n + 1);
	literal = lit;
	e->list = lit ? scanlit(target, &rf) : scand(target, &rf);
	e->named = e->list != nullptr && named(target, e->list);
	literal = 0;
	e->rf = rf;
	e->lit = lit;
	ahead.n++;
	/* The next target is expanded only once every file before it is
	 * named ahead; the first file of the first is opened at its turn, as
	 * in a list of its own. */
	while (ahead.n > 0 && !hintqueue(1))
		listhead();
}
