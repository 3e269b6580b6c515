// SPDX-License-Identifier: ISC
/* Linked into a test build of the program: the look-ahead at work from
 * the first file, as on a disk whose files are none in the page cache. */
#include "aheadseam.h"

[[maybe_unused]] static const int started = (dos::aheadtest(1), 0);
