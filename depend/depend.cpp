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

static char
upper(char c)
{
	return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

static int
same(char a, char b)
{
	return upper(a) == upper(b);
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

static void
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
	char *spath;         /* what both passes search; owned */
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

/* Splits what the target lists: a drive alone its working directory's
 * names, a directory that holds an ordinary file the names in it, anything
 * else the target as typed. 0, -1 when memory ran out, or dos::READFAIL. */
static int
splittarget(const char *target, parts *p)
{
	size_t n = strlen(target);
	char *src;
	int r;

	if (n > 0 && target[n - 1] == ':')
		src = dupcat(target, ALLNAMES);
	else if ((r = probe(target, ALLNAMES, &src)) <= 0 && src != nullptr) {
		free(src);
		return r == 0 ? splitpath(target, p) : r;
	}
	if (src == nullptr)
		return -1;
	r = splitpath(src, p);
	free(src);
	return r;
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

/* Works out the search for target into s, which starts empty: 0, or -1
 * when memory ran out or dos::READFAIL, s then holding what was made so
 * far. What the target is was decided once, by the split: a target that
 * is no drive and whose probe found no ordinary file is a name or a
 * pattern, even if a file has come into a directory of that name since. */
static int
setsearch(const char *target, search *s)
{
	parts p;
	int r;

	if ((r = splittarget(target, &p)) != 0)
		return r;
	r = -1;
	if ((s->prefix = dirprefix(&p)) == nullptr ||
	    (s->joined = dupcat(p.name, p.ext)) == nullptr)
		goto done;
	s->pattern = s->joined;
	if ((s->spath = dupcat(s->prefix, p.wild ? ALLNAMES : s->joined)) !=
	    nullptr)
		r = 0;
done:
	free(p.drive);
	return r;
}

static int
accepted(const dos::ffblk *ff, const char *pattern)
{
	return ff->ff_name[0] != '.' && wcmatch(pattern, ff->ff_name);
}

/* Counting pass: the number of names of the search that are accepted, in
 * *count. 0, -1 when the search finds nothing, or dos::READFAIL. */
static int
countpass(const search *s, size_t *count)
{
	dos::ffblk ff;
	int r;

	*count = 0;
	if ((r = dos::findfirst(s->spath, &ff, 0)) != 0)
		return r;
	do {
		if (accepted(&ff, s->pattern))
			(*count)++;
	} while ((r = dos::findnext(&ff)) == 0);
	return r == dos::READFAIL ? r : 0;
}

/* Filling pass: a new list of the first count names that a new search
 * accepts, each behind the prefix. It stops reading once the list is full.
 * Null when the search ends before that or memory ran out; *r then holds
 * dos::READFAIL when the directory could not be read, else -1. */
static char **
fillpass(const search *s, size_t count, int *r)
{
	dos::ffblk ff;
	char **list;
	size_t next = 0;

	*r = -1;
	if (count + 1 > SIZE_MAX / sizeof *list ||
	    (list = (char **)calloc(count + 1, sizeof *list)) == nullptr)
		return nullptr;
	if ((*r = dos::findfirst(s->spath, &ff, 0)) != 0)
		goto fail;
	while (next < count) {
		if (accepted(&ff, s->pattern)) {
			if ((list[next] = dupcat(s->prefix, ff.ff_name)) ==
			    nullptr) {
				*r = -1;
				goto fail;
			}
			if (++next == count)
				break;
		}
		if ((*r = dos::findnext(&ff)) != 0)
			goto fail;
	}
	return list;
fail:
	freelist(list);
	return nullptr;
}

/* The search path's directory is read twice, to count and then to fill a
 * list allocated once at its exact size. Counts are size_t, so a directory
 * of any size lists whole. A directory that cannot be read to its end
 * lists nothing: a list is never a part of what the target names. */
char **
scand(const char *target, int *readfail)
{
	search s = {};
	char **list = nullptr;
	size_t count;
	int r;

	if ((r = setsearch(target, &s)) == 0 &&
	    (r = countpass(&s, &count)) == 0)
		list = fillpass(&s, count, &r);
	freesearch(&s);
	if (readfail != nullptr)
		*readfail = list == nullptr && r == dos::READFAIL;
	return list;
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
		drive = (unsigned char)(upper(path[0]) - 'A' + 1);
	dos::getdfree(drive, &df);
	if (df.df_sclus == 0xFFFF)
		return -1;
	/* The product reaches 2^40; saturate rather than wrap negative. */
	bytes = (uint64_t)df.df_avail * df.df_sclus * df.df_bsec;
	return bytes > INT32_MAX ? INT32_MAX : (int32_t)bytes;
}
