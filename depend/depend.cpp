// SPDX-License-Identifier: ISC
/* depend.cpp: target expansion and the device and disk queries. */
#include "depend.h"

#include "dos.h"

#include <cstdlib>
#include <cstring>

/* A new string holding first, then sep unless it is '\0', then second, or
 * null. */
static char *
join(const char *first, char sep, const char *second)
{
	size_t n1 = strlen(first), n2 = strlen(second), k = sep != '\0';
	char *s;

	if ((s = (char *)calloc(n1 + k + n2 + 1, 1)) == nullptr)
		return nullptr;
	memcpy(s, first, n1);
	if (k)
		s[n1] = sep;
	memcpy(s + n1 + k, second, n2);
	s[n1 + k + n2] = '\0';
	return s;
}

/* A new string holding first followed by second, or null. */
static char *
dupcat(const char *first, const char *second)
{
	return join(first, '\0', second);
}

/* A new string holding first, the separator this host writes between a
 * directory and a name, and second, or null. */
static char *
sepcat(const char *first, const char *second)
{
	return join(first, dos::SEPARATOR, second);
}

static int
same(char a, char b)
{
	return dos::upper(a) == dos::upper(b);
}

/* TAVRO's own wildcard match. '?' is an ordinary character, and a star
 * never backs up: it stops at the first occurrence of the character behind
 * it, taking only the leading repeats of that character that the pattern's
 * own run does not need. 1 for a match, else 0. */
static int16_t
wcmatch(const char *pat, const char *name)
{
	size_t i = 0, j = 0;
	long n;
	char c;

	for (;;) {
		if (same(pat[i], name[j])) {
			if (pat[i] == '\0')
				return 1;
			i++;
			j++;
			continue;
		}
		if (pat[i] != '*')
			return 0;
		c = pat[++i];
		while (name[j] != '\0' && !same(name[j], c))
			j++;
		if (c == '\0')
			return 1;
		for (n = 1; name[j] != '\0' && same(name[j + 1], c); n++)
			j++;
		for (; same(pat[i + 1], pat[i]); n--)
			i++;
		if (n < 1)
			return 0;
	}
}

void
freelist(char **list)
{
	size_t k;

	if (list == nullptr)
		return;
	for (k = 0; list[k] != nullptr; k++)
		free(list[k]);
	free(list);
}

/* The search name and name pattern that take every name. */
static const char ALLNAMES[] = "*.*";

/* The four parts of a split path, in one block that drive owns. */
struct parts {
	char *drive; /* the block: drive, directory, name, extension */
	char *dir, *name, *ext;
	int wild; /* '*' or '?' in the name or the extension */
};

/* The strings of one search. The name pattern is either the target's own,
 * joined, or the constant that takes every name; only the joined one is
 * owned. */
struct search {
	char *prefix;        /* put before every name listed; owned */
	char *joined;        /* the target's name and extension; owned */
	const char *pattern; /* names accepted: joined or ALLNAMES */
	char *spath;         /* what the search reads; owned */
	int plain;           /* spath names one entry, without wildcards */
};

static void
freesearch(search *s)
{
	free(s->prefix);
	free(s->joined);
	free(s->spath);
}

/* Starts a host search on target, the separator and tail: 1 when it finds
 * an ordinary file, 0 when not, -1 when memory ran out, dos::READFAIL when
 * the directory could not be read. The path searched goes to *path, null
 * there when memory ran out. */
static int
probe(const char *target, const char *tail, char **path)
{
	dos::ffblk ff;
	int r;

	if ((*path = sepcat(target, tail)) == nullptr)
		return -1;
	if ((r = dos::findfirst(*path, &ff, 0)) == dos::READFAIL)
		return r;
	return r == 0;
}

/* Splits path into p. 0, or -1 when memory ran out. */
static int
splitpath(const char *path, parts *p)
{
	size_t n = strlen(path) + 1;

	if (n > SIZE_MAX / 4 || (p->drive = (char *)malloc(4 * n)) == nullptr)
		return -1;
	p->dir = p->drive + n;
	p->name = p->dir + n;
	p->ext = p->name + n;
	p->wild = dos::fnsplit(path, p->drive, p->dir, p->name, p->ext) &
	          dos::WILDCARDS;
	return 0;
}

