// SPDX-License-Identifier: ISC
/* fakedos.h: a host layer of the tests' own making, linked in place of the
 * real one (never beside it), so that target expansion and the disk query
 * can be tested over answers a test gives: the directory searches of a DOS
 * host, whose separator is the backslash, and its free-space record. The
 * path split and the find record are the real ones. */
#ifndef FAKEDOS_H
#define FAKEDOS_H

#include <map>
#include <string>
#include <vector>

#include "dos.h"

namespace fakedos
{

/* What findfirst finds for a search path, in the directory's order; a path
 * not in the map finds nothing. findnext gives the rest of the entries.
 * findin finds the entries of the directory path it is given in the same
 * map, a name that ends in '\' being a subdirectory (without it); there a
 * path not in the map is no directory. */
extern std::map<std::string, std::vector<std::string>> entries;
extern std::vector<std::string> asked; /* every findfirst and findin
                                          path, in order */
extern int nexts;                      /* findnext calls */
extern int drive;        /* drive number of the last getdfree, or -1 */
extern dos::dfree space; /* what getdfree gives */

/* Empties the answers and what was asked; getdfree gives an invalid
 * drive. */
void reset();

} // namespace fakedos

#endif
