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

static int
accepted(const dos::ffblk *ff, const char *pattern)
{
	return ff->ff_name[0] != '.' && wcmatch(pattern, ff->ff_name);
}

/* The search path's directory is read twice, to count and then to fill a
 * list allocated once at its exact size. Counts are size_t, so a directory
 * of any size lists whole. */
char **
scand(const char *target)
{
	dos::ffblk ff;
	char *src = nullptr, *probe = nullptr, *prefix = nullptr;
	char *pattern = nullptr, *sname = nullptr, *spath = nullptr;
	char *drive = nullptr, *dir = nullptr, *name = nullptr, *ext = nullptr;
	char **list = nullptr, *tmp;
	size_t tlen = strlen(target), count = 0, next = 0, plen;
	int wild, found;

	/* A drive alone lists its working directory; anything else is first
	 * tried as a directory. */
	if (tlen > 0 && target[tlen - 1] == ':') {
		src = dupcat(target, "*.*");
	} else if ((probe = sepcat(target, "*.*")) != nullptr) {
		if (dos::findfirst(probe, &ff, 0) == 0) {
			src = probe;
		} else {
			free(probe);
			src = dupcat(target, "");
		}
		probe = nullptr;
	}
	if (src == nullptr)
		goto fail;

	plen = strlen(src) + 1;
	drive = (char *)malloc(plen);
	dir = (char *)malloc(plen);
	name = (char *)malloc(plen);
	ext = (char *)malloc(plen);
	if (drive == nullptr || dir == nullptr || name == nullptr ||
	    ext == nullptr)
		goto fail;
	wild = dos::fnsplit(src, drive, dir, name, ext) & dos::WILDCARDS;
	free(src);
	src = nullptr;

	if ((prefix = dupcat(drive, dir)) == nullptr)
		goto fail;
	plen = strlen(prefix);
	if (plen >= 2 && strchr("\\/:", prefix[plen - 1]) == nullptr) {
		if ((tmp = sepcat(prefix, "")) == nullptr)
			goto fail;
		free(prefix);
		prefix = tmp;
	}

	if (wild) {
		pattern = dupcat(name, ext);
		sname = dupcat("*.*", "");
	} else {
		if ((probe = sepcat(target, "*")) == nullptr)
			goto fail;
		found = dos::findfirst(probe, &ff, 0) == 0;
		free(probe);
		probe = nullptr;
		if (!found) {
			pattern = dupcat(name, ext);
			sname =
			    pattern == nullptr ? nullptr : dupcat(pattern, "");
		} else {
			pattern = dupcat("*.*", "");
			sname = dupcat("*.*", "");
		}
	}
	if (pattern == nullptr || sname == nullptr ||
	    (spath = dupcat(prefix, sname)) == nullptr)
		goto fail;

	if (dos::findfirst(spath, &ff, 0) != 0)
		goto fail;
	do {
		if (accepted(&ff, pattern))
			count++;
	} while (dos::findnext(&ff) == 0);

	if (count + 1 > SIZE_MAX / sizeof *list ||
	    (list = (char **)calloc(count + 1, sizeof *list)) == nullptr)
		goto fail;
	if (dos::findfirst(spath, &ff, 0) != 0)
		goto fail;
	while (next < count) {
		if (accepted(&ff, pattern)) {
			if ((list[next] = dupcat(prefix, ff.ff_name)) ==
			    nullptr)
				goto fail;
			if (++next == count)
				break;
		}
		if (dos::findnext(&ff) != 0)
			goto fail;
	}
	goto done;

fail:
	freelist(list);
	list = nullptr;
done:
	free(src);
	free(drive);
	free(dir);
	free(name);
	free(ext);
	free(prefix);
	free(pattern);
	free(sname);
	free(spath);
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