/* The directory prefix: drive and directory, with the host's separator
 * behind a prefix of two or more characters that does not end in one or
 * in a colon. Null when memory ran out. */
static char *
dirprefix(const parts *p)
{
	char *s, *t;
	size_t n;

	if ((s = dupcat(p->drive, p->dir)) == nullptr)
		return nullptr;
	n = strlen(s);
	if (n < 2 || strchr("\\/:", s[n - 1]) != nullptr)
		return s;
	t = sepcat(s, "");
	free(s);
	return t;
}

/* Works out the search of what src names into s, which starts empty: the
 * directory's every name when its last component holds wildcards, else
 * the plain name that last component is. 0, or -1 when memory ran out, s
 * then holding what was made so far. */
static int
setsearch(const char *src, search *s)
{
	parts p;
	int r = -1;

	if (splitpath(src, &p) != 0)
		return -1;
	if ((s->prefix = dirprefix(&p)) != nullptr &&
	    (s->joined = dupcat(p.name, p.ext)) != nullptr) {
		s->pattern = s->joined;
		s->plain = !p.wild;
		s->spath = dupcat(s->prefix, p.wild ? ALLNAMES : s->joined);
		r = s->spath != nullptr ? 0 : -1;
	}
	free(p.drive);
	return r;
}

/* The search of what a target names that is no drive and no plain name
 * found as such, into s, which holds the search of the target as typed:
 * a directory that holds an ordinary file lists its names; else the
 * target's own search stands, a plain name's being one that found nothing.
 * What the target is, is decided by this one probe: a file that comes into
 * a directory of that name later changes nothing. 0 when s holds a search
 * to make, -1 when there is none or memory ran out, dos::READFAIL when the
 * directory could not be read. */
static int
dirsearch(const char *target, search *s)
{
	char *src;
	int r;

	if ((r = probe(target, ALLNAMES, &src)) == 1) {
		freesearch(s);
		*s = {};
		r = setsearch(src, s);
	} else if (r == 0 && s->plain) {
		r = -1;
	}
	free(src);
	return r;
}

/* Whether the name does not begin with '.' and the pattern accepts it.
 * "*.*", the pattern of every directory listed, takes a name exactly when
 * it holds a '.' (the star stops at the first one, and the last star takes
 * the rest), which is answered without the match. */
static int
accepted(const dos::ffblk *ff, const char *pattern)
{
	if (ff->ff_name[0] == '.')
		return 0;
	if (strcmp(pattern, ALLNAMES) == 0)
		return strchr(ff->ff_name, '.') != nullptr;
	return wcmatch(pattern, ff->ff_name);
}

/* Makes room in *list, which holds count names and its null, for one
 * more, doubling the array when it is full. 0, or -1 when memory ran out,
 * the list then as it was. */
static int
grow(char ***list, size_t count, size_t *room)
{
	size_t n = *room == 0 ? 16 : 2 * *room;
	char **bigger;

	if (count + 1 < *room)
		return 0;
	if (n > SIZE_MAX / sizeof **list ||
	    (bigger = (char **)realloc(*list, n * sizeof **list)) == nullptr)
		return -1;
	*list = bigger;
	*room = n;
	return 0;
}

/* The list of the search that ff started with the result *r: the names
 * that pattern accepts behind prefix, as listpass makes it. */
static char **
collect(dos::ffblk *ff, int *r, const char *prefix, const char *pattern)
{
	char **list = nullptr;
	size_t count = 0, room = 0;

	if (*r != 0)
		return nullptr;
	if (grow(&list, 0, &room) != 0)
		goto fail;
	list[0] = nullptr;
	do {
		if (!accepted(ff, pattern))
			continue;
		if (grow(&list, count, &room) != 0 ||
		    (list[count] = dupcat(prefix, ff->ff_name)) == nullptr)
			goto fail;
		list[++count] = nullptr;
	} while ((*r = dos::findnext(ff)) == 0);
	if (*r == dos::READFAIL)
		goto fail;
	*r = 0;
	return list;
fail:
	if (*r != dos::READFAIL)
		*r = -1;
	freelist(list);
	return nullptr;
}

