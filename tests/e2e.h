// SPDX-License-Identifier: ISC
/* e2e.h: what the end-to-end tests of the listing share: the usage screen,
 * the separator, and the fixture Tavro, which runs the built program in a
 * temporary directory of its own. */
#ifndef E2E_H
#define E2E_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <cerrno>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "depend.h"
#include "dos.h"
#include "jsonlist.h"
#include "testutil.h"

namespace fs = std::filesystem;
using gifgen::Bytes;
using Args = std::vector<std::string>;

const char kUsage[] =
    "\n"
    "TAVRO vers " TAVRO_BANNER " by Velkaren\n"
    "   Prints out various data on GIF files\n"
    "   usage: tavro [-chlsw] [target] [target target...]\n"
    "     target       filename, filename with wildcards, or path\n"
    "     -c[l|g]nnn   where l = less than\n"
    "                        g = greater than\n"
    "                        nnn = number\n"
    "                  selective search based on number of colors in\n"
    "                  the GIF file. If neither l nor g is\n"
    "                  specified, TAVRO searches for files with\n"
    "                  exactly nnn colors.\n"
    "     -h[l|g]nnn   as above\n"
    "                  selective search based on height of the image\n"
    "     -l           complete analysis of each file (subject to\n"
    "                  above searches)\n"
    "     -s           prints a line for every file, including\n"
    "                  non-GIF files\n"
    "     -w[l|g]nnn   as -c and -h\n"
    "                  selective search based on width of the image\n"
    "     -f           for use as front end for KOLVENAR or QUELTARN\n"
    "                  prints list of matching files on stdout.\n"
    "                  ignores -s and -l flags.\n"
    "     -9           also lists GIF89a files\n"
    "     -t           checks each file, GIF89a files too:\n"
    "                  decodes its images and prints a line\n"
    "                  for each damaged one. Status 1 when a\n"
    "                  file is damaged, a target names\n"
    "                  nothing or a file named is not a GIF;\n"
    "                  with -f lists only those files.\n"
    "     -j           writes JSON Lines instead: an object\n"
    "                  for each file and each message; all\n"
    "                  options but -f combine with it.\n"
    "     -r           also lists every directory below a\n"
    "                  directory or wildcard target.\n"
    "     --           ends the options: the rest are targets\n"
    "     --help       prints this screen, status 0\n"
    "     --version    prints the version, status 0\n"
    "   Any option may be combined with any other option. However,\n"
    "   if more than one of the same kind of search is used, then\n"
    "   only the last one of that kind on the line will take effect\n"
    "\n";

const char kSep[] = "        ----------\n";

/* The trailer of a GIF stream. */
const Bytes kTerm = gifgen::piece(gifgen::term);

/* A 13-byte header is all that the listing without -l reads. */
using gifgen::header;

/* A run with a pseudo-terminal: what the terminal showed (lines end in
 * "\r\n" there), what went to standard output's file, and the status. */
struct TermRun {
	std::string out, tty;
	int status;
};

/* Where a terminal run puts standard output and standard error. */
enum TermKind {
	ERR_TTY,    /* standard error on the terminal, standard output to a
	               file */
	BOTH_TTY,   /* both on the terminal */
	ERR_CLOSED, /* standard output on the terminal, standard error
	               closed */
};

/* Runs the built program (never a wrapped one: the terminal is POSIX's)
 * in dir, on a pseudo-terminal cols columns wide, with the variables env
 * added to its environment. */
