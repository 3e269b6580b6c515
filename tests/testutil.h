// SPDX-License-Identifier: ISC
/* testutil.h: fixtures shared by the tests: temporary directories, byte
 * streams, the worked-example files, handles of each kind, and runs of the
 * built program. */
#ifndef TESTUTIL_H
#define TESTUTIL_H

#include <cstdio>
#include <string>
#include <vector>

#include "gifgen.h"

/* A fresh directory under the system's temporary directory, removed with
 * everything in it when the object dies. */
struct TempDir {
	std::string path;

	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;
	std::string at(const std::string &name) const;
};

/* A temporary directory that is the working directory while it lives. */
struct WorkDir : TempDir {
	std::string saved;

	WorkDir();
	~WorkDir();
};

/* The two files of the worked examples of a listing: A.GIF (955 bytes), a
 * 256-color screen with one image; B.GIF (993 bytes), a 16-color screen
 * with a comment, an interlaced image with a local map, a second image, and
 * 3 bytes behind the terminator. */
gifgen::Bytes example_a();
gifgen::Bytes example_b();

/* Handles of each kind that the device queries tell apart: the two ends
 * of a pipe, the two sides of a pseudo-terminal, a regular file in a
 * temporary directory and the discard device, open for reading and
 * writing. ok() tells whether all could be made; all are closed when the
 * object dies. */
struct Handles {
	TempDir dir;
	int rd = -1, wr = -1; /* pipe */
	int master = -1, slave = -1;
	int file = -1, null = -1;

	Handles();
	~Handles();
	Handles(const Handles &) = delete;
	Handles &operator=(const Handles &) = delete;
	bool ok() const;
	/* Closes the regular file and gives the handle it had. */
	int closefile();
};

/* The bytes without their last n. */
gifgen::Bytes dropped(gifgen::Bytes b, size_t n);

/* A read stream holding the bytes, or null. */
FILE *open_bytes(const gifgen::Bytes &b);

/* Creates a file (and the directories on its way) holding the bytes. */
void put_file(const std::string &path, const gifgen::Bytes &b = {});

/* What is left to read of a stream, read to its end. */
std::string contents(FILE *fp);

/* Bytes of a text. */
gifgen::Bytes text(const std::string &s);

/* What one run of a program gave. */
struct Outcome {
	std::string out;
	std::string err;
	int status;  /* exit status, or 128 + signal */
	long maxrss; /* peak resident memory, KiB */
};

enum StdoutKind {
	TO_FILE,     /* standard output is a regular file */
	TO_PIPE,     /* standard output is a pipe, drained while it runs */
	TO_TERMINAL, /* standard output is a pseudo-terminal */
	TO_NOWHERE,  /* standard output is a pipe nobody reads */
};

/* Runs the program with the arguments in directory dir, with the
 * variables env (NAME=VALUE) added to its environment. A program of
 * TAVRO_EXE_DIR runs through TAVRO_WRAPPER, and its line ends, "\r\n" in
 * the text mode of a DOS program's standard output, are read as "\n". Capture
 * files live outside dir, so the run never lists them. With drop set and the
 * tests running as root, the program runs as an unprivileged user. */
Outcome run_in(const std::string &dir, const std::string &prog,
               const std::vector<std::string> &args, StdoutKind kind = TO_FILE,
               bool drop = false, const std::vector<std::string> &env = {});

/* Text-mode line ends, "\r\n", read as the host's "\n". */
std::string unix_lines(const std::string &s);

/* The program under test: built, or the program of the same name with
 * ".exe" in the folder that TAVRO_EXE_DIR names in the environment, a
 * build for another host that runs through the command TAVRO_WRAPPER
 * names (a Windows build under Wine, say). */
std::string program(const char *built);

/* Whether the program under test is a build for another host, run
 * through TAVRO_WRAPPER (the Windows build under Wine). */
bool wrapped();

/* Skips the rest of a test where the program under test runs through
 * TAVRO_WRAPPER, for the reason given: what it needs of the POSIX host,
 * or what the wrapper cannot do. */
#define SKIP_WRAPPED(why)                                                      \
	do {                                                                   \
		if (wrapped())                                                 \
			GTEST_SKIP() << (why);                                 \
	} while (0)

/* The separator that prog writes between a directory and a name: '\\' for
 * a Windows build of TAVRO_EXE_DIR run through TAVRO_WRAPPER, '/' for a
 * native one. Separators typed in a target come back as typed. */
char separator(const std::string &prog);

/* want with every '|' replaced by the separator prog writes. */
std::string written(const std::string &prog, std::string want);

/* Drops the file at path from the page cache; whether none of its pages
 * stayed (not on a tmpfs, say). */
bool evict(const std::string &path);

/* How many handles the process has open. */
int open_handles();

/* Whether the tests run as root. */
bool is_root();

/* The program, or a copy of it in the folder home when the unprivileged
 * user that runs with drop set take cannot reach the original (a build
 * in a private folder); empty when neither can run. */
std::string unprivileged(const std::string &prog, const TempDir &home);

/* The program as the unprivileged user runs it (see unprivileged()), with
 * the folder that a copy of it lives in; prog is empty when it cannot run
 * unprivileged here. */
struct Unprivileged {
	TempDir home;
	std::string prog;

	explicit Unprivileged(const char *built);
};

/* The paths of a path list in its order, or {"<null>"} for a null list.
 * Frees the list as its owner must: every path, then the array. */
std::vector<std::string> takelist(char **list);

#endif