/* The one pass: a new list of the names the search accepts, each behind
 * the prefix, in the order the directory gives them. The directory is
 * read once, so a file that stays in it while it is read is listed
 * whatever else comes or goes. Null when the search finds nothing (*r
 * -1), reading the directory failed (*r dos::READFAIL) or memory ran out
 * (*r -1). */
static char **
listpass(const search *s, int *r)
{
	dos::ffblk ff;

	*r = dos::findfirst(s->spath, &ff, 0);
	return collect(&ff, r, s->prefix, s->pattern);
}

/* The list of one search that found the entry name: a new list of the
 * first n bytes of prefix followed by name, or with keep clear an empty
 * one. Null when memory ran out. */
static char **
onelist(const char *prefix, size_t n, const char *name, int keep)
{
	char **list;
	size_t m = strlen(name);

	if ((list = (char **)calloc(2, sizeof *list)) == nullptr || !keep)
		return list;
	if ((list[0] = (char *)malloc(n + m + 1)) == nullptr) {
		free(list);
		return nullptr;
	}
	memcpy(list[0], prefix, n);
	memcpy(list[0] + n, name, m + 1);
	return list;
}

/* A plain name's search, which finds the one entry of that name or
 * nothing: the one search both counts and fills the list. A new list,
 * empty when the entry is not accepted; null when memory ran out (*r 0)
 * or when the search found nothing (*r -1) or could not read the
 * directory (*r dos::READFAIL). */
static char **
plainpass(const search *s, int *r)
{
	dos::ffblk ff;

	if ((*r = dos::findfirst(s->spath, &ff, 0)) != 0)
		return nullptr;
	return onelist(s->prefix, strlen(s->prefix), ff.ff_name,
	               accepted(&ff, s->pattern));
}

/* The one ordinary file that name names as it stands (findlit): a new
 * list of its path, the name's directory part as typed followed by the
 * name as the directory holds it. Null when nothing is found (*r -1),
 * the directory could not be read (*r dos::READFAIL) or memory ran out
 * (*r 0). */
static char **
onefile(const char *name, int *r)
{
	dos::ffblk ff;
	size_t k = strlen(name);

	if ((*r = dos::findlit(name, &ff)) != 0)
		return nullptr;
	while (k > 0 && name[k - 1] != '/' && name[k - 1] != '\\')
		k--;
	if (k == 0 && dos::upper(name[0]) >= 'A' &&
	    dos::upper(name[0]) <= 'Z' && name[1] == ':')
		k = 2;
	return onelist(name, k, ff.ff_name, ff.ff_name[0] != '.');
}

/* A plain name is looked for first, and found costs its one search: no
 * probe, no directory read; one without wildcards or blanks in front, and
 * that is no drive alone, is searched as it stands, with nothing split.
 * Only what it does not find is probed as a directory. A search with
 * wildcards reads its directory once, the list growing as names come.
 * Counts are size_t, so a directory of any size lists whole. A directory that
 * cannot be read to its end lists nothing: a list is never a part of what the
 * target names. */
char **
scand(const char *target, int *readfail)
{
	search s = {};
	char **list = nullptr, *src;
	size_t n = strlen(target);
	int r = -1, typed = 0;

	/* An empty target names nothing: joined with a separator it would
	 * read as the root. */
	if (n == 0)
		goto done;
	if (target[0] != ' ' && target[n - 1] != ':' &&
	    strpbrk(target, "*?") == nullptr) {
		typed = 1;
		if ((list = onefile(target, &r)) != nullptr || r != -1)
			goto done;
	}
	if (n > 0 && target[n - 1] == ':') {
		if ((src = dupcat(target, ALLNAMES)) == nullptr)
			goto done;
		r = setsearch(src, &s);
		free(src);
	} else if ((r = setsearch(target, &s)) == 0) {
		if (s.plain && !typed &&
		    ((list = plainpass(&s, &r)) != nullptr || r != -1))
			goto done;
		r = dirsearch(target, &s);
	}
	if (r == 0)
		list = listpass(&s, &r);
done:
	freesearch(&s);
	if (readfail != nullptr)
		*readfail = list == nullptr && r == dos::READFAIL;
	return list;
}

