// SPDX-License-Identifier: ISC
/* Linked in place of platform/pagecache_posix.cpp: a page cache that holds
 * nothing, asked by every reading stream, so that the look-ahead goes to
 * work at the first file and never rests. */
#include "host.h"

#include <cerrno>

namespace dos
{

const unsigned PROBEEVERY = 1;

long
cacheread(int, void *, size_t, int64_t)
{
	errno = EAGAIN;
	return -1;
}

} // namespace dos