inline TermRun
run_tty(const std::string &dir, const Args &args, TermKind kind = ERR_TTY,
        const std::vector<std::string> &env = {}, int cols = 80)
{
	TempDir cap;
	const std::string outf = cap.at("out");
	std::vector<char *> argv = {const_cast<char *>(TAVRO_BIN)};
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	struct winsize ws = {24, (unsigned short)cols, 0, 0};
	int master, slave, st = 0;
	TermRun r;
	if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
		abort();
	fflush(nullptr);
	pid_t pid = fork();
	if (pid < 0)
		abort();
	if (pid == 0) {
		int in = open("/dev/null", O_RDONLY);
		int out =
		    open(outf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (in < 0 || out < 0 || dup2(in, 0) < 0 ||
		    dup2(kind == ERR_TTY ? out : slave, 1) < 0 ||
		    dup2(slave, 2) < 0 || chdir(dir.c_str()) != 0)
			_exit(126);
		if (kind == ERR_CLOSED)
			close(2);
		close(master);
		for (const std::string &v : env)
			putenv(const_cast<char *>(v.c_str()));
		alarm(120);
		execv(argv[0], argv.data());
		_exit(127);
	}
	close(slave);
	char buf[256];
	ssize_t n;
	/* The terminal reads EIO once the program is gone. */
	while ((n = read(master, buf, sizeof buf)) > 0 ||
	       (n < 0 && errno == EINTR))
		if (n > 0)
			r.tty.append(buf, (size_t)n);
	close(master);
	while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
		;
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	std::ifstream in(outf);
	std::stringstream ss;
	ss << in.rdbuf();
	r.out = ss.str();
	return r;
}

class Tavro : public testing::Test
{
      protected:
	TempDir t;
	const char *built = TAVRO_BIN; /* the program the runs take */

	void put(const std::string &name, const Bytes &b)
	{
		put_file(t.at(name), b);
	}
	Outcome run(const Args &args, StdoutKind kind = TO_FILE,
	            bool drop = false)
	{
		return run_in(t.path, program(built), args, kind, drop);
	}
	void expect(const Args &args, const std::string &out, int status = 0,
	            StdoutKind kind = TO_FILE)
	{
		Outcome o = run(args, kind);
		EXPECT_EQ(o.out, out);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, status);
	}
	/* A bad option: out where standard output goes (the usage screen,
	 * or nothing behind -f, which sends it to the discard device), the
	 * one line that names the option on standard error, status 3. */
	void expect_bad(const Args &args, const std::string &err,
	                const std::string &out = kUsage,
	                StdoutKind kind = TO_FILE)
	{
		Outcome o = run(args, kind);
		EXPECT_EQ(o.out, out);
		EXPECT_EQ(o.err, err);
		EXPECT_EQ(o.status, 3);
	}
	/* The target listed, then listed long: its line, and its block
	 * that the separator closes. */
	void expect_line_and_block(const std::string &target,
	                           const std::string &line,
	                           const std::string &block)
	{
		expect({target}, line);
		expect({"-l", target}, block + kSep);
	}
	/* s with each '|' the separator the program writes. */
	std::string w(const std::string &s)
	{
		return written(program(TAVRO_BIN), s);
	}
	/* The same run with -j: every line a record, the records the
	 * listing of the run without it, and the same status. */
	void expect_json(const Args &args)
	{
		SCOPED_TRACE("-j " + testing::PrintToString(args));
		expect_json_in(t.path, args);
	}
	struct Selection {
		Args opts;
		std::vector<std::string> listed; /* names of lines, in order */
	};
	/* Each selection's options before the targets list the lines of
	 * the files it names; with after set, behind them too. */
	void expect_selected(const std::vector<Selection> &cases,
	                     const Args &targets,
	                     const std::map<std::string, std::string> &lines,
	                     bool after)
	{
		for (const Selection &c : cases) {
			SCOPED_TRACE(testing::PrintToString(c.opts));
			std::string want;
			for (const std::string &n : c.listed)
				want += lines.at(n);
			Args args = c.opts;
			args.insert(args.end(), targets.begin(), targets.end());
			expect(args, want);
			expect_json(args);
			if (!after)
				continue;
			args = targets;
			args.insert(args.end(), c.opts.begin(), c.opts.end());
			expect(args, want);
		}
	}
};

#endif
