// SPDX-License-Identifier: ISC
/* Linked in place of platform/pagecache_posix.cpp: a page cache that holds
 * nothing, and is known to, so that the look-ahead is at work from the
 * first hint and never rests, as on a disk whose files are none in the
 * page cache. */
#include "host.h"

#include <cerrno>

namespace dos
{

const int CACHEEMPTY = 1;

long
cacheread(int, void *, size_t, int64_t)
{
	errno = EAGAIN;
	return -1;
}

} // namespace dos
