// SPDX-License-Identifier: ISC
/* pagecache_posix.cpp: the page-cache question of the POSIX look-ahead,
 * alone in its file so that a test build can link another answer in its
 * place (tests/pagemissing.cpp: every page missing). */
#include "host.h"

#include <sys/uio.h>

namespace dos
{

const int CACHEEMPTY = 0;

long
cacheread(int fd, void *buf, size_t n, int64_t pos)
{
	struct iovec v = {buf, n};

	return (long)::preadv2(fd, &v, 1, (off_t)pos, RWF_NOWAIT);
}

} // namespace dos
