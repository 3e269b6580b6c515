// SPDX-License-Identifier: ISC
/* aheadseam.h: the tests' one way into the look-ahead of the POSIX host.
 * The routine is the look-ahead's own (ahead_posix.cpp), which holds the
 * state it resets; it is declared here, for the tests alone, and in no
 * header of the program. A call, so nothing hangs on what the linker
 * pulls in. */
#ifndef AHEADSEAM_H
#define AHEADSEAM_H

namespace dos
{

/* The look-ahead as at the start of a run, idle; or with always set, at
 * work from now on and never idle, as if no file were in the page cache.
 * Closes what it held. */
void aheadtest(int always);

} // namespace dos

#endif
