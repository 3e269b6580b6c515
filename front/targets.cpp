// SPDX-License-Identifier: ISC
/* targets.cpp: the targets, each expanded into its list of files or under
 * -r walked as a tree, and every file of the lists opened, reported and
 * closed in the turn of a queue (depend.h), which tells the look-ahead of
 * the files to come. */
#include "extern.h"

#include "depend.h"
#include "dos.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Files handed to gols and bad target lines so far: a target that gave
 * neither listed nothing. */
static long reported;
static long badtargets;

static void
separator()
{
	Fact f = {};

	f.said = SAID_SEPARATOR;
	tell(&f);
}

/* The header needs its bytes and nothing more, so that a file is never
 * read past them without -l or -t; the walk reads the whole file. The host
 * layer, which knows no GIF, sizes the stream's buffer for either. */
static_assert(dos::HEADBUF == (size_t)GIF_HEADSIZE);

/* What a file is opened for: the walk under -l and -t, else the header. */
static dos::rduse
use()
{
	return (flags & (LONGFLAG | TESTFLAG)) ? dos::RDWALK : dos::RDHEAD;
}

/* What a step of a queue notes of its target, in its tag. */
constexpr int TAG_NAMED = 1; /* its list is the one file it names */
constexpr int TAG_LIT = 2;   /* it is a name of a list, as it stands */
constexpr int TAG_RF = 4;    /* a bad target whose directory could not be
                                read */

/* A file of a list, opened for use in the directory in it was read in
 * (null: the one the latest search left open); named set where it is the
 * file its target names. */
static void
golsin(const char *path, dos::rduse use, const dos::dirh *in, int named)
{
	FILE *fp;

	reported++;
	progfile(path);
	fp = dos::fopenrd(path, use, in);
	if (fp == nullptr) {
		/* errno tells why (see dos.h): a file that is no longer there
		 * leaves the status as it was. */
		if (errno == ENOENT)
			vanished(path, named);
		else
			unopened(path, "ERROR OPENING FILE");
		return;
	}
	listfile(fp, path, named);
	progdone(fp);
	fclose(fp);
}

void
gols(const char *path)
{
	golsin(path, use(), nullptr, 0);
}

/* Lists the files of step 0 of the queue, each opened as the queue named
 * it ahead: for its use, in the directory the step was read in, even once
 * the next ones are read ahead. */
static void
liststep(queue *q, const qstep *s)
{
	const char *path;

	while ((path = queuefile(q)) != nullptr) {
		golsin(path, q->use, s->in, (s->tag & TAG_NAMED) != 0);
		if (flags & LONGFLAG)
			separator();
	}
}

/* Lists one list, the step's tag its target's. */
static void
listone(char **list, int tag)
{
	queue q;
	qstep *s;
	const qstep one = {list, nullptr, nullptr, tag};

	progstart();
	queueopen(&q, use(), nullptr);
	queueput(&q, &one);
	while (queuenext(&q, &s) == QUEUE_STEP) {
		liststep(&q, s);
		queuedrop(&q);
	}
	dos::aheadend();
}

void
listall(char **list)
{
	listone(list, 0);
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
 * name as it stands (lit) is its file's path but for the case. */
static int
named(const char *target, char *const *list, int lit)
{
	if (!lit)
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

/* The list of a target, or with lit set of a name as it stands; null as
 * scand's, *rf telling why. */
static char **
expand(const char *target, int lit, int *rf)
{
	return lit ? scanlit(target, rf) : scand(target, rf);
}

/* The target's one list, expanded without a walk. */
static void
listflat(const char *target, int lit)
{
	char **list;
	int rf;

	if ((list = expand(target, lit, &rf)) == nullptr) {
		/* What the search left open goes, as at the end of a list. */
		dos::aheadend();
		badtarget(target, rf);
		return;
	}
	listone(list, named(target, list, lit) ? TAG_NAMED : 0);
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

/* listtree, with lit set for a name as it stands. */
static void
walktree(const char *target, int current, int lit)
{
	tree t;
	queue q;
	qstep *s;
	int r;

	r = lit ? treeopenlit(target, &t) : treeopen(target, &t);
	if (r == TREE_PLAIN && !current) {
		listflat(target, lit);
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
	queueopen(&q, use(), &t);
	while ((r = queuenext(&q, &s)) == QUEUE_STEP) {
		if (s->list == nullptr)
			badtarget(s->name, 1);
		else
			liststep(&q, s);
		queuedrop(&q);
	}
	dos::aheadend();
	/* A walk cut short by memory is a tree not read whole. */
	if (r == QUEUE_NOMEM || (t.files == 0 && t.baddirs == 0)) {
		if (current && r != QUEUE_NOMEM)
			nocurdir();
		badtarget(target, r == QUEUE_NOMEM);
	}
	treeclose(&t);
}

void
listtree(const char *target, int current)
{
	walktree(target, current, 0);
}

/* listtarget, with lit set for a name as it stands. */
static void
listin(const char *target, int lit)
{
	long files = reported, bad = badtargets;

	progstart();
	if (flags & TREEFLAG)
		walktree(target, 0, lit);
	else
		listflat(target, lit);
	emptytarget(target, lit, files, bad);
}

void
listtarget(const char *target)
{
	listin(target, 0);
}

/* The targets named one by one, each expanded ahead of its listing only
 * while the look-ahead takes the names of the files before it; while it
 * rests, each target is listed as soon as it is expanded. */
static queue targets;

/* Lists the first target of the queue and drops it. */
static void
listhead()
{
	qstep *s;
	long files = reported, bad = badtargets;

	if (queuenext(&targets, &s) != QUEUE_STEP)
		return;
	if (s->list == nullptr)
		badtarget(s->name, (s->tag & TAG_RF) != 0);
	else
		liststep(&targets, s);
	emptytarget(s->name, (s->tag & TAG_LIT) != 0, files, bad);
	queuedrop(&targets);
}

void
flushtargets()
{
	while (targets.n > 0)
		listhead();
}

void
queuetarget(const char *target, int lit)
{
	qstep s = {};
	size_t n = strlen(target);
	int rf = 0;

	/* A tree has a queue of its own. */
	if (flags & TREEFLAG) {
		listin(target, lit);
		return;
	}
	if (targets.n == QUEUESTEPS)
		listhead();
	if ((s.name = (char *)malloc(n + 1)) == nullptr) {
		/* Listed at once, as without the queue. */
		flushtargets();
		listin(target, lit);
		return;
	}
	memcpy(s.name, target, n + 1);
	s.list = expand(target, lit, &rf);
	if (s.list != nullptr && named(target, s.list, lit))
		s.tag |= TAG_NAMED;
	if (lit)
		s.tag |= TAG_LIT;
	if (rf)
		s.tag |= TAG_RF;
	if (targets.n == 0)
		queueopen(&targets, use(), nullptr);
	queueput(&targets, &s);
	/* The next target is expanded only once every file before it is
	 * named ahead. */
	while (targets.n > 0 && queuehint(&targets) == QUEUE_RESTS)
		listhead();
}
