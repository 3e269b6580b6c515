// SPDX-License-Identifier: ISC
/* common.cpp: the parts of the host layer that are the same on every host:
 * the path split and the expression of free space in DOS's counts. */
#include "dos.h"
#include "host.h"

#include <cstring>

namespace dos
{

int
fnsplit(const char *path, char *drive, char *dir, char *name, char *ext)
{
	const char *p = path, *last = path, *dot = nullptr, *s;
	int bits = 0;

	drive[0] = dir[0] = name[0] = ext[0] = '\0';
	while (*p == ' ')
		p++;
	if (isletter(p[0]) && p[1] == ':') {
		memcpy(drive, p, 2);
		drive[2] = '\0';
		bits |= DRIVE;
		p += 2;
	}
	for (s = p, last = p; *s != '\0'; s++)
		if (issep(*s))
			last = s + 1;
	if (strcmp(last, ".") == 0 || strcmp(last, "..") == 0)
		last += strlen(last);
	memcpy(dir, p, (size_t)(last - p));
	dir[last - p] = '\0';
	for (s = last; *s != '\0'; s++)
		if (*s == '.')
			dot = s;
	if (dot == nullptr)
		dot = s;
	memcpy(name, last, (size_t)(dot - last));
	name[dot - last] = '\0';
	memcpy(ext, dot, strlen(dot) + 1);
	if (dir[0] != '\0')
		bits |= DIRECTORY;
	if (name[0] != '\0')
		bits |= FILENAME;
	if (ext[0] != '\0')
		bits |= EXTENSION;
	if (haswild(last, last + strlen(last)))
		bits |= WILDCARDS;
	return bits;
}

ffblk::~ffblk()
{
	ffclose(this);
}

/* Clusters of the given sectors per cluster, capped at the 16-bit maximum. */
static uint16_t
clusters(uint64_t sectors, uint32_t sclus)
{
	uint64_t n = sectors / sclus;

	return n > 65535 ? (uint16_t)65535 : (uint16_t)n;
}

void
dfexpress(uint64_t avail, uint64_t total, dfree *df)
{
	uint32_t sclus = 1;

	avail /= 512;
	total /= 512;
	while (avail / sclus > 65535 && sclus < 32768)
		sclus *= 2;
	df->df_avail = clusters(avail, sclus);
	df->df_total = clusters(total, sclus);
	df->df_bsec = 512;
	df->df_sclus = (uint16_t)sclus;
}

} // namespace dos