/* The prefix of the paths listed of a directory named as it stands: the
 * name and the host's separator, or the name alone for a drive. Null when
 * memory ran out. */
static char *
litprefix(const char *dir)
{
	size_t n = strlen(dir);

	return n > 0 && dir[n - 1] == ':' ? dupcat(dir, "") : sepcat(dir, "");
}

/* A name as it stands: first the one file of that name, found by its
 * path, then the directory of that name, listed as a directory target
 * is. */
char **
scanlit(const char *name, int *readfail)
{
	dos::ffblk ff;
	char **list = nullptr, *prefix = nullptr;
	size_t k = strlen(name);
	int r = -1;

	if (k == 0)
		goto done;
	if ((list = onefile(name, &r)) != nullptr || r != -1 ||
	    (prefix = litprefix(name)) == nullptr)
		goto done;
	r = dos::findin(prefix, &ff, 0, nullptr);
	if (r == dos::NODIR)
		r = -1;
	list = collect(&ff, &r, prefix, ALLNAMES);
done:
	free(prefix);
	if (readfail != nullptr)
		*readfail = list == nullptr && r == dos::READFAIL;
	return list;
}

/* One directory of a tree walk, from the top to the one being walked. */
struct treedir {
	char *prefix;       /* put before the names it holds; owned */
	char *shown;        /* its path in a message; owned, null once handed
	                       on */
	char *name;         /* its name in the directory above; owned, null
	                       for the top */
	dos::dirid was;     /* its identity as the directory above read it */
	char **subs;        /* its subdirectories' names, null-ended, in
	                       directory order; owned, each name handed on to
	                       the directory walked */
	dos::dirid *subids; /* their identities, as read; owned */
	size_t next;        /* the next of subs to walk */
	dos::dirid id;      /* its identity, all zero where unknown */
	dos::dirh *dir;     /* held while subdirectories are still to be
	                       opened in it; null when none */
	int read;           /* whether it was read */
};

/* Makes room for one more pointer and the null behind it in *arr, which
 * holds n and has room for *cap. 0, or -1 when memory ran out. */
static int
room(char ***arr, size_t *cap, size_t n)
{
	char **a;
	size_t c;

	if (n + 2 <= *cap)
		return 0;
	c = *cap < 16 ? 16 : *cap;
	while (c < n + 2) {
		if (c > SIZE_MAX / 2 / sizeof *a)
			return -1;
		c *= 2;
	}
	if ((a = (char **)realloc(*arr, c * sizeof *a)) == nullptr)
		return -1;
	*arr = a;
	*cap = c;
	return 0;
}

/* Appends s, which the array then owns, to the null-ended *arr of n
 * entries; on failure s is freed. 0, or -1 when memory ran out. */
static int
append(char ***arr, size_t *cap, size_t *n, char *s)
{
	if (s == nullptr || room(arr, cap, *n) != 0) {
		free(s);
		return -1;
	}
	(*arr)[(*n)++] = s;
	(*arr)[*n] = nullptr;
	return 0;
}

/* Whether the directory d, read last, is one of the directories above it
 * in the walk. */
static int
ancestor(const tree *t, const treedir *d)
{
	size_t k;

	if (d->id.dev == 0 && d->id.ino == 0)
		return 0;
	for (k = 0; k + 1 < t->depth; k++)
		if (t->dirs[k].id.dev == d->id.dev &&
		    t->dirs[k].id.ino == d->id.ino)
			return 1;
	return 0;
}

/* Keeps id as entry k of *ids, which grows to cap entries, the room of
 * the names beside it. 0, or -1 when memory ran out. */
