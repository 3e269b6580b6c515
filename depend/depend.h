// SPDX-License-Identifier: ISC
/* depend.h: the system-dependent services of the lister: target expansion
 * with TAVRO's own wildcard matching, and device and disk queries. */
#ifndef DEPEND_H
#define DEPEND_H

#include "dos.h"

#include <cstddef>
#include <cstdint>

/* Expands one target (a file name, a name with wildcards in its last
 * component, a directory, a drive or ".") into a path list: a new array of
 * count + 1 pointers to new strings, the directory prefix as typed followed
 * by a name as the directory holds it, in directory order, ended by a null
 * pointer. The caller frees the list with freelist. An empty list means
 * nothing matched; null means the target names no ordinary file (an
 * empty target names nothing), a directory could not be read, or memory
 * ran out. A directory is read
 * once: a file that stays in it while it is read is listed, whatever else
 * comes or goes meanwhile. Where readfail is not null, *readfail
 * is set to 1 when the result is null because reading a directory failed
 * (an I/O error), else to 0. */
char **scand(const char *target, int *readfail = nullptr);

/* Expands a name as it stands, as a list of names that another program
 * made holds it: '*' and '?' are characters of the name, and no blank is
 * skipped. A name that is an ordinary file (found as findlit finds it)
 * gives the list of its one path, the name's directory part as typed
 * followed by the name as the directory holds it; else a directory of
 * that name lists its files as scand lists a directory target. Null, with
 * *readfail as scand sets it, for an empty name, a name that names
 * neither, a directory that could not be read, or no memory. */
char **scanlit(const char *name, int *readfail = nullptr);

/* Frees a path list that scand made: every path, then the array. A null
 * list frees nothing. */
void freelist(char **list);

/* Results of treeopen and treenext. */
constexpr int TREE_LIST = 1;   /* a directory's files: a path list */
constexpr int TREE_BADDIR = 2; /* a directory that could not be read */
constexpr int TREE_END = 3;    /* the walk is over */
constexpr int TREE_PLAIN = 4;  /* the target is no tree: expand it with
                                  scand */
constexpr int TREE_NOMEM = -1; /* memory ran out */

struct treedir;

/* A walk of the tree below a target, depth first: each directory's files
 * in directory order, then each of its subdirectories in directory order,
 * with the files of the tree's every directory that the pattern accepts.
 * What it holds is bounded by the depth and the largest directory: the
 * names of the subdirectories still to walk, at each level. */
struct tree {
	char *pattern;      /* names listed in every directory; owned */
	treedir *dirs;      /* the directories from the top to the one being
	                       walked; owned, with what each holds */
	size_t depth;       /* directories in dirs */
	size_t cap;         /* room in dirs */
	size_t files;       /* ordinary files met so far, listed or not */
	size_t baddirs;     /* directories that could not be read */
	int firstr;         /* what the top gave when treeopen read it, for the
	                       first treenext: TREE_LIST, TREE_BADDIR or 0 */
	char **first;       /* its list; owned until then */
	char *firstdir;     /* its path; owned until then */
	dos::dirh *firstin; /* the directory its list was read in; held
	                       until then */
};

/* Starts the walk of a target that is a directory, a drive, "." or a name
 * with wildcards in its last component, each with what the target has in
 * front: 0, with t to be walked with treenext and freed with treeclose.
 * TREE_PLAIN for a target that is none of these (a plain name, or a
 * directory part that holds wildcards): scand expands it, as it would
 * without the walk. TREE_NOMEM when memory ran out. t holds nothing to
 * free unless the result is 0. */
int treeopen(const char *target, tree *t);

/* Starts the walk of the directory that dir names as it stands, as
 * scanlit takes a name: the results of treeopen, TREE_PLAIN for a name
 * that is no directory (scanlit expands it). */
int treeopenlit(const char *dir, tree *t);

/* The next step of the walk: TREE_LIST with *list a path list, never
 * empty, of the next directory that has files to list (the directory's
 * prefix joined with the host's separator to every name below the
 * target), and where in is not null *in a hold on the directory it was
 * read in, for its files to be opened in (dos::fopenrd; null where the
 * host holds none); TREE_BADDIR with *dir a new string, the path of a
 * directory of the walk that could not be opened or read to its end, none
 * of whose files or subdirectories are walked; TREE_END; or TREE_NOMEM.
 * What comes back belongs to the caller (freelist, free, dos::dirclose).
 * Each subdirectory is opened in the directory it was read in, never
 * through a link, and only while it is the directory read there: one
 * that is gone, a link or another directory since is a directory that
 * could not be opened. So a symbolic link to a directory is never walked,
 * nor is a directory outside the tree, and a directory that is one of its
 * own ancestors is not entered again. */
int treenext(tree *t, char ***list, char **dir, dos::dirh **in = nullptr);

/* Frees what the walk still holds. */
void treeclose(tree *t);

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
