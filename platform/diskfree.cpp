/* diskfree.cpp: free space of the one drive, in the counts DOS reports.
 * Kept apart from the rest of the host layer so that a test can link its
 * own answer in its place. */
#include "dos.h"

#include <sys/statvfs.h>

namespace dos {

/* Clusters of the given sectors per cluster, capped at the 16-bit maximum. */
static uint16_t
clusters(uint64_t sectors, uint32_t sclus)
{
	uint64_t n = sectors / sclus;

	return n > 65535 ? (uint16_t)65535 : (uint16_t)n;
}

void
getdfree(unsigned char drive, dfree *df)
{
	struct statvfs vfs;
	uint64_t avail, total;
	uint32_t sclus = 1;

	if ((drive != 0 && drive != 3) || ::statvfs(".", &vfs) != 0) {
		df->df_sclus = 0xFFFF;
		return;
	}
	avail = (uint64_t)vfs.f_bavail * vfs.f_frsize / 512;
	total = (uint64_t)vfs.f_blocks * vfs.f_frsize / 512;
	while (avail / sclus > 65535 && sclus < 32768)
		sclus *= 2;
	df->df_avail = clusters(avail, sclus);
	df->df_total = clusters(total, sclus);
	df->df_bsec = 512;
	df->df_sclus = (uint16_t)sclus;
}

} // namespace dos