static int
keepid(dos::dirid **ids, size_t *room, size_t cap, size_t k, dos::dirid id)
{
	dos::dirid *a;

	if (*room < cap) {
		if (cap > SIZE_MAX / sizeof *a ||
		    (a = (dos::dirid *)realloc(*ids, cap * sizeof *a)) ==
		        nullptr)
			return -1;
		*ids = a;
		*room = cap;
	}
	(*ids)[k] = id;
	return 0;
}

/* Opens the directory d for its search into ff: the top by its path,
 * every other in the directory above it, which is let go once its last
 * subdirectory is opened. */
static int
opendirof(tree *t, treedir *d, dos::ffblk *ff)
{
	treedir *up;
	int r;

	if (t->depth == 1)
		return dos::findin(d->prefix, ff, dos::FA_DIREC, &d->id);
	up = &t->dirs[t->depth - 2];
	r = dos::findsub(up->dir, d->name, &d->was, d->prefix, ff,
	                 dos::FA_DIREC, &d->id);
	if (up->subs[up->next] == nullptr) {
		dos::dirclose(up->dir);
		up->dir = nullptr;
	}
	return r;
}

/* Results of readdirof. */
constexpr int DIR_READ = 0;    /* read to its end */
constexpr int DIR_NOTOPEN = 1; /* it could not be opened, or is gone */
constexpr int DIR_SHORT = 2;   /* its reading failed */
constexpr int DIR_NOMEM = 3;   /* memory ran out */

/* What a search of the host that failed (dos::NODIR, dos::READFAIL) tells
 * of the directory. */
static int
dirfailed(int r)
{
	return r == dos::NODIR ? DIR_NOTOPEN : DIR_SHORT;
}

/* Reads the directory d once: its files that the pattern accepts into
 * *list, a new path list, with *in a hold on the directory for them (null
 * for none), and the names of its subdirectories into d->subs: DIR_READ
 * (*list may be empty), DIR_NOTOPEN, DIR_SHORT or DIR_NOMEM; nothing is
 * kept but on DIR_READ. A directory that is its own ancestor holds
 * nothing. */
static int
readdirof(tree *t, treedir *d, char ***list, dos::dirh **in)
{
	dos::ffblk ff;
	dos::dirh *dh;
	dos::dirid *ids = nullptr;
	char **files = nullptr, **subs = nullptr;
	size_t nf = 0, ns = 0, cf = 0, cs = 0, ci = 0;
	int r, full = 0;

	*list = nullptr;
	*in = nullptr;
	r = opendirof(t, d, &ff);
	if (r == dos::NODIR || r == dos::READFAIL)
		return dirfailed(r);
	if (ancestor(t, d))
		r = -1;
	if (room(&files, &cf, 0) != 0)
		return DIR_NOMEM;
	files[0] = nullptr;
	for (; r == 0 && !full; r = dos::findnext(&ff)) {
		if (ff.ff_name[0] == '.')
			continue;
		if (ff.ff_attrib & dos::FA_DIREC) {
			full = append(&subs, &cs, &ns,
			              dupcat(ff.ff_name, "")) != 0 ||
			       keepid(&ids, &ci, cs, ns - 1, ff.ff_id) != 0;
			continue;
		}
		t->files++;
		if (accepted(&ff, t->pattern))
			full = append(&files, &cf, &nf,
			              dupcat(d->prefix, ff.ff_name));
	}
	if (full || r != -1) {
		freelist(files);
		freelist(subs);
		free(ids);
		return full ? DIR_NOMEM : dirfailed(r);
	}
	/* The directory as read: held for its files and for its
	 * subdirectories, as far as it has them. */
	dh = dos::dirtake(&ff);
	if (files[0] != nullptr)
		*in = dos::dirhold(dh);
	if (subs != nullptr)
		d->dir = dos::dirhold(dh);
	dos::dirclose(dh);
	*list = files;
	d->subs = subs;
	d->subids = ids;
	return DIR_READ;
}

/* Puts the directory of prefix, shown as shown, below the others, with
 * its name and identity in the directory above (null and zero for the
 * top); the strings are the walk's from then on, also on failure. 0, or
 * -1. */
