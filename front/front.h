// SPDX-License-Identifier: ISC
/* front.h: the listing front end, module front, as main uses it. main
 * reads the options into the five globals and hands every target to
 * listtarget, which expands it and reports each file: the summary line,
 * with -l the block-by-block analysis and with -t the check. The only
 * module that prints. What its files share among themselves is in
 * extern.h. */
#ifndef FRONT_H
#define FRONT_H

#include <cstdint>
#include <cstdio>

constexpr uint16_t COLGT = 0x0001;    /* colors greater than glocol */
constexpr uint16_t COLLT = 0x0002;    /* colors less than glocol */
constexpr uint16_t COLEQ = 0x0004;    /* colors equal to glocol */
constexpr uint16_t WIGT = 0x0008;     /* width greater than glowi */
constexpr uint16_t WILT = 0x0010;     /* width less than glowi */
constexpr uint16_t WIEQ = 0x0020;     /* width equal to glowi */
constexpr uint16_t HIGT = 0x0040;     /* height greater than glohi */
constexpr uint16_t HILT = 0x0080;     /* height less than glohi */
constexpr uint16_t HIEQ = 0x0100;     /* height equal to glohi */
constexpr uint16_t LONGFLAG = 0x0200; /* complete analysis */
constexpr uint16_t SHOWFLAG = 0x0400; /* a line for every non-GIF file */
constexpr uint16_t V89FLAG = 0x0800;  /* GIF89a files are GIF files too */
constexpr uint16_t TESTFLAG = 0x1000; /* decode the images, tell damage */
constexpr uint16_t JSONFLAG = 0x2000; /* JSON Lines instead of the listing */
constexpr uint16_t TREEFLAG = 0x4000; /* walk the tree below a target */
constexpr uint16_t LISTFLAG = 0x8000; /* -f: the paths go to fnout, the
                                         listing to the discard device */

/* The state the front end shares, written by the option pass only. */
extern uint16_t flags;        /* option and selection bits */
extern int16_t glocol;        /* color threshold of the last -c */
extern int16_t glowi;         /* width threshold of the last -w */
extern int16_t glohi;         /* height threshold of the last -h */
extern FILE *fnout;           /* where each summary line's path goes; standard
                                 output unless -f redirected it (LISTFLAG) */
extern const char *namesfrom; /* the list file of --files0-from ("-":
                                 standard input), in argv; null without */

/* The option pass over argv[1] to argv[argc - 1]: sets the globals,
 * redirects for -f, and ends the run on a bad option (the usage screen,
 * and on standard error a line naming the option and why, status 3) or a
 * failed redirection (status 5); --help and --version end it with 0.
 * --files0-from together with a target is a bad option. Returns whether a
 * target or --files0-from was given. */
int optpass(int argc, char **argv);

/* Whether argv[i] of the command line that optpass read is a target: an
 * argument that does not begin with '-', or any argument behind "--". */
int istarget(char **argv, int i);

/* Lists every name of the list file of --files0-from ("-": standard
 * input), read one at a time as it is needed: each name is a target taken
 * as it stands, with no wildcards, as queuetarget takes it. A list that
 * cannot be opened or read to its end has its line on standard error
 * and sets the status 2. */
void listnames(const char *file);

/* The current directory could not be expanded: its message, status 3. */
[[noreturn]] void nocurdir();

/* Expands one target and reports every file of its list; a target that
 * cannot be expanded gets its BAD TARGET line. Frees the list. Under -r a
 * directory or wildcard target is walked with listtree. */
void listtarget(const char *target);

/* Lists a target as listtarget does, with lit set as it stands: '*' and
 * '?' in it are characters of the name, no blank is skipped, and an empty
 * name names nothing. Without -r the target may be expanded ahead of its
 * listing, while the look-ahead takes the names of its files, and listed
 * with later ones: flushtargets lists what is left. */
void queuetarget(const char *target, int lit);
void flushtargets();

/* Walks the tree below target and reports the files of each directory,
 * a directory that cannot be read getting its BAD TARGET line; a target
 * that is no tree is expanded as without -r. A target whose tree holds no
 * ordinary file gets its BAD TARGET line, or with current set (the
 * current directory, no target given) ends the run with status 3. */
void listtree(const char *target, int current);

/* Reports every file of a path list, then frees every path and the list. */
void listall(char **list);

/* Ends the run with status, or with 5 after "ERROR WRITING STDOUT" when a
 * write to the listing's streams failed. A status of 0 becomes 2 when a
 * file or a directory could not be read, or under -f or -t a file could
 * not be opened (but for one gone since it was found) or sized, else 1
 * when -t found a selected file damaged, a target that names nothing, or
 * a file named, or whose name ends in ".GIF", that is not a GIF. The
 * status line of a long run is taken off the terminal first; then a
 * normal end tells on standard error, where that is a terminal that the
 * -f list does not write to, what the run found, or with the listing on
 * a terminal too the GIF89a files passed over for want of -9, if any. */
[[noreturn]] void finish(int status);

#endif
