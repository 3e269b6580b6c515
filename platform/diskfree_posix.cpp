// SPDX-License-Identifier: ISC
/* diskfree_posix.cpp: free space of the one drive, C:, which is the file
 * system of the working directory. Kept apart from the rest of the host
 * layer so that a test can link its own answer in its place. */
#include "dos.h"
#include "host.h"

#include <sys/statvfs.h>

namespace dos
{

void
getdfree(unsigned char drive, dfree *df)
{
	struct statvfs vfs;

	if ((drive != 0 && drive != 3) || ::statvfs(".", &vfs) != 0) {
		df->df_sclus = 0xFFFF;
		return;
	}
	dfexpress((uint64_t)vfs.f_bavail * vfs.f_frsize,
	          (uint64_t)vfs.f_blocks * vfs.f_frsize, df);
}

} // namespace dos