static int
push(tree *t, char *prefix, char *shown, char *name, dos::dirid was)
{
	treedir *a;
	size_t c;

	if (prefix == nullptr || shown == nullptr)
		goto fail;
	if (t->depth == t->cap) {
		c = t->cap < 8 ? 8 : 2 * t->cap;
		if (c > SIZE_MAX / sizeof *a ||
		    (a = (treedir *)realloc(t->dirs, c * sizeof *a)) == nullptr)
			goto fail;
		t->dirs = a;
		t->cap = c;
	}
	t->dirs[t->depth++] = {prefix,  shown, name,   was,     nullptr,
	                       nullptr, 0,     {0, 0}, nullptr, 0};
	return 0;
fail:
	free(prefix);
	free(shown);
	free(name);
	return -1;
}

static void
pop(tree *t)
{
	treedir *d = &t->dirs[--t->depth];

	free(d->prefix);
	free(d->shown);
	free(d->name);
	free(d->subids);
	dos::dirclose(d->dir);
	if (d->subs != nullptr) {
		/* The names before next were handed on as they were walked. */
		for (; d->subs[d->next] != nullptr; d->next++)
			free(d->subs[d->next]);
		free(d->subs);
	}
}

/* Results of step. */
constexpr int STEP_LIST = 1;   /* a list of files to give */
constexpr int STEP_BADDIR = 2; /* a directory not read, to give */
constexpr int STEP_NONE = 3;   /* nothing to give */
constexpr int STEP_NOTOP = 4;  /* the top could not be opened */
constexpr int STEP_NOMEM = 5;  /* memory ran out */

/* Reads the directory at the bottom of the walk: STEP_LIST with a list
 * that is not empty and *in the hold for it, STEP_BADDIR with *dir its
 * path, STEP_NONE when it has no file to list, STEP_NOTOP for a top that
 * could not be opened (no directory), or STEP_NOMEM. */
static int
step(tree *t, char ***list, char **dir, dos::dirh **in)
{
	treedir *d = &t->dirs[t->depth - 1];
	int r;

	d->read = 1;
	r = readdirof(t, d, list, in);
	if (r == DIR_NOMEM)
		return STEP_NOMEM;
	if (r == DIR_NOTOPEN && t->depth == 1)
		return STEP_NOTOP;
	if (r != DIR_READ) {
		t->baddirs++;
		*dir = d->shown;
		d->shown = nullptr;
		return STEP_BADDIR;
	}
	if ((*list)[0] != nullptr)
		return STEP_LIST;
	free(*list);
	*list = nullptr;
	dos::dirclose(*in);
	*in = nullptr;
	return STEP_NONE;
}

/* What a step that gives something gives the walk's caller: TREE_LIST,
 * TREE_BADDIR or TREE_NOMEM. */
static int
given(int r)
{
	if (r == STEP_LIST)
		return TREE_LIST;
	return r == STEP_BADDIR ? TREE_BADDIR : TREE_NOMEM;
}

void
treeclose(tree *t)
{
	while (t->depth > 0)
		pop(t);
	free(t->dirs);
	free(t->pattern);
	freelist(t->first);
	free(t->firstdir);
	dos::dirclose(t->firstin);
	*t = {};
}

/* Puts the top of the tree, of prefix (which the walk owns from then on)
 * and shown as target, into t and reads it, what it gives waiting for the
 * first treenext: 0, TREE_PLAIN when it is no directory, or TREE_NOMEM. */
static int
readtop(tree *t, char *prefix, const char *target)
{
	int r;

	if (push(t, prefix, dupcat(target, ""), nullptr, {0, 0}) != 0)
		return TREE_NOMEM;
	r = step(t, &t->first, &t->firstdir, &t->firstin);
	if (r == STEP_NOTOP)
		return TREE_PLAIN;
	if (r == STEP_NOMEM)
		return TREE_NOMEM;
	t->firstr = r == STEP_NONE ? 0 : given(r);
	return 0;
}

/* The top of the tree is read here, so that a target that is no
 * directory is told at once; what it gives waits in t for the first
 * treenext. */
