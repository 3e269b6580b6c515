// SPDX-License-Identifier: ISC
/* depend.h: the system-dependent services of the lister: target expansion
 * with TAVRO's own wildcard matching, and device and disk queries. */
#ifndef DEPEND_H
#define DEPEND_H

#include <cstdint>

/* Expands one target (a file name, a name with wildcards in its last
 * component, a directory, a drive or ".") into a path list: a new array of
 * count + 1 pointers to new strings, the directory prefix as typed followed
 * by a name as the directory holds it, in directory order, ended by a null
 * pointer. The caller frees the list with freelist. An empty list means
 * nothing matched; null means the target names no ordinary file, a
 * directory could not be read, or memory ran out. A directory is read
 * once: a file that stays in it while it is read is listed, whatever else
 * comes or goes meanwhile. Where readfail is not null, *readfail
 * is set to 1 when the result is null because reading a directory failed
 * (an I/O error), else to 0. */
char **scand(const char *target, int *readfail = nullptr);

/* Frees a path list that scand made: every path, then the array. A null
 * list frees nothing. */
void freelist(char **list);

/* 2 when the handle is a character device with the console output bit,
 * else 0 (also for a handle that is not open). */
int16_t isdisplay(int16_t handle);

/* 1 when the handle is a character device with the console input bit,
 * else 0 (also for a handle that is not open). */
int16_t iskeybd(int16_t handle);

/* Free bytes on the drive that the first two characters of path name (the
 * default drive without "X:"), saturated at 2^31 - 1; -1 for an invalid
 * drive. */
int32_t dfree(const char *path);

#endif
