// SPDX-License-Identifier: ISC
/* depend.h: the system-dependent services of the lister: target expansion
 * with TAVRO's own wildcard matching, the queue of the lists to be listed
 * with the look-ahead told of their files, and device and disk queries. */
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

/* The queue of the lists to be listed, in turn, and its cursor, which
 * names their files to the host's look-ahead (dos::willread) before their
 * turn, across the lists, as far as it takes them: so that on a cold disk
 * it works across lists as within one. A flat list is a queue of one step;
 * a tree walk is a queue of its directories, read from the walk only as
 * the cursor needs them; targets named one by one are a queue of one step
 * each, put by the caller while the cursor takes every file before them.
 * The first file of the first step is named to no one: it opens at its
 * turn. While the look-ahead rests, one step at most waits. */

/* Steps that a queue holds at most, the one being listed included. */
constexpr size_t QUEUESTEPS = 64;

/* One step: a list of files, or without one a name that lists nothing (a
 * target that could not be expanded, a directory of a walk not read). */
struct qstep {
	char **list;   /* a path list, owned; null for none */
	char *name;    /* owned: the target, or the directory not read; may be
	                  null */
	dos::dirh *in; /* held: the directory the files open in (fopenrd,
	                  willread); null: as the latest search left it */
	int tag;       /* the caller's own word about the step */
};

/* A queue: plain data, its fields read by the caller, written by the
 * routines below. */
struct queue {
	qstep q[QUEUESTEPS]; /* a ring: step k is q[(head + k) % QUEUESTEPS],
	                        for k below n; step 0 is the one listed */
	size_t head, n;
	size_t at;      /* the next file of step 0 to hand out */
	size_t hs, hk;  /* the next file to name ahead: file hk of step hs */
	dos::rduse use; /* what the files are opened for */
	tree *t;        /* the walk the steps are read from; null: the caller
	                   puts them */
	int end;        /* 0 while the walk may give steps, then QUEUE_END
	                   or QUEUE_NOMEM */
};

/* Results of the queue's routines. */
constexpr int QUEUE_STEP = 1;   /* a step to list */
constexpr int QUEUE_END = 2;    /* no step waits, and none is to come */
constexpr int QUEUE_ALL = 3;    /* every file that waits is named ahead */
constexpr int QUEUE_RESTS = 4;  /* the look-ahead takes no more for now */
constexpr int QUEUE_FULL = 5;   /* QUEUESTEPS steps wait already */
constexpr int QUEUE_NOMEM = -1; /* the walk ran out of memory */

/* Starts an empty queue of files opened for use, its steps read from the
 * walk t (treeopen), or with t null put with queueput. The walk stays the
 * caller's to close. */
void queueopen(queue *q, dos::rduse use, tree *t);

/* Puts a step behind the others, the queue owning what it holds from then
 * on: 0, or QUEUE_FULL with nothing put. */
int queueput(queue *q, const qstep *s);

/* Step 0, to be listed, read from the walk where none waits: QUEUE_STEP
 * with *s, QUEUE_END, or QUEUE_NOMEM when the walk ran out of memory. */
int queuenext(queue *q, qstep **s);

/* The next file of step 0 to be listed, the files after it named to the
 * look-ahead first (queuehint); null at the end of its list. */
const char *queuefile(queue *q);

/* Names to the look-ahead the files after the one of step 0 that is next
 * to hand out, across the steps behind it, reading the walk's ahead, as
 * far as it takes them: QUEUE_ALL or QUEUE_RESTS. */
int queuehint(queue *q);

/* Drops step 0, freeing what it holds. */
void queuedrop(queue *q);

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