int
treeopen(const char *target, tree *t)
{
	search s = {};
	char *src = nullptr, *prefix;
	size_t n = strlen(target);
	int r = TREE_NOMEM;

	*t = {};
	/* An empty target is no tree (it names nothing), never the root. */
	if (n == 0)
		return TREE_PLAIN;
	/* A drive or a directory lists every name, a name with wildcards
	 * those it matches. */
	if (target[n - 1] == ':') {
		if ((src = dupcat(target, ALLNAMES)) == nullptr)
			goto done;
	} else {
		if (setsearch(target, &s) != 0)
			goto done;
		if (s.plain) {
			freesearch(&s);
			s = {};
			if ((src = sepcat(target, ALLNAMES)) == nullptr)
				goto done;
		}
	}
	if (src != nullptr && setsearch(src, &s) != 0)
		goto done;
	/* Wildcards in the directory part name no directory. */
	if (strpbrk(s.prefix, "*?") != nullptr) {
		r = TREE_PLAIN;
		goto done;
	}
	if ((t->pattern = dupcat(s.joined, "")) == nullptr)
		goto done;
	prefix = s.prefix;
	s.prefix = nullptr;
	r = readtop(t, prefix, target);
done:
	free(src);
	freesearch(&s);
	if (r != 0)
		treeclose(t);
	return r;
}

int
treeopenlit(const char *dir, tree *t)
{
	int r = TREE_NOMEM;

	*t = {};
	if (dir[0] == '\0')
		return TREE_PLAIN;
	if ((t->pattern = dupcat(ALLNAMES, "")) != nullptr)
		r = readtop(t, litprefix(dir), dir);
	if (r != 0)
		treeclose(t);
	return r;
}

int
treenext(tree *t, char ***list, char **dir, dos::dirh **in)
{
	treedir *d;
	dos::dirh *h = nullptr;
	dos::dirid was;
	char *shown, *name;
	int r;

	*list = nullptr;
	*dir = nullptr;
	if (in == nullptr)
		in = &h;
	*in = nullptr;
	if (t->firstr != 0) {
		r = t->firstr;
		*list = t->first;
		*dir = t->firstdir;
		*in = t->firstin;
		t->firstr = 0;
		t->first = nullptr;
		t->firstdir = nullptr;
		t->firstin = nullptr;
		dos::dirclose(h);
		return r;
	}
	while (t->depth > 0) {
		d = &t->dirs[t->depth - 1];
		if (!d->read) {
			if ((r = step(t, list, dir, in)) != STEP_NONE) {
				dos::dirclose(h);
				return given(r);
			}
			continue;
		}
		if (d->subs == nullptr || d->subs[d->next] == nullptr) {
			pop(t);
			continue;
		}
		name = d->subs[d->next];
		was = d->subids[d->next++];
		shown = dupcat(d->prefix, name);
		if (push(t, shown != nullptr ? sepcat(shown, "") : nullptr,
		         shown, name, was) != 0)
			return TREE_NOMEM;
	}
	return TREE_END;
}

static int16_t
devbits(int16_t handle, int mask)
{
	int word = dos::ioctl(handle, 0);

	if (word == -1 || !(word & 0x80))
		return 0;
	return (int16_t)(word & mask);
}

int16_t
isdisplay(int16_t handle)
{
	return devbits(handle, 0x02);
}

int16_t
iskeybd(int16_t handle)
{
	return devbits(handle, 0x01);
}

int32_t
dfree(const char *path)
{
	dos::dfree df;
	unsigned char drive = 0;
	uint64_t bytes;

	if (path[0] != '\0' && path[1] == ':')
		drive = (unsigned char)(dos::upper(path[0]) - 'A' + 1);
	dos::getdfree(drive, &df);
	if (df.df_sclus == 0xFFFF)
		return -1;
	/* The product reaches 2^40; saturate rather than wrap negative. */
	bytes = (uint64_t)df.df_avail * df.df_sclus * df.df_bsec;
	return bytes > INT32_MAX ? INT32_MAX : (int32_t)bytes;
}
