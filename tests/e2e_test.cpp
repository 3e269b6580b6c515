// SPDX-License-Identifier: ISC
/* End-to-end tests: the built program run in a temporary directory, with
 * its whole standard output, standard error and exit status compared. */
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

namespace
{

const char kUsage[] =
    "\n"
    "TAVRO vers 1.40 by Velkaren\n"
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

/* A 13-byte header is all that the listing without -l reads. */
using gifgen::header;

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

TEST_F(Tavro, BadOptionsShowUsage)
{
	put("A.GIF", header(320, 200, 0xB3));
	const Args cases[] = {
	    {"-c"},          {"-c0"},       {"-c-5"},
	    {"-cx16"},       {"-cg"},       {"-c32768"},
	    {"-"},           {"-x"},        {"-c", "16"},
	    {"-wl0"},        {"-H-1"},      {"-cl65536"},
	    {"A.GIF", "-q"}, {"-l", "-hg"}, {"-w99999999999"},
	};
	for (const Args &a : cases) {
		SCOPED_TRACE(testing::PrintToString(a));
		expect(a, kUsage, 3);
	}
}

TEST_F(Tavro, UsageAfterRedirectionIsDiscarded)
{
	put("A.GIF", header(320, 200, 0xB3));
	expect({"-f", "-x"}, "", 3, TO_PIPE);
	expect({"-f", "-c0"}, "", 3, TO_FILE);
}

/* The GNU conventions: --help is the usage screen on standard output
 * with status 0, --version one line with status 0, and "--" ends the
 * options, so that every argument behind it is a target. Every other
 * argument keeps its meaning: -h is the height, and any other word of
 * "--" is a bad option. */
TEST_F(Tavro, GnuConventions)
{
	put("A.GIF", header(320, 200, 0xB3));
	put("-x.gif", header(8, 8, 0));
	put("-l", header(8, 8, 0));
	put("--", header(8, 8, 0));
	std::ifstream cl(CHANGELOG_FILE);
	std::string top;
	std::getline(cl, top);
	/* "tavro (1.4.0) unstable; ...": the release the changelog names. */
	ASSERT_EQ(top.rfind("tavro (", 0), 0u) << top;
	const std::string version =
	    "tavro " + top.substr(7, top.find(')') - 7) + "\n";
	const std::string la = " G       13  320 x  200 @  16 A.GIF\n";
	auto line = [](const char *name) {
		return std::string("         13    8 x    8 @   2 ") + name +
		       "\n";
	};
	const struct {
		Args args;
		std::string out;
		int status;
	} cases[] = {
	    {{"--help"}, kUsage, 0},
	    {{"--help", "-x"}, kUsage, 0},
	    {{"A.GIF", "--help"}, kUsage, 0},
	    {{"-x", "--help"}, kUsage, 3},
	    {{"--version"}, version, 0},
	    {{"--version", "--help"}, version, 0},
	    {{"-9", "A.GIF", "--version"}, version, 0},
	    {{"--", "-x.gif"}, line("-x.gif"), 0},
	    {{"-h8", "--", "-x.gif", "A.GIF"}, line("-x.gif"), 0},
	    {{"-l", "--", "-l"},
	     "  -      13    8 x    8 @   2 C1 P1 B0   -l\n"
	     "        UNEXPECTED EOF!\n" +
	         std::string(kSep),
	     0},
	    {{"--", "--"}, line("--"), 0},
	    {{"--", "A.GIF", "-s", "--help"},
	     la + "BAD TARGET -s\nBAD TARGET --help\n",
	     0},
	    {{"A.GIF", "--"}, la, 0},
	    {{"-s", "--", "--", "-x.gif"}, line("--") + line("-x.gif"), 0},
	    {{"--", "-x"}, "BAD TARGET -x\n", 0},
	    {{"--HELP"}, kUsage, 3},
	    {{"--Help"}, kUsage, 3},
	    {{"--helpme"}, kUsage, 3},
	    {{"--versio"}, kUsage, 3},
	    {{"---"}, kUsage, 3},
	    {{"--x.gif"}, kUsage, 3},
	    {{"-"}, kUsage, 3},
	    {{"-h"}, kUsage, 3},
	    {{"-x", "--", "A.GIF"}, kUsage, 3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect(c.args, c.out, c.status);
	}
	/* The options are read in order: behind -f the screen goes where
	 * standard output then goes, the discard device. */
	expect({"-f", "--help"}, "", 0, TO_PIPE);
	expect({"-f", "--", "-x.gif"}, "-x.gif\n", 0, TO_PIPE);
	/* With no target behind "--", the current directory. */
	Outcome dot = run({"-9"}), dashed = run({"-9", "--"});
	EXPECT_EQ(dashed.out, dot.out);
	EXPECT_NE(dot.out.find(w(" G       13  320 x  200 @  16 .|A.GIF\n")),
	          std::string::npos);
}

/* -j writes every name as a JSON string: escaped, and where it is not
 * valid UTF-8 with U+FFFD for each byte of no valid sequence, its exact
 * bytes beside it in base64. */
TEST_F(Tavro, JsonNames)
{
	const std::string tail =
	    "\"size\":13,\"version\":\"87a\",\"width\":8,\"height\":8,"
	    "\"colors\":2,\"global_map\":false,\"color_resolution\":1,"
	    "\"sort\":false,\"background\":0,\"aspect\":0}\n";
	const std::string fffd = "\xEF\xBF\xBD";
	const struct {
		const char *name;
		std::string path; /* the record's members of the name */
	} files[] = {
	    {"caf\xC3\xA9.GIF", "\"path\":\"caf\xC3\xA9.GIF\""},
	    {"\xF0\x9F\x98\x80.GIF", "\"path\":\"\xF0\x9F\x98\x80.GIF\""},
	    {"\"Q\".GIF", "\"path\":\"\\\"Q\\\".GIF\""},
	    {"\xFF.GIF",
	     "\"path\":\"" + fffd + ".GIF\",\"path_b64\":\"/y5HSUY=\""},
	    /* Overlong, a surrogate, cut short, beyond U+10FFFF. */
	    {"\xC0\xAF.GIF",
	     "\"path\":\"" + fffd + fffd + ".GIF\",\"path_b64\":\"wK8uR0lG\""},
	    {"\xED\xA0\x80.GIF", "\"path\":\"" + fffd + fffd + fffd +
	                             ".GIF\",\"path_b64\":\"7aCALkdJRg==\""},
	    {"\xE2\x82.GIF",
	     "\"path\":\"" + fffd + fffd + ".GIF\",\"path_b64\":\"4oIuR0lG\""},
	    {"\xF0\x9F\x98.GIF", "\"path\":\"" + fffd + fffd + fffd +
	                             ".GIF\",\"path_b64\":\"8J+YLkdJRg==\""},
	    {"\xF4\x90\x80\x80.GIF",
	     "\"path\":\"" + fffd + fffd + fffd + fffd +
	         ".GIF\",\"path_b64\":\"9JCAgC5HSUY=\""},
	};
	Args names;
	std::string want;
	for (const auto &f : files) {
		put(f.name, header(8, 8, 0));
		names.push_back(f.name);
		want += "{" + f.path + "," + tail;
	}
	Args args = {"-j"};
	args.insert(args.end(), names.begin(), names.end());
	expect(args, want);
	for (const char *o : {"-l", "-t", "-s"}) {
		Args a = {o};
		a.insert(a.end(), names.begin(), names.end());
		expect_json(a);
	}
	/* Targets that name nothing hold what a name cannot: control
	 * characters, a line end; base64 of each length. */
	const struct {
		const char *target;
		const char *members;
	} bad[] = {
	    {"\x01\x1F\x7F\"\\/\n\xC3\xA9",
	     "\"target\":\"\\u0001\\u001f\\u007f\\\"\\\\/\\u000a\xC3\xA9\""},
	    {"\xFE", "\"target\":\"\xEF\xBF\xBD\",\"target_b64\":\"/g==\""},
	    {"\xFE\xFF", "\"target\":\"\xEF\xBF\xBD\xEF\xBF\xBD\","
	                 "\"target_b64\":\"/v8=\""},
	    {"a\xFE\xFF", "\"target\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\","
	                  "\"target_b64\":\"Yf7/\""},
	    {"ab\xFE\xFF", "\"target\":\"ab\xEF\xBF\xBD\xEF\xBF\xBD\","
	                   "\"target_b64\":\"YWL+/w==\""},
	};
	for (const auto &b : bad) {
		SCOPED_TRACE(b.target);
		expect({"-j", "-l", b.target},
		       std::string("{") + b.members +
		           ",\"error\":\"BAD TARGET\",\"read_error\":false}\n");
		expect_json({"-l", b.target});
	}
}

/* -j combines with every option but -f: with -f it is the usage screen,
 * shown when -j comes first, discarded behind -f as any bad option. */
TEST_F(Tavro, JsonWithFrontEndIsUsage)
{
	put("A.GIF", header(320, 200, 0xB3));
	expect({"-j", "-f", "A.GIF"}, kUsage, 3);
	expect({"-J", "-9", "-F", "A.GIF"}, kUsage, 3);
	expect({"-f", "-j", "A.GIF"}, "", 3, TO_PIPE);
	expect({"-j", "-x", "A.GIF"}, kUsage, 3);
	expect({"-jx", "-s", "A.GIF"},
	       "{\"path\":\"A.GIF\",\"size\":13,\"version\":\"87a\","
	       "\"width\":320,\"height\":200,\"colors\":16,\"global_map\":true,"
	       "\"color_resolution\":4,\"sort\":false,\"background\":0,"
	       "\"aspect\":0}\n");
}

/* Four GIF headers that the selections tell apart. */
class Select : public Tavro
{
      protected:
	void SetUp() override
	{
		put("C2.GIF", header(90, 50, 0x00));
		put("C16.GIF", header(320, 200, 0xB3));
		put("C256.GIF", header(640, 480, 0xF7, 5));
		put("WIDE.GIF", header(40000, 32768, 0x81));
	}
};

const std::map<std::string, std::string> kSelectLines = {
    {"C2.GIF", "         13   90 x   50 @   2 C2.GIF\n"},
    {"C16.GIF", " G       13  320 x  200 @  16 C16.GIF\n"},
    {"C256.GIF", " G       13  640 x  480 @ 256 C256.GIF\n"},
    {"WIDE.GIF", " G       13 40000 x 32768 @   4 WIDE.GIF\n"},
};

TEST_F(Select, Selections)
{
	const Args targets = {"C2.GIF", "C16.GIF", "C256.GIF", "WIDE.GIF"};
	const std::vector<Selection> cases = {
	    {{}, {"C2.GIF", "C16.GIF", "C256.GIF", "WIDE.GIF"}},
	    {{"-c16"}, {"C16.GIF"}},
	    {{"-C16abc"}, {"C16.GIF"}},
	    {{"-c65552"}, {"C16.GIF"}},
	    {{"-c+16"}, {"C16.GIF"}},
	    {{"-c 16"}, {"C16.GIF"}},
	    {{"-cg16", "-cg4"}, {"C16.GIF", "C256.GIF"}},
	    {{"-cg10", "-cl100"}, {}},
	    {{"-cL16"}, {"C2.GIF", "WIDE.GIF"}},
	    {{"-wg100"}, {"C16.GIF", "C256.GIF", "WIDE.GIF"}},
	    {{"-wl100"}, {"C2.GIF"}},
	    {{"-w320"}, {"C16.GIF"}},
	    {{"-hg32767"}, {"WIDE.GIF"}},
	    {{"-hl32767"}, {"C2.GIF", "C16.GIF", "C256.GIF"}},
	    {{"-cg2", "-wl1000", "-h480"}, {"C256.GIF"}},
	    {{"-wg50", "-wl400"}, {}},
	    {{"-w100", "-w320"}, {"C16.GIF"}},
	};
	/* Options after the targets apply to every target. */
	expect_selected(cases, targets, kSelectLines, true);
}

TEST_F(Select, FailedSelectionIsSilentEvenWithShow)
{
	put("TEXT.GIF", text("not a picture"));
	expect({"-s", "-c16", "C2.GIF", "TEXT.GIF", "C16.GIF"},
	       "   TEXT.GIF             : NOT A GIF FILE\n" +
	           kSelectLines.at("C16.GIF"));
}

TEST_F(Tavro, CurrentDirectoryInDirectoryOrder)
{
	put("A.GIF", header(320, 200, 0xB3));
	put("B.GIF", header(1, 1, 0x07));
	put("README", text("no extension, so not in *.*\n"));
	put("NOTES.TXT", text("text\n"));
	put(".HIDDEN.GIF", header(1, 1, 0));
	put("SUB/IN.GIF", header(1, 1, 0));
	const std::map<std::string, std::string>
	    plain =
	        {
	            {"A.GIF", w(" G       13  320 x  200 @  16 .|A.GIF\n")},
	            {"B.GIF", w("         13    1 x    1 @ 256 .|B.GIF\n")},
	            {"NOTES.TXT", ""},
	        },
	    show = {
	        {"A.GIF", plain.at("A.GIF")},
	        {"B.GIF", plain.at("B.GIF")},
	        {"NOTES.TXT", w("   .|NOTES.TXT          : NOT A GIF FILE\n")},
	    };
	std::string want, wants;
	for (const auto &e : fs::directory_iterator(t.path)) {
		std::string n = e.path().filename().string();
		if (plain.count(n)) {
			want += plain.at(n);
			wants += show.at(n);
		}
	}
	expect({}, want);
	expect({"-s"}, wants);
	expect({"."}, want);
	for (const Args &a : {Args{}, Args{"-s"}, Args{"-s", "-l", "*"}})
		expect_json(a);
}

TEST_F(Tavro, NotAGif)
{
	put("SHORT.GIF", Bytes{'G', 'I', 'F', '8', '7'});
	put("EMPTY.GIF", {});
	put("NEWER.GIF", header(10, 10, 0, 0, 0, "GIF89a"));
	put("LOWER.GIF", header(10, 10, 0, 0, 0, "gif87a"));
	put("RESBYTE.GIF", header(10, 10, 0, 0, 1));
	put("A_VERY_LONG_NAME_INDEED.GIF", text("x"));
	const Args names = {"SHORT.GIF",   "EMPTY.GIF",
	                    "NEWER.GIF",   "LOWER.GIF",
	                    "RESBYTE.GIF", "A_VERY_LONG_NAME_INDEED.GIF"};
	expect(names, "");
	Args args = {"-s"};
	args.insert(args.end(), names.begin(), names.end());
	expect(args, "   SHORT.GIF            : NOT A GIF FILE\n"
	             "   EMPTY.GIF            : NOT A GIF FILE\n"
	             "   NEWER.GIF            : NOT A GIF FILE\n"
	             "   LOWER.GIF            : NOT A GIF FILE\n"
	             "   RESBYTE.GIF          : NOT A GIF FILE\n"
	             "   A_VERY_LONG_NAME_INDEED.GIF : NOT A GIF FILE\n");
	expect_json(names);
	expect_json(args);
	args.insert(args.begin(), "-l");
	expect_json(args);
}

TEST_F(Tavro, ReservedBitIsListedWithB)
{
	put("RB.GIF", [] {
		Bytes b = header(8, 8, 0x08 | 0x80 | 0x10, 3);
		gifgen::colmap(b, 2);
		gifgen::term(b);
		return b;
	}());
	expect_line_and_block(
	    "RB.GIF", " G       20    8 x    8 @   2 RB.GIF\n",
	    " GB      20    8 x    8 @   2 C2 P1 B3   RB.GIF\n"
	    "        GIF terminator\n");
	expect({"-c4", "RB.GIF"}, "");
	expect_json({"-l", "RB.GIF"});
}

/* The rest of the screen descriptor under -j: the sort flag (GIF87a's
 * reserved bit) and the aspect ratio byte, with the fields of the
 * summary line. */
TEST_F(Tavro, JsonScreenDescriptor)
{
	put("S89.GIF", header(320, 200, 0x7B, 9, 49, "GIF89a"));
	put("RB.GIF", header(8, 8, 0x08 | 0x80 | 0x10, 3));
	put("PLAIN.GIF", header(65535, 1, 0xF0, 255));
	expect({"-j", "-9", "S89.GIF", "RB.GIF", "PLAIN.GIF"},
	       "{\"path\":\"S89.GIF\",\"size\":13,\"version\":\"89a\","
	       "\"width\":320,\"height\":200,\"colors\":16,"
	       "\"global_map\":false,\"color_resolution\":8,\"sort\":true,"
	       "\"background\":9,\"aspect\":49}\n"
	       "{\"path\":\"RB.GIF\",\"size\":13,\"version\":\"87a\","
	       "\"width\":8,\"height\":8,\"colors\":2,\"global_map\":true,"
	       "\"color_resolution\":2,\"sort\":true,\"background\":3,"
	       "\"aspect\":0}\n"
	       "{\"path\":\"PLAIN.GIF\",\"size\":13,\"version\":\"87a\","
	       "\"width\":65535,\"height\":1,\"colors\":2,"
	       "\"global_map\":true,\"color_resolution\":8,\"sort\":false,"
	       "\"background\":255,\"aspect\":0}\n");
}

TEST_F(Tavro, OptionLettersAreNotCombined)
{
	put("A.GIF", header(320, 200, 0xB3));
	put("T.TXT", text("t"));
	const std::string longline =
	    " G-      13  320 x  200 @  16 C4 P4 B0   A.GIF\n"
	    "        ERROR READING GLOBAL COLOR MAP\n" +
	    std::string(kSep);
	expect({"-ls", "A.GIF", "T.TXT"}, longline + kSep);
	expect({"-LFOO", "A.GIF"}, longline);
	expect({"-sl", "A.GIF", "T.TXT"},
	       " G       13  320 x  200 @  16 A.GIF\n"
	       "   T.TXT                : NOT A GIF FILE\n");
	expect({"-S", "T.TXT"}, "   T.TXT                : NOT A GIF FILE\n");
}

TEST_F(Tavro, FrontEndWritesOnlyPaths)
{
	put("A.GIF", header(320, 200, 0xB3));
	put("B.GIF", header(2, 2, 0x00));
	put("T.TXT", text("t"));
	const Args targets = {"A.GIF", "T.TXT", "NONE.GIF", "B.GIF"};
	const Args orders[] = {
	    {"-f"},          {"-F"}, {"-f", "-l", "-s"}, {"-l", "-s", "-f"},
	    {"-fxyz", "-s"},
	};
	for (const Args &o : orders) {
		SCOPED_TRACE(testing::PrintToString(o));
		Args args = o;
		args.insert(args.end(), targets.begin(), targets.end());
		expect(args, "A.GIF\nB.GIF\n", 0, TO_PIPE);
		expect(args, "A.GIF\nB.GIF\n", 0, TO_FILE);
	}
	expect({"-f", "-c16", "A.GIF", "B.GIF"}, "A.GIF\n", 0, TO_PIPE);
	/* A second -f sends the paths to the discard device as well. */
	expect({"-f", "-f", "A.GIF", "B.GIF"}, "", 0, TO_PIPE);
}

TEST_F(Tavro, FrontEndOnATerminal)
{
	put("A.GIF", header(320, 200, 0xB3));
	/* The terminal turns each line end into a carriage return and a
	 * line feed. */
	expect({"-f", "A.GIF"}, "A.GIF\r\n", 0, TO_TERMINAL);
	expect({"A.GIF"}, " G       13  320 x  200 @  16 A.GIF\r\n", 0,
	       TO_TERMINAL);
}

/* Standard output closed, or open for reading only: the redirection
 * fails with its one message, whichever -f fails. */
TEST_F(Tavro, FrontEndWithNoStandardOutput)
{
	put("A.GIF", header(320, 200, 0xB3));
	for (const char *redir : {">&-", "1</dev/null", "1<A.GIF"}) {
		for (const char *opts : {"-f", "-l -f -s", "-f -x"}) {
			const std::string sh = "exec " +
			                       std::string(TAVRO_BIN) + " " +
			                       opts + " A.GIF " + redir;
			SCOPED_TRACE(sh);
			Outcome o = run_in(t.path, "/bin/sh", {"-c", sh});
			EXPECT_EQ(o.out, "");
			EXPECT_EQ(o.err, "ERROR MODIFYING STDOUT\n");
			EXPECT_EQ(o.status, 5);
		}
	}
}

/* Standard output on a device that is no terminal (/dev/null, which Wine
 * gives a Windows build as a device that is not the console) is written
 * in blocks, not a line or a character at a time, and so is every stream
 * of -f: the paths on a stream of that device, the summary lines on the
 * discard device. */
TEST_F(Tavro, DeviceOutputGoesInBlocks)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	for (int i = 0; i < 150; i++) {
		char name[16];
		snprintf(name, sizeof name, "F%03d.GIF", i);
		put(name, header((uint16_t)(8 + i), 8, 0x80));
	}
	const std::string prog = program(TAVRO_BIN);
	const Outcome ref = run({"."});
	ASSERT_EQ(ref.status, 0);
	/* The bytes the device gets, line ends of a Windows build as two. */
	size_t bytes = ref.out.size();
	if (prog != TAVRO_BIN)
		bytes +=
		    (size_t)std::count(ref.out.begin(), ref.out.end(), '\n');
	TempDir logs;
	const std::string log = logs.at("trace");
	for (const Args &opts : {Args{"."}, Args{"-f", "."}}) {
		SCOPED_TRACE(testing::PrintToString(opts));
		/* The shell sends standard output to /dev/null and runs strace
		 * on the program with the rest of its arguments. */
		Args args = {"-c", "exec \"$@\" >/dev/null", "sh"};
		args.insert(args.end(), {STRACE_BIN, "-f", "-qq", "-y", "-e",
		                         "trace=write,writev", "-o", log});
		if (prog != TAVRO_BIN)
			args.push_back(getenv("TAVRO_WRAPPER"));
		args.push_back(prog);
		args.insert(args.end(), opts.begin(), opts.end());
		Outcome o = run_in(t.path, "/bin/sh", args, TO_FILE, false,
		                   {"ASAN_OPTIONS=detect_leaks=0"});
		if (o.status != 0 && o.err.find("ptrace") != std::string::npos)
			GTEST_SKIP() << "strace cannot trace here: " << o.err;
		ASSERT_EQ(o.status, 0) << o.err;
		std::ifstream in(log);
		std::string l;
		size_t writes = 0;
		while (std::getline(in, l))
			if ((l.find("write(") != std::string::npos ||
			     l.find("writev(") != std::string::npos) &&
			    l.find("</dev/null>") != std::string::npos)
				writes++;
		EXPECT_GE(writes, 1u);
		/* A block is a kibibyte at least; -f writes two streams. */
		EXPECT_LE(writes, 2 + bytes / 1024) << bytes << " bytes";
	}
}

TEST_F(Tavro, BadTargets)
{
	put("A.GIF", header(320, 200, 0xB3));
	fs::create_directories(t.at("EMPTY"));
	expect({"NONE.GIF", "A.GIF", "EMPTY", "Q:"},
	       "BAD TARGET NONE.GIF\n"
	       " G       13  320 x  200 @  16 A.GIF\n"
	       "BAD TARGET EMPTY\n"
	       "BAD TARGET Q:\n");
	expect({"-l", "NONE.GIF", "A.GIF"},
	       "BAD TARGET NONE.GIF\n" + std::string(kSep) +
	           " G-      13  320 x  200 @  16 C4 P4 B0   A.GIF\n"
	           "        ERROR READING GLOBAL COLOR MAP\n" +
	           kSep);
	/* Wildcards that match nothing give an empty list and no message. */
	expect({"*.JPG", "A?.GIF", "A.GIF"},
	       " G       13  320 x  200 @  16 A.GIF\n");
}

TEST_F(Tavro, ErrorReadingCurrentDirectory)
{
	fs::create_directories(t.at("SUB"));
	expect({}, "ERROR READING CURRENT DIRECTORY\n", 3);
	expect({"-l", "-s"}, "ERROR READING CURRENT DIRECTORY\n", 3);
	expect({"-f"}, "", 3, TO_PIPE);
}

TEST_F(Tavro, ErrorOpeningFile)
{
	Unprivileged u(TAVRO_BIN);
	if (u.prog.empty())
		GTEST_SKIP() << "the program cannot run unprivileged here";
	put("A.GIF", header(320, 200, 0xB3));
	put("LOCKED.GIF", header(320, 200, 0xB3));
	put("A_LONGER_LOCKED_NAME.GIF", header(1, 1, 0));
	ASSERT_EQ(chmod(t.at("LOCKED.GIF").c_str(), 0), 0);
	ASSERT_EQ(chmod(t.at("A_LONGER_LOCKED_NAME.GIF").c_str(), 0), 0);
	ASSERT_EQ(chmod(t.path.c_str(), 0755), 0);
	Outcome o = run_in(t.path, u.prog,
	                   {"LOCKED.GIF", "A.GIF", "A_LONGER_LOCKED_NAME.GIF"},
	                   TO_FILE, true);
	EXPECT_EQ(o.out, "   LOCKED.GIF           : ERROR OPENING FILE\n"
	                 " G       13  320 x  200 @  16 A.GIF\n"
	                 "   A_LONGER_LOCKED_NAME.GIF : ERROR OPENING FILE\n");
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
	/* Under -f the list is short and under -t the file unchecked: the
	 * status says so. */
	o = run_in(t.path, u.prog, {"-f", "LOCKED.GIF", "A.GIF"}, TO_FILE,
	           true);
	EXPECT_EQ(o.out, "A.GIF\n");
	EXPECT_EQ(o.status, 2);
	o = run_in(t.path, u.prog, {"-t", "-f", "LOCKED.GIF"}, TO_FILE, true);
	EXPECT_EQ(o.out, "");
	EXPECT_EQ(o.status, 2);
	o = run_in(t.path, u.prog, {"-t", "LOCKED.GIF"}, TO_FILE, true);
	EXPECT_EQ(o.out, "   LOCKED.GIF           : ERROR OPENING FILE\n");
	EXPECT_EQ(o.status, 2);
}

/* The split of a target skips its leading blanks; the directory search
 * does not, so a name that begins with a blank is listed with its
 * directory but cannot be named. The probe for a directory takes the
 * target as typed, so " S" does not name the directory S. */
/* Names that open something else on the host are not listed there: on
 * Windows a device name (NUL, CON, COM1, ..., with any extension) and a
 * name that ends in a dot or a blank, which only another system makes;
 * on POSIX each of them is a file like any other. */
TEST_F(Tavro, NamesTheHostWouldOpenAsSomethingElse)
{
	const bool windows = separator(program(TAVRO_BIN)) == '\\';
	const char *other[] = {"NUL.GIF", "con", "Aux.x.gif", "COM1",
	                       "lpt9.gif", "DOT.",  "BLANK.GIF "};
	const char *fine[] = {"OK.GIF", "CONX.GIF", "COM10.GIF", "LPT0.GIF"};
	std::vector<std::string> want;
	for (const char *n : other) {
		put(std::string("D/") + n, header(8, 8, 0));
		if (!windows)
			want.push_back("         13    8 x    8 @   2 D\\" +
			               std::string(n));
	}
	for (const char *n : fine) {
		put(std::string("D/") + n, header(8, 8, 0));
		want.push_back("         13    8 x    8 @   2 D\\" +
		               std::string(n));
	}
	/* In the host's order, which is its own. */
	Outcome o = run({"-s", "D\\*"});
	std::vector<std::string> got;
	std::istringstream in(o.out);
	for (std::string l; std::getline(in, l);)
		got.push_back(l);
	std::sort(got.begin(), got.end());
	std::sort(want.begin(), want.end());
	EXPECT_EQ(got, want);
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
	for (const char *n : other) {
		SCOPED_TRACE(n);
		const std::string target = std::string("D\\") + n;
		expect({"-s", target},
		       windows ? "BAD TARGET " + target + "\n"
		               : "         13    8 x    8 @   2 " + target +
		                     "\n");
	}
}

TEST_F(Tavro, LeadingBlanksOfATarget)
{
	put("A.GIF", header(320, 200, 0xB3));
	put(" B.GIF", header(2, 2, 0x00));
	put("S/ C.GIF", header(1, 1, 0x00));
	const std::string a = " G       13  320 x  200 @  16 A.GIF\n";
	const std::string c = "         13    1 x    1 @   2 S\\ C.GIF\n";
	expect({" A.GIF", "   a.gif", " B.GIF", "B.GIF"},
	       a + a + "BAD TARGET  B.GIF\nBAD TARGET B.GIF\n");
	/* Wildcards list a name that begins with a blank; S holds one name,
	 * so that no host's order of entries matters. */
	expect({"S\\*", " S\\*.gif", "S\\ C.GIF", " S\\ c.gif"}, c + c + c + c);
	expect({" S", "S\\C.GIF"}, "BAD TARGET  S\nBAD TARGET S\\C.GIF\n");
	expect({"-f", " A.GIF", " S\\*"}, "A.GIF\nS\\ C.GIF\n");
}

TEST_F(Tavro, TargetsResolveIgnoringCase)
{
	put("PICS/PIC.GIF", header(320, 200, 0xB3));
	put("PICS/SUB/DEEP.GIF", header(64, 64, 0x00));
	expect({"pics\\pic.gif", "Pics/Sub/deep.gif", "pics\\*.gif"},
	       " G       13  320 x  200 @  16 pics\\PIC.GIF\n"
	       "         13   64 x   64 @   2 Pics/Sub/DEEP.GIF\n"
	       " G       13  320 x  200 @  16 pics\\PIC.GIF\n");
}

TEST_F(Tavro, DriveCIsTheHostRoot)
{
	put("A.GIF", header(320, 200, 0xB3));
	put("PICS/SUB/DEEP.GIF", header(64, 64, 0x00));
	expect({"C:" + t.path + "\\PICS\\SUB", "c:" + t.path + "/pics/sub/*.*"},
	       "         13   64 x   64 @   2 C:" + t.path +
	           "\\PICS\\SUB/DEEP.GIF\n"
	           "         13   64 x   64 @   2 c:" +
	           t.path + "/pics/sub/DEEP.GIF\n");
	expect({"D:" + t.path + "\\PICS\\SUB", "C:PICS\\SUB\\DEEP.GIF"},
	       "BAD TARGET D:" + t.path +
	           "\\PICS\\SUB\n"
	           "         13   64 x   64 @   2 C:PICS\\SUB\\DEEP.GIF\n");
	/* A drive alone and a drive-relative directory, joined as typed. */
	expect({"-f", "C:", "c:pics\\sub"}, "C:A.GIF\nc:pics\\sub/DEEP.GIF\n",
	       0, TO_PIPE);
}

/* Each separator the expansion adds is the one the program writes ('|' in
 * the table); what the target holds is kept as typed. */
TEST_F(Tavro, PathForms)
{
	put("A.GIF", header(320, 200, 0xB3));
	put("pics/A.GIF", header(320, 200, 0xB3));
	fs::create_directories(t.at("SUB"));
	const struct {
		const char *in; /* where it runs, below the directory */
		Args targets;
		std::string path;
	} cases[] = {
	    {"", {}, ".|A.GIF"},
	    {"", {"."}, ".|A.GIF"},
	    {"", {"pics"}, "pics|A.GIF"},
	    {"", {"PICS"}, "PICS|A.GIF"},
	    {"SUB", {".."}, "..|A.GIF"},
	    {"SUB", {"..\\pics"}, "..\\pics|A.GIF"},
	    {"", {t.path + "/pics"}, t.path + "/pics|A.GIF"},
	    {"", {"pics\\*.GIF"}, "pics\\A.GIF"},
	    {"", {"pics/*.GIF"}, "pics/A.GIF"},
	    {"", {"pics\\a.gif"}, "pics\\A.GIF"},
	    {"", {"pics/"}, "pics/|A.GIF"},
	    {"", {"pics\\"}, "pics\\|A.GIF"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.targets));
		Args args = {"-f"};
		args.insert(args.end(), c.targets.begin(), c.targets.end());
		Outcome o =
		    run_in(t.at(c.in), program(TAVRO_BIN), args, TO_PIPE);
		EXPECT_EQ(o.out, w(c.path + "\n"));
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 0);
	}
	expect({"pics"}, w(" G       13  320 x  200 @  16 pics|A.GIF\n"));
}

/* The -f list is for other programs: plain POSIX ones open every path of
 * a directory, of the current directory and of an absolute target. */
TEST_F(Tavro, FrontEndListOpensInPosixPrograms)
{
	put("pics/A.GIF", header(320, 200, 0xB3));
	put("pics/B.GIF", header(1, 1, 0x07));
	put("pics/with space.gif", header(1, 1, 0x07));
	put("C.GIF", header(2, 2, 0x00));
	put("deep/er/D.GIF", header(3, 3, 0x00));
	const std::string abs = t.at("deep/er");
	const std::string cmd =
	    "'" + std::string(TAVRO_BIN) + "' -f pics . '" + abs + "'";
	Outcome o = run_in(t.path, "/bin/sh", {"-c", cmd});
	ASSERT_EQ(o.status, 0);
	std::istringstream in(o.out);
	std::vector<std::string> paths;
	std::string l;
	int dir = open(t.path.c_str(), O_RDONLY | O_DIRECTORY);
	ASSERT_GE(dir, 0);
	while (std::getline(in, l)) {
		int fd = openat(dir, l.c_str(), O_RDONLY);
		EXPECT_GE(fd, 0) << l;
		if (fd >= 0)
			close(fd);
		paths.push_back(l);
	}
	close(dir);
	std::sort(paths.begin(), paths.end());
	EXPECT_EQ(paths, (std::vector<std::string>{"./C.GIF", abs + "/D.GIF",
	                                           "pics/A.GIF", "pics/B.GIF",
	                                           "pics/with space.gif"}));

	/* As the documents hand the list to xargs: a line is a path. */
	o = run_in(t.path, "/bin/sh", {"-c", cmd + " | xargs -d '\\n' ls"},
	           TO_FILE, false, {"LC_ALL=C"});
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
	std::string want;
	for (const std::string &p : paths)
		want += p + "\n";
	EXPECT_EQ(o.out, want);
}

TEST_F(Tavro, SummaryLineLayouts)
{
	Bytes b = header(320, 200, 0xF3);
	gifgen::colmap(b, 16);
	b.resize(987, 0);
	put("PICS/A.GIF", b);
	expect_line_and_block(
	    "PICS\\A.GIF", " G      987  320 x  200 @  16 PICS\\A.GIF\n",
	    " G-     987  320 x  200 @  16 C8 P4 B0   PICS\\A.GIF\n"
	    "        UNEXPECTED EOF!\n");
}

TEST_F(Tavro, SizesOfTwoGibibytesAndMore)
{
	Bytes b = header(16, 16, 0x00);
	gifgen::term(b);
	put("BIG.GIF", b);
	/* Sparse: no disk space is used for the hole. */
	ASSERT_EQ(truncate(t.at("BIG.GIF").c_str(), 3LL << 30), 0);
	expect_line_and_block(
	    "BIG.GIF", "   3221225472   16 x   16 @   2 BIG.GIF\n",
	    "  -3221225472   16 x   16 @   2 C1 P1 B0   BIG.GIF\n"
	    "        GIF terminator and 3221225458 extra characters\n");
}

/* The worked examples: a whole block of output each, byte for byte. */
TEST_F(Tavro, WorkedExamples)
{
	Bytes a = example_a();
	ASSERT_EQ(a.size(), 955u);
	put("PICS/A.GIF", a);

	Bytes b = example_b();
	ASSERT_EQ(b.size(), 993u);
	put("PICS/B.GIF", b);

	expect(
	    {"-l", "PICS\\A.GIF", "PICS\\B.GIF"},
	    " G-     955  320 x  200 @ 256 C8 P8 B0   PICS\\A.GIF\n"
	    "        GS      160BY     1BL C8  320 x  200 @ 256    0L    0T\n"
	    "        GIF terminator\n"
	    "        ----------\n"
	    " G-     993  640 x  480 @  16 C4 P4 B0   PICS\\B.GIF\n"
	    "        Extension: func 254        20BY     1BL\n"
	    "        LI      100BY     2BL C8  200 x  150 @ 256  100L   50T\n"
	    "        GS        9BY     1BL C4  640 x  480 @  16    0L    0T\n"
	    "        GIF terminator and 3 extra characters\n"
	    "        ----------\n");
	expect({"-f", "-l", "PICS\\A.GIF", "PICS\\B.GIF"},
	       "PICS\\A.GIF\nPICS\\B.GIF\n", 0, TO_PIPE);
}

struct WalkCase {
	const char *what;
	Bytes bytes;      /* everything behind a 16-color header with a
	                     global map */
	const char *walk; /* the lines between summary and separator */
};

using gifgen::cat;
using gifgen::piece;

const Bytes kMap16 = piece(gifgen::colmap, 16);

const Bytes kTerm = piece(gifgen::term);

const WalkCase kWalkCases[] = {
    {"global map cut short", Bytes(47, 1),
     "        ERROR READING GLOBAL COLOR MAP\n"},
    {"nothing behind the global map", kMap16, "        UNEXPECTED EOF!\n"},
    {"junk only", cat({kMap16, Bytes{0, 1, 2, 0xFF}}),
     "        UNEXPECTED EOF!\n"},
    {"image descriptor cut", cat({kMap16, Bytes{',', 1, 2, 3, 4, 5}}),
     "        ERROR IN IMAGE DESCRIPTOR\n"},
    {"local map cut",
     cat({kMap16,
          dropped(piece(gifgen::rawimage, 0, 0, 4, 4, 0x87, 8, {}), 300)}),
     "        ERROR IN LOCAL COLOR MAP\n"},
    {"local map short by one",
     cat({kMap16,
          dropped(piece(gifgen::rawimage, 0, 0, 4, 4, 0x81, 2, {}), 3)}),
     "        ERROR IN LOCAL COLOR MAP\n"},
    {"image data cut inside a sub-block",
     cat({kMap16,
          dropped(piece(gifgen::rawimage, 0, 0, 4, 4, 0, 2, {10, 10}), 6)}),
     "        ERROR IN IMAGE\n"},
    {"image chain without its end",
     cat({kMap16,
          dropped(piece(gifgen::rawimage, 0, 0, 4, 4, 0, 2, {10, 10}), 1)}),
     "        ERROR IN IMAGE\n"},
    {"image without code byte",
     cat({kMap16, dropped(piece(gifgen::rawimage, 0, 0, 4, 4, 0, 2, {}), 2)}),
     "        ERROR IN IMAGE\n"},
    {"extension cut", cat({kMap16, dropped(piece(gifgen::ext, 1, {30}), 10)}),
     "        ERROR IN EXTENSION BLOCK\n"},
    {"extension without function code", cat({kMap16, Bytes{'!'}}),
     "        ERROR IN EXTENSION BLOCK\n"},
    {"empty chains",
     cat({kMap16, piece(gifgen::ext, 0, {}),
          piece(gifgen::rawimage, 0, 0, 1, 1, 0, 2, {}), kTerm}),
     "        Extension: func   0         0BY     0BL\n"
     "        GS        0BY     0BL C2    1 x    1 @  16    0L    0T\n"
     "        GIF terminator\n"},
    {"local count, then the screen's",
     cat({kMap16, piece(gifgen::rawimage, 1, 2, 3, 4, 0x87, 8, {5}),
          piece(gifgen::rawimage, 0, 0, 8, 8, 0x45, 2, {1}),
          piece(gifgen::rawimage, 0, 0, 8, 8, 0x80, 2, {1}), kTerm}),
     "        LS        5BY     1BL C8    3 x    4 @ 256    1L    2T\n"
     "        GI        1BY     1BL C2    8 x    8 @  16    0L    0T\n"
     "        LS        1BY     1BL C2    8 x    8 @   2    0L    0T\n"
     "        GIF terminator\n"},
    {"one extra character", cat({kMap16, kTerm, Bytes{0}}),
     "        GIF terminator and 1 extra characters\n"},
    {"several extra characters", cat({kMap16, kTerm, Bytes(17, ';')}),
     "        GIF terminator and 17 extra characters\n"},
    {"bytes between blocks skipped",
     cat({kMap16, Bytes{0, 0xFF, 'x'}, piece(gifgen::ext, 255, {255, 1}),
          Bytes{'G', 0}, kTerm}),
     "        Extension: func 255       256BY     2BL\n"
     "        GIF terminator\n"},
    {"stray terminator ends the walk",
     cat({kMap16, piece(gifgen::ext, 1, {2}), Bytes{7, ';'},
          piece(gifgen::rawimage, 0, 0, 1, 1, 0, 2, {1}), kTerm}),
     "        Extension: func   1         2BY     1BL\n"
     "        GIF terminator and 15 extra characters\n"},
    {"stray separator starts an image",
     cat({kMap16, Bytes{0, ',', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kTerm}),
     "        GS        0BY     0BL C0    0 x    0 @  16    0L    0T\n"
     "        GIF terminator\n"},
    {"wide values push columns",
     cat({kMap16,
          piece(gifgen::rawimage, 40000, 65535, 65535, 32768, 0, 12, {}),
          kTerm}),
     "        GS        0BY     0BL C12 65535 x 32768 @  16 40000L 65535T\n"
     "        GIF terminator\n"},
};

TEST_F(Tavro, WalkLines)
{
	const std::string summary_head = " G-";
	for (const WalkCase &c : kWalkCases) {
		SCOPED_TRACE(c.what);
		Bytes b = cat({header(64, 48, 0xB3), c.bytes});
		put("T.GIF", b);
		char summary[128];
		snprintf(summary, sizeof summary,
		         " G-%8zu   64 x   48 @  16 C4 P4 B0   T.GIF\n",
		         b.size());
		expect({"-l", "T.GIF"}, summary + std::string(c.walk) + kSep);
		for (const Args &a :
		     {Args{"T.GIF"}, Args{"-l", "T.GIF"}, Args{"-t", "T.GIF"},
		      Args{"-l", "-t", "T.GIF"}})
			expect_json(a);
	}
}

TEST_F(Tavro, WalkCountsBeyondFiveDigits)
{
	/* 100000 one-byte sub-blocks: the block count takes six columns. */
	Bytes b = header(2, 2, 0x00);
	gifgen::idesc(b, 0, 0, 2, 2, 0);
	gifgen::chain(b, 2, std::vector<unsigned>(100000, 1));
	gifgen::term(b);
	put("MANY.GIF", b);
	ASSERT_EQ(b.size(), 200026u);
	expect({"-l", "MANY.GIF"},
	       "  -  200026    2 x    2 @   2 C1 P1 B0   MANY.GIF\n"
	       "        GS   100000BY 100000BL C2    2 x    2 @   2    0L    "
	       "0T\n"
	       "        GIF terminator\n" +
	           std::string(kSep));
}

/* GIF89a, on request with -9. */

const std::string kLine87 = " G       13  320 x  200 @  16 A87.GIF\n";
const std::string kLine89 = "         13   48 x   40 @   2 N89.GIF\n";

class V89 : public Tavro
{
      protected:
	void SetUp() override
	{
		put("A87.GIF", header(320, 200, 0xB3));
		/* Sort flag set and an aspect ratio: valid in GIF89a. */
		put("N89.GIF", header(48, 40, 0x08, 0, 49, "GIF89a"));
		put("T.TXT", text("t"));
	}
};

TEST_F(V89, OptionStandsAnywhereAndIgnoresItsTail)
{
	const std::string show = "   T.TXT                : NOT A GIF FILE\n";
	const std::string not89 = "   N89.GIF              : NOT A GIF FILE\n";
	const struct {
		Args args;
		std::string want;
	} cases[] = {
	    {{"A87.GIF", "N89.GIF", "T.TXT"}, kLine87},
	    {{"-s", "A87.GIF", "N89.GIF", "T.TXT"}, kLine87 + not89 + show},
	    {{"-9", "A87.GIF", "N89.GIF", "T.TXT"}, kLine87 + kLine89},
	    {{"A87.GIF", "-9", "N89.GIF"}, kLine87 + kLine89},
	    {{"N89.GIF", "A87.GIF", "-9"}, kLine89 + kLine87},
	    {{"-9x", "N89.GIF"}, kLine89},
	    {{"-99", "N89.GIF"}, kLine89},
	    {{"-9", "-9", "N89.GIF"}, kLine89},
	    {{"-9s", "N89.GIF", "T.TXT"}, kLine89},
	    {{"-s", "-9l", "N89.GIF", "T.TXT"}, kLine89 + show},
	    {{"-s9", "N89.GIF", "T.TXT"}, not89 + show},
	    {{"-l9", "N89.GIF"}, kSep},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect(c.args, c.want);
	}
	/* The usage screen stays as it is, -9 or not. */
	expect({"-9", "-x", "N89.GIF"}, kUsage, 3);
	expect({"-9", "-c0"}, kUsage, 3);
}

TEST_F(V89, CurrentDirectory)
{
	std::string want;
	for (const auto &e : fs::directory_iterator(t.path)) {
		std::string n = e.path().filename().string();
		if (n == "A87.GIF")
			want += w(" G       13  320 x  200 @  16 .|A87.GIF\n");
		else if (n == "N89.GIF")
			want += w("         13   48 x   40 @   2 .|N89.GIF\n");
	}
	expect({"-9"}, want);
}

/* A run whose standard error is a terminal and whose standard output is
 * a file. */
struct TermRun {
	std::string out, tty; /* tty: what the terminal showed */
	int status;
};

class Hint : public V89
{
      protected:
	/* A run with standard error on a terminal and standard output to a
	 * file; with errclosed set, standard output on the terminal and
	 * standard error closed. */
	TermRun run_tty(const Args &args, bool errclosed = false)
	{
		TempDir cap;
		const std::string outf = cap.at("out");
		std::vector<char *> argv = {const_cast<char *>(TAVRO_BIN)};
		for (const std::string &a : args)
			argv.push_back(const_cast<char *>(a.c_str()));
		argv.push_back(nullptr);
		int master, slave, st = 0;
		TermRun r;
		if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
			abort();
		fflush(nullptr);
		pid_t pid = fork();
		if (pid < 0)
			abort();
		if (pid == 0) {
			int in = open("/dev/null", O_RDONLY);
			int out = open(outf.c_str(),
			               O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (in < 0 || out < 0 || dup2(in, 0) < 0 ||
			    dup2(errclosed ? slave : out, 1) < 0 ||
			    dup2(slave, 2) < 0 || chdir(t.path.c_str()) != 0)
				_exit(126);
			if (errclosed)
				close(2);
			close(master);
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
};

/* A run that lists nothing but passed over GIF89a files for want of -9
 * says so, once, on standard error when that is a terminal (a terminal
 * ends its lines with "\r\n"); with anything listed, with -9, with files
 * the selection would not take either way, or when standard error is not
 * a terminal, it says nothing. */
TEST_F(Hint, PassedOverGif89aOnATerminal)
{
	put("M89.GIF", header(8, 8, 0x00, 0, 0, "GIF89a"));
	const std::string two =
	    "2 GIF89a FILES PASSED OVER; -9 LISTS THEM\r\n";
	const std::string one = "1 GIF89a FILE PASSED OVER; -9 LISTS IT\r\n";
	const std::string not89 = "   N89.GIF              : NOT A GIF FILE\n";
	const struct {
		Args args;
		std::string out, tty;
		int status;
	} cases[] = {
	    {{"N89.GIF", "M89.GIF", "T.TXT"}, "", two, 0},
	    {{"*89.GIF"}, "", two, 0},
	    {{"N89.GIF"}, "", one, 0},
	    {{"N89.GIF", "N89.GIF"}, "", two, 0},
	    {{"-f", "N89.GIF", "M89.GIF"}, "", two, 0},
	    {{"-s", "N89.GIF"}, not89, one, 0},
	    {{"-l", "N89.GIF"}, kSep, one, 0},
	    {{"-w48", "N89.GIF", "M89.GIF"}, "", one, 0},
	    {{"N89.GIF", "NONE.GIF"}, "BAD TARGET NONE.GIF\n", one, 0},
	    /* Something listed, or nothing passed over for want of -9. */
	    {{"A87.GIF", "N89.GIF"}, kLine87, "", 0},
	    {{"-9", "N89.GIF"}, kLine89, "", 0},
	    {{"-c256", "N89.GIF"}, "", "", 0},
	    {{"T.TXT", "NONE.GIF"}, "BAD TARGET NONE.GIF\n", "", 0},
	    {{"-x", "N89.GIF"}, kUsage, "", 3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		TermRun r = run_tty(c.args);
		EXPECT_EQ(r.out, c.out);
		EXPECT_EQ(r.tty, c.tty);
		EXPECT_EQ(r.status, c.status);
		/* Not a terminal: nothing. */
		Outcome o = run(c.args);
		EXPECT_EQ(o.out, c.out);
		EXPECT_EQ(o.err, "");
	}
}

/* With standard error closed, the -f list may take its handle: the hint
 * never lands in the list, nor anywhere else but a standard error of its
 * own. */
TEST_F(Hint, NeverInTheList)
{
	/* -t checks GIF89a files, so its list holds the damaged one, and
	 * nothing else. */
	struct Case {
		Args args;
		std::string tty;
		int status;
	} cases[] = {{{"-f", "N89.GIF"}, "", 0},
	             {{"-t", "-f", "N89.GIF"}, "N89.GIF\r\n", 1},
	             {{"N89.GIF"}, "", 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		TermRun r = run_tty(c.args, true);
		EXPECT_EQ(r.tty, c.tty);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.status, c.status);
	}
	/* Something listed: the list alone on the terminal. */
	TermRun r = run_tty({"-f", "N89.GIF", "A87.GIF"}, true);
	EXPECT_EQ(r.tty, "A87.GIF\r\n");
}

TEST_F(V89, ThirdColumnUnderLong)
{
	put("RB.GIF", [] {
		Bytes b = header(8, 8, 0x08 | 0x80, 3);
		gifgen::colmap(b, 2);
		gifgen::term(b);
		return b;
	}());
	put("G89.GIF", [] {
		Bytes b = header(8, 8, 0x80 | 0x08 | 0x70, 3, 255, "GIF89a");
		gifgen::colmap(b, 2);
		gifgen::term(b);
		return b;
	}());
	put("R89.GIF", header(8, 8, 0, 0, 1, "GIF89a"));
	const std::string
	    rb = " GB      20    8 x    8 @   2 C1 P1 B3   RB.GIF\n"
	         "        GIF terminator\n" +
	         std::string(kSep),
	    a87 = " G-      13  320 x  200 @  16 C4 P4 B0   A87.GIF\n"
	          "        ERROR READING GLOBAL COLOR MAP\n" +
	          std::string(kSep);
	expect(
	    {"-9", "-l", "RB.GIF", "A87.GIF", "G89.GIF", "N89.GIF", "R89.GIF"},
	    rb + a87 +
	        " G9      20    8 x    8 @   2 C8 P1 B3   G89.GIF\n"
	        "        GIF terminator\n" +
	        kSep +
	        "  9      13   48 x   40 @   2 C1 P1 B0   N89.GIF\n"
	        "        UNEXPECTED EOF!\n" +
	        kSep +
	        "  9      13    8 x    8 @   2 C1 P1 B0   R89.GIF\n"
	        "        UNEXPECTED EOF!\n" +
	        kSep);
	/* Without -9 a GIF89a file gets its separator and nothing else. */
	expect({"-l", "RB.GIF", "A87.GIF", "G89.GIF", "N89.GIF"},
	       rb + a87 + kSep + kSep);
	expect({"-l", "-s", "G89.GIF"},
	       "   G89.GIF              : NOT A GIF FILE\n" +
	           std::string(kSep));
}

/* A piece of a GIF's bytes: what it is, where it ends, and for an image
 * where its descriptor and its local map end. */
struct Piece {
	const char *kind;   /* "map", "ext", "image" or "term" */
	size_t end;         /* offset behind the piece */
	size_t mapend = 0;  /* an image: offset behind its descriptor and
	                       local map */
	size_t descend = 0; /* an image: offset behind its descriptor */
};

/* A GIF89a animation with one of each extension: the walk lists them as
 * extension blocks and one image line per frame. With pieces set, the
 * pieces behind the header, in order. */
Bytes
anim89(std::vector<Piece> *pieces = nullptr)
{
	Bytes b = header(48, 48, 0xFB, 2, 49, "GIF89a");
	std::vector<Piece> v;
	auto mark = [&](const char *kind, size_t descend = 0,
	                size_t mapend = 0) {
		v.push_back({kind, b.size(), mapend, descend});
	};
	/* A 16 by 16 image with the map of colors entries (none: 0). */
	auto image = [&](unsigned left, unsigned top, unsigned flags,
	                 unsigned colors, unsigned code,
	                 const std::vector<unsigned> &counts) {
		gifgen::idesc(b, left, top, 16, 16, flags);
		size_t d = b.size();
		if (colors != 0)
			gifgen::colmap(b, colors);
		size_t m = b.size();
		gifgen::chain(b, code, counts);
		mark("image", d, m);
	};

	gifgen::colmap(b, 16);
	mark("map");
	gifgen::loop(b, 0);
	mark("ext");
	gifgen::comment(b, "hello");
	mark("ext");
	gifgen::gce(b, 2, 10, true, 0);
	mark("ext");
	image(0, 0, 0x00, 0, 4, {20});
	gifgen::gce(b, 1, 10, false);
	mark("ext");
	image(8, 8, 0x82, 8, 3, {255, 5});
	gifgen::gce(b, 0, 0, true, 7);
	mark("ext");
	image(32, 0, 0x40, 0, 4, {1});
	gifgen::plaintext(b, 0, 32, 2, 1, 1, 0, "hi");
	mark("ext");
	gifgen::term(b);
	mark("term");
	if (pieces != nullptr)
		*pieces = v;
	return b;
}

const char kAnimWalk[] =
    "        Extension: func 255        14BY     2BL\n"
    "        Extension: func 254         5BY     1BL\n"
    "        Extension: func 249         4BY     1BL\n"
    "        GS       20BY     1BL C4   16 x   16 @  16    0L    0T\n"
    "        Extension: func 249         4BY     1BL\n"
    "        LS      260BY     2BL C3   16 x   16 @   8    8L    8T\n"
    "        Extension: func 249         4BY     1BL\n"
    "        GI        1BY     1BL C4   16 x   16 @  16   32L    0T\n"
    "        Extension: func   1        14BY     2BL\n"
    "        GIF terminator\n";

TEST_F(V89, AnimationWalk)
{
	Bytes b = anim89();
	ASSERT_EQ(b.size(), 478u);
	put("ANIM.GIF", b);
	expect({"-9", "-l", "ANIM.GIF"},
	       " G9     478   48 x   48 @  16 C8 P4 B2   ANIM.GIF\n" +
	           std::string(kAnimWalk) + kSep);
	expect({"-9", "ANIM.GIF"}, " G      478   48 x   48 @  16 ANIM.GIF\n");
	expect({"-l", "ANIM.GIF"}, kSep);
	expect({"ANIM.GIF"}, "");
	for (const Args &a :
	     {Args{"-9", "-l", "ANIM.GIF"}, Args{"-9", "ANIM.GIF"},
	      Args{"-l", "ANIM.GIF"}, Args{"-t", "-l", "ANIM.GIF"}})
		expect_json(a);
}

TEST_F(V89, Selections)
{
	put("N256.GIF", header(640, 480, 0xFF, 0, 255, "GIF89a"));
	put("WIDE89.GIF", header(40000, 32768, 0x89, 0, 0, "GIF89a"));
	const std::map<std::string, std::string> lines = {
	    {"A87.GIF", kLine87},
	    {"N89.GIF", kLine89},
	    {"N256.GIF", " G       13  640 x  480 @ 256 N256.GIF\n"},
	    {"WIDE89.GIF", " G       13 40000 x 32768 @   4 WIDE89.GIF\n"},
	};
	const Args targets = {"A87.GIF", "N89.GIF", "N256.GIF", "WIDE89.GIF"};
	const std::vector<Selection> cases = {
	    {{"-9"}, {"A87.GIF", "N89.GIF", "N256.GIF", "WIDE89.GIF"}},
	    {{"-9", "-c256"}, {"N256.GIF"}},
	    {{"-9", "-cl16"}, {"N89.GIF", "WIDE89.GIF"}},
	    {{"-9", "-cg2"}, {"A87.GIF", "N256.GIF", "WIDE89.GIF"}},
	    {{"-9", "-w48"}, {"N89.GIF"}},
	    {{"-9", "-wg320"}, {"N256.GIF", "WIDE89.GIF"}},
	    {{"-9", "-hg32767"}, {"WIDE89.GIF"}},
	    {{"-9", "-hl200"}, {"N89.GIF"}},
	    {{"-9", "-cg2", "-wl1000", "-h480"}, {"N256.GIF"}},
	    {{"-c256"}, {}},
	    {{"-cl256"}, {"A87.GIF"}},
	    {{"-wg10"}, {"A87.GIF"}},
	};
	expect_selected(cases, targets, lines, false);
}

TEST_F(V89, FrontEndListsGif89aToo)
{
	const Args targets = {"A87.GIF", "T.TXT", "N89.GIF"};
	const struct {
		Args opts;
		const char *want;
	} cases[] = {
	    {{"-f", "-9"}, "A87.GIF\nN89.GIF\n"},
	    {{"-9", "-f"}, "A87.GIF\nN89.GIF\n"},
	    {{"-l", "-s", "-f", "-9"}, "A87.GIF\nN89.GIF\n"},
	    {{"-9", "-f", "-c2"}, "N89.GIF\n"},
	    {{"-f"}, "A87.GIF\n"},
	    {{"-f", "-f", "-9"}, ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.opts));
		Args args = c.opts;
		args.insert(args.end(), targets.begin(), targets.end());
		expect(args, c.want, 0, TO_PIPE);
		expect(args, c.want, 0, TO_FILE);
	}
}

/* The lines of a walk, each with its line end. */
std::vector<std::string>
lines_of(const std::string &text)
{
	std::vector<std::string> v;
	std::istringstream in(text);

	for (std::string l; std::getline(in, l);)
		v.push_back(l + "\n");
	return v;
}

/* One block of output per file: the lines up to and with its separator. */
std::vector<std::string>
blocks(const std::string &out)
{
	std::vector<std::string> v(1);
	std::istringstream in(out);

	for (std::string l; std::getline(in, l);) {
		v.back() += l + "\n";
		if (l + "\n" == kSep)
			v.emplace_back();
	}
	return v;
}

/* What -9 -l lists for the first k bytes (13 or more) of the GIF of the
 * pieces, named name: the summary line, the lines of the pieces that are
 * whole (walk), and the line that says where the cut fell. */
std::string
cut_listing(const std::vector<Piece> &pieces,
            const std::vector<std::string> &walk, size_t k,
            const std::string &name)
{
	char summary[128];
	snprintf(summary, sizeof summary,
	         " G9%8zu   48 x   48 @  16 C8 P4 B2   %s\n", k, name.c_str());
	std::string want = summary;
	size_t i = 0, start = 13;
	for (; i < pieces.size() && pieces[i].end <= k; i++) {
		if (i > 0)
			want += walk[i - 1];
		start = pieces[i].end;
	}
	if (i == pieces.size())
		return want + kSep;
	const Piece &p = pieces[i];
	std::string close;
	if (std::string(p.kind) == "map")
		close = "ERROR READING GLOBAL COLOR MAP";
	else if (k == start)
		close = "UNEXPECTED EOF!";
	else if (std::string(p.kind) == "ext")
		close = "ERROR IN EXTENSION BLOCK";
	else if (k < p.descend)
		close = "ERROR IN IMAGE DESCRIPTOR";
	else if (k < p.mapend)
		close = "ERROR IN LOCAL COLOR MAP";
	else
		close = "ERROR IN IMAGE";
	return want + "        " + close + "\n" + kSep;
}

/* Every prefix of the animation: with -9 a summary line from 13 bytes on,
 * the lines of the blocks that are whole, and one closing line that names
 * where the cut fell; without -9 nothing of it. */
TEST_F(V89, TruncationSweep)
{
	std::vector<Piece> pieces;
	Bytes b = anim89(&pieces);
	std::vector<std::string> walk = lines_of(kAnimWalk);
	ASSERT_EQ(walk.size(), pieces.size() - 1);

	Args names;
	std::string want, want87, wants87;
	for (size_t k = 0; k <= b.size(); k++) {
		std::string name = "C";
		name += std::to_string(k) + ".GIF";
		put(name, Bytes(b.begin(), b.begin() + (long)k));
		names.push_back(name);
		char nag[64];
		snprintf(nag, sizeof nag, "   %-20s : NOT A GIF FILE\n",
		         name.c_str());
		wants87 += nag;
		want87 += kSep;
		if (k < 13)
			want += std::string(nag) + kSep;
		else
			want += cut_listing(pieces, walk, k, name);
	}
	const struct {
		Args opts;
		std::string want;
	} runs[] = {
	    {{"-9", "-l", "-s"}, want},
	    {{"-l"}, want87},
	    {{"-s"}, wants87},
	};
	for (const auto &r : runs) {
		SCOPED_TRACE(testing::PrintToString(r.opts));
		Args args = r.opts;
		args.insert(args.end(), names.begin(), names.end());
		Outcome o = run(args);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 0);
		std::vector<std::string> got = blocks(o.out),
		                         exp = blocks(r.want);
		ASSERT_EQ(got.size(), exp.size());
		for (size_t i = 0; i < got.size(); i++)
			EXPECT_EQ(got[i], exp[i]) << "file " << i;
		expect_json(args);
	}
	/* Every cut under -t, with and without the blocks' lines. */
	for (const char *o : {"-t", "-l"}) {
		Args args = {o, "-t", "-s"};
		args.insert(args.end(), names.begin(), names.end());
		expect_json(args);
	}
}

/* One 8 by 8 image whose chain fills the file up to offset p with
 * sub-blocks, and then a sub-block of count c at p (none for 0) before its
 * end; *bytes and *blocks are the data bytes and sub-blocks of the chain. */
Bytes
chain_to(size_t p, unsigned c, size_t *bytes, size_t *blocks)
{
	const size_t start = 24; /* header, descriptor and code byte */
	std::vector<unsigned> counts;

	for (size_t d = p - start; d > 0;) {
		size_t n = d == 257 ? 128 : std::min<size_t>(d, 256);
		counts.push_back((unsigned)(n - 1));
		d -= n;
	}
	*blocks = counts.size();
	*bytes = p - start - *blocks;
	if (c > 0) {
		counts.push_back(c);
		(*blocks)++;
		*bytes += c;
	}
	Bytes b = header(8, 8, 0x00);
	gifgen::idesc(b, 0, 0, 8, 8, 0);
	gifgen::chain(b, 8, counts);
	gifgen::term(b);
	return b;
}

/* Sub-blocks of count 0, 1, 254 and 255 placed so that their count byte
 * or their data straddles the end of the walk's stream buffer, whole and
 * cut at each point around it: every byte is taken once, whichever fill
 * of the buffer holds it. */
TEST_F(Tavro, SubBlocksAcrossTheStreamBuffer)
{
	const size_t edge = dos::WALKBUF;
	Args args = {"-l"};
	std::string want;
	int k = 0;
	for (unsigned c : {0u, 1u, 254u, 255u}) {
		std::vector<size_t> at = {edge - 1 - c, edge - 1 - c / 2,
		                          edge - 1, edge};
		std::sort(at.begin(), at.end());
		at.erase(std::unique(at.begin(), at.end()), at.end());
		for (size_t p : at) {
			size_t bytes, blocks;
			Bytes b = chain_to(p, c, &bytes, &blocks);
			ASSERT_EQ(b[p], c) << p;
			const size_t chainend = b.size() - 1;
			std::vector<size_t> cuts = {b.size(), p, p + 1};
			if (c >= 2)
				cuts.push_back(p + 1 + c / 2);
			if (c >= 1)
				cuts.push_back(p + 1 + c);
			for (size_t cut : cuts) {
				char name[16], line[160];
				snprintf(name, sizeof name, "S%03d.GIF", k++);
				put(name, Bytes(b.begin(), b.begin() + cut));
				args.push_back(name);
				snprintf(
				    line, sizeof line,
				    "  -%8zu    8 x    8 @   2 C1 P1 B0   %s\n",
				    cut, name);
				want += line;
				if (cut < chainend) {
					want += "        ERROR IN IMAGE\n";
				} else {
					snprintf(
					    line, sizeof line,
					    "        GS %8zuBY %5zuBL C8    8 "
					    "x    8 @   2    0L    0T\n",
					    bytes, blocks);
					want += line;
					want +=
					    cut == chainend
					        ? "        UNEXPECTED EOF!\n"
					        : "        GIF terminator\n";
				}
				want += kSep;
			}
		}
	}
	expect(args, want);
}

} // namespace

namespace
{

/* One command line of a documented session and what it prints. */
struct Step {
	std::string cmd;
	std::string want;
};

/* Replays a session as a reader types it: each command line, in order,
 * through the shell in one fresh directory of the samples, with the
 * program beside that directory as ../tavro and, with on_path, as tavro
 * on the search path. Standard error joins standard output, as on a
 * terminal; the whole output is compared, and the shell must end with 0. */
void
replay(const std::vector<Step> &steps, bool on_path)
{
	TempDir root;
	const std::string samples = root.at("samples"), bin = root.at("tavro");
	const std::string prog = program(TAVRO_BIN);
	const bool wrapped = prog != TAVRO_BIN;
	std::vector<std::string> env;
	const char *path = getenv("PATH");

	ASSERT_EQ(mkdir(samples.c_str(), 0755), 0);
	ASSERT_EQ(run_in(samples, MKSAMPLES_BIN, {samples}).status, 0);
	if (wrapped) {
		/* A build for another host runs through its wrapper. */
		put_file(bin, text("#!/bin/sh\nexec '" +
		                   std::string(getenv("TAVRO_WRAPPER")) +
		                   "' '" + prog + "' \"$@\"\n"));
		ASSERT_EQ(chmod(bin.c_str(), 0755), 0);
	} else {
		ASSERT_EQ(symlink(prog.c_str(), bin.c_str()), 0);
	}
	if (on_path)
		env.push_back("PATH=" + root.path + ":" +
		              (path != nullptr ? path : "/usr/bin:/bin"));
	for (const Step &st : steps) {
		SCOPED_TRACE(st.cmd);
		Outcome o =
		    run_in(samples, "/bin/sh", {"-c", "exec 2>&1\n" + st.cmd},
		           TO_FILE, false, env);
		EXPECT_EQ(wrapped ? unix_lines(o.out) : o.out, st.want);
		EXPECT_EQ(o.status, 0);
	}
}

/* Adds a line of a session: a command after its "$ " prompt, or a line of
 * what the last command prints. */
void
session_line(std::vector<Step> *steps, const std::string &l)
{
	if (l.rfind("$ ", 0) == 0)
		steps->push_back({l.substr(2), ""});
	else if (steps->empty())
		ADD_FAILURE() << "output before the first command: " << l;
	else
		steps->back().want += l + "\n";
}

/* The README's session, typed in build/samples as the README says, is what
 * the program prints. */
TEST(Readme, SessionIsWhatTheProgramPrints)
{
	std::ifstream in(README_MD);
	std::vector<Step> steps;
	std::string l;
	bool inblock = false;

	while (std::getline(in, l)) {
		if (!inblock) {
			inblock = l == "```console";
			continue;
		}
		if (l == "```")
			break;
		session_line(&steps, l);
	}
	EXPECT_GE(steps.size(), 3u);
	for (Step &st : steps) {
		EXPECT_EQ(st.cmd.rfind("../tavro ", 0), 0u) << st.cmd;
		/* The session types no separator behind the program's name:
		 * each one in its output is the program's own. */
		EXPECT_EQ(st.cmd.find_first_of("\\/", 9), std::string::npos)
		    << st.cmd;
		std::replace(st.want.begin(), st.want.end(), '/', '|');
		st.want = written(program(TAVRO_BIN), st.want);
	}
	replay(steps, false);
}

/* Lines of a text file. */
std::vector<std::string>
lines_of(const char *path)
{
	std::ifstream in(path);
	std::vector<std::string> v;
	std::string l;

	while (std::getline(in, l))
		v.push_back(l);
	return v;
}

/* The package's copyright file carries the licence word for word, and its
 * holder and year, in the machine-readable form. */
TEST(Package, CopyrightCarriesTheLicence)
{
	std::vector<std::string> lic = lines_of(LICENSE_FILE),
	                         cr = lines_of(COPYRIGHT_FILE), text, body;
	std::string holder;
	size_t k;

	ASSERT_GE(lic.size(), 5u);
	ASSERT_FALSE(cr.empty());
	EXPECT_EQ(cr[0], "Format: https://www.debian.org/doc/packaging-manuals/"
	                 "copyright-format/1.0/");
	for (k = 0; k < lic.size() && lic[k].rfind("Copyright (c) ", 0) != 0;
	     k++)
		;
	ASSERT_LT(k, lic.size());
	holder = lic[k].substr(14);
	for (k++; k < lic.size() && lic[k].empty(); k++)
		;
	text.assign(lic.begin() + (long)k, lic.end());
	/* The stand-alone licence paragraph: the one after an empty line. */
	for (k = 1;
	     k < cr.size() && !(cr[k] == "License: ISC" && cr[k - 1].empty() &&
	                        k + 1 < cr.size() && cr[k + 1][0] == ' ');
	     k++)
		;
	ASSERT_LT(k, cr.size());
	for (k++; k < cr.size() && !cr[k].empty(); k++)
		body.push_back(cr[k] == " ." ? "" : cr[k].substr(1));
	EXPECT_EQ(body, text);
	EXPECT_EQ(std::count(cr.begin(), cr.end(), "Copyright: " + holder), 1)
	    << holder;
}

/* A line of an example as the formatters show it. The examples use these
 * escapes and no other, so that what the page shows is what it means. */
std::string
unroff(const std::string &l)
{
	static const std::pair<std::string, std::string> esc[] = {
	    {"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\&", ""}};
	std::string r;
	size_t i = 0;

	while (i < l.size()) {
		if (l[i] != '\\') {
			r += l[i++];
			continue;
		}
		size_t k = 0;
		while (k < std::size(esc) &&
		       l.compare(i, esc[k].first.size(), esc[k].first) != 0)
			k++;
		if (k == std::size(esc)) {
			ADD_FAILURE() << "unknown escape in an example: " << l;
			return r;
		}
		r += esc[k].second;
		i += esc[k].first.size();
	}
	return r;
}

/* The documents hand a -f list to xargs one line a path, as it is
 * written: every xargs they show splits at line ends only, so that a name
 * with a blank stays whole, and runs nothing for an empty list (-r), so
 * that a selection of nothing neither lists the whole directory nor fails
 * for want of a name. */
TEST(Docs, XargsTakesWholeLines)
{
	int seen = 0;
	for (const char *doc : {README_MD, MAN_PAGE}) {
		SCOPED_TRACE(doc);
		std::ifstream in(doc);
		std::string l;
		ASSERT_TRUE(in.good());
		while (std::getline(in, l)) {
			if (l.find("| xargs") == std::string::npos)
				continue;
			if (doc == std::string(MAN_PAGE))
				l = unroff(l);
			const std::string want = "| xargs -r -d '\\n' ";
			for (size_t at = l.find("| xargs");
			     at != std::string::npos;
			     at = l.find("| xargs", at + 1)) {
				EXPECT_EQ(l.compare(at, want.size(), want), 0)
				    << l;
				seen++;
			}
		}
	}
	EXPECT_GE(seen, 3);
	/* What -r spares: ls of no name lists the directory. */
	TempDir t;
	put_file(t.at("A.GIF"), gifgen::header(8, 8, 0));
	const std::string list = "'" + program(TAVRO_BIN) + "' -9 -f -wg99";
	Outcome o =
	    run_in(t.path, "/bin/sh", {"-c", list + " | xargs -r -d '\\n' ls"});
	EXPECT_EQ(o.out, "");
	EXPECT_EQ(o.status, 0);
	o = run_in(t.path, "/bin/sh", {"-c", list + " | xargs -d '\\n' ls"});
	EXPECT_EQ(o.out, "A.GIF\n");
}

/* The manual page's examples name every sample the build writes, and its
 * examples for a user's own files (the blocks without a prompt) give -9,
 * or -t, which checks GIF89a files too, since most GIF files are GIF89a
 * files. */
TEST(Docs, ManPageExamples)
{
	std::ifstream in(MAN_PAGE);
	std::string l, intro;
	bool examples = false, own = false, inex = false;
	int owns = 0;

	ASSERT_TRUE(in.good());
	while (std::getline(in, l)) {
		examples = examples || l == ".SH EXAMPLES";
		if (!examples)
			continue;
		inex = inex || l == ".EX";
		if (!inex)
			intro += l + " ";
		own = l == ".RS" || (own && l != ".RE");
		if (own && l.rfind("tavro ", 0) == 0) {
			EXPECT_TRUE(l.find(" \\-9 ") != std::string::npos ||
			            l.find(" \\-t ") != std::string::npos)
			    << l;
			owns++;
		}
	}
	EXPECT_GE(owns, 5);
	TempDir t;
	ASSERT_EQ(run_in(t.path, MKSAMPLES_BIN, {t.path}).status, 0);
	int samples = 0;
	for (const auto &e : fs::directory_iterator(t.path)) {
		const std::string n = e.path().filename().string();
		EXPECT_NE(intro.find(n), std::string::npos) << n;
		samples++;
	}
	EXPECT_GE(samples, 7);
}

/* Every example of the manual page with a prompt, one .EX block after the
 * other in one directory of the samples, is what the program prints. */
TEST(ManPage, ExamplesAreWhatTheProgramPrints)
{
	std::ifstream in(MAN_PAGE);
	std::vector<Step> steps;
	std::string l;
	bool inblock = false, first = false;
	int blocks = 0;

	ASSERT_TRUE(in.good());
	while (std::getline(in, l)) {
		if (!inblock) {
			inblock = first = l == ".EX";
			blocks += inblock;
			continue;
		}
		if (l == ".EE") {
			inblock = false;
			continue;
		}
		if (!l.empty() && (l[0] == '.' || l[0] == '\'')) {
			ADD_FAILURE() << "a request in an example: " << l;
			continue;
		}
		l = unroff(l);
		if (first && l.rfind("$ ", 0) != 0)
			ADD_FAILURE() << "an example that begins with " << l;
		first = false;
		session_line(&steps, l);
	}
	EXPECT_FALSE(inblock) << "an example without its .EE";
	EXPECT_GE(blocks, 5);
	EXPECT_GE(steps.size(), 10u);
	/* A '/' that the program prints is the separator it writes. */
	for (Step &st : steps) {
		std::replace(st.want.begin(), st.want.end(), '/', '|');
		st.want = written(program(TAVRO_BIN), st.want);
	}
	replay(steps, true);
}

/* The samples under each kind of run: the records of -j stand for the
 * listing, for every file, the text file and a bad target included. */
TEST(Json, EverySampleAndOption)
{
	TempDir t;
	ASSERT_EQ(run_in(t.path, MKSAMPLES_BIN, {t.path}).status, 0);
	const Args opts[] = {
	    {},           {"-l"},         {"-9"},
	    {"-9", "-l"}, {"-t"},         {"-t", "-l"},
	    {"-s"},       {"-c16", "-l"}, {"-9", "-wg64", "-s", "-l", "-t"},
	};
	for (const Args &o : opts)
		for (const Args &targets : {Args{"*", "NONE.GIF"}, Args{}}) {
			Args a = o;
			a.insert(a.end(), targets.begin(), targets.end());
			SCOPED_TRACE(testing::PrintToString(a));
			expect_json_in(t.path, a);
		}
}

/* The manual page's title names the version that the usage screen shows,
 * the one the build takes from the changelog. */
TEST(ManPage, TitleNamesTheProgramsVersion)
{
	TempDir t;
	std::ifstream in(MAN_PAGE);
	std::string l, title;
	const std::string banner = "TAVRO vers ";

	while (title.empty() && std::getline(in, l))
		if (l.rfind(".TH ", 0) == 0)
			title = l;
	Outcome o = run_in(t.path, program(TAVRO_BIN), {"-x"});
	size_t at = o.out.find(banner), end = o.out.find(" by ", at);
	ASSERT_NE(at, std::string::npos) << o.out;
	ASSERT_NE(end, std::string::npos) << o.out;
	std::string vers =
	    o.out.substr(at + banner.size(), end - at - banner.size());
	EXPECT_EQ(vers.size(), 4u) << vers;
	EXPECT_NE(title.find(" \"TAVRO " + vers + "\" "), std::string::npos)
	    << title;
}

} // namespace

namespace
{

/* The device and disk queries over real handles, through a program that
 * asks them: standard input is the discard device in every run. A native
 * program answers for the working directory's file system as dfree does
 * in this test; the run is taken again until the answer here was the
 * same before and after it, since another process may write meanwhile. */
TEST(DeviceQueries, ThroughAProgram)
{
	WorkDir t;
	const std::string devq = program(DEVQ_BIN);
	const bool native = devq == DEVQ_BIN;
	Outcome o;
	int32_t before = -2, after = -1;
	for (int i = 0; i < 100 && before != after; i++) {
		before = dfree("");
		o = run_in(t.path, devq, {"", "c:", "C:\\", "Q:", "a:"});
		after = native ? dfree("") : before;
	}
	ASSERT_EQ(before, after) << "free space never still";
	EXPECT_EQ(o.status, 0);
	std::istringstream in(o.out);
	std::string l;
	std::getline(in, l);
	EXPECT_EQ(l, "isdisplay 0 0 0");
	std::getline(in, l);
	EXPECT_EQ(l, "iskeybd 0 0 0");
	std::string answer;
	for (const char *drive : {"\"\"", "\"c:\"", "\"C:\\\""}) {
		SCOPED_TRACE(drive);
		ASSERT_TRUE(std::getline(in, l));
		std::string pre = std::string("dfree ") + drive + " ";
		ASSERT_EQ(l.substr(0, pre.size()), pre);
		if (answer.empty())
			answer = l.substr(pre.size());
		/* One drive: the same answer for each of its names. */
		EXPECT_EQ(l.substr(pre.size()), answer);
		if (native) {
			EXPECT_EQ(l, pre + std::to_string(before));
		}
	}
	ASSERT_FALSE(answer.empty());
	ASSERT_EQ(answer.find_first_not_of("0123456789"), std::string::npos)
	    << answer;
	EXPECT_LE(std::stoll(answer), 2147483647LL);
	std::getline(in, l);
	EXPECT_EQ(l, "dfree \"Q:\" -1");
	if (native) {
		/* On this host a: names no drive either. */
		std::getline(in, l);
		EXPECT_EQ(l, "dfree \"a:\" -1");
		/* The terminal is the console, both ways. */
		o = run_in(t.path, devq, {}, TO_TERMINAL);
		EXPECT_NE(o.out.find("isdisplay 0 2 0\r\niskeybd 0 1 0\r\n"),
		          std::string::npos)
		    << o.out;
	}
}

} // namespace

namespace
{

/* -t: the image data decoded. Every file has a 16-color screen with a
 * global map; the images are 4 by 4 pixels of code size 2 unless a case
 * says otherwise. */

using gifgen::cat;
using gifgen::codes;
using gifgen::piece;

/* Code size byte and the data in sub-blocks of at most 255 bytes. */
Bytes
raster(unsigned size, const Bytes &data)
{
	Bytes b = {(unsigned char)size};
	for (size_t k = 0; k < data.size(); k += 255) {
		size_t n = std::min<size_t>(255, data.size() - k);
		b.push_back((unsigned char)n);
		b.insert(b.end(), data.begin() + (long)k,
		         data.begin() + (long)(k + n));
	}
	b.push_back(0);
	return b;
}

/* An image of w by h at left, top with the packed byte and its data. */
Bytes
img(const Bytes &data, unsigned w = 4, unsigned h = 4, unsigned packed = 0,
    unsigned left = 0, unsigned top = 0)
{
	Bytes b;
	gifgen::idesc(b, left, top, w, h, packed);
	if (packed & 0x80)
		gifgen::colmap(b, 1u << ((packed & 7) + 1));
	b.insert(b.end(), data.begin(), data.end());
	return b;
}

/* Pixels 0 1 2 3 0 ... */
Bytes
ramp(size_t n)
{
	Bytes px;
	for (size_t i = 0; i < n; i++)
		px.push_back((unsigned char)(i % 4));
	return px;
}

/* Literal codes of n pixels, as the samples have them, with the end
 * code behind the last. */
Bytes
literal(size_t n, unsigned size = 2)
{
	return piece(gifgen::lzw, size, ramp(n));
}

Bytes
compressed(size_t n, unsigned size = 2, bool deferred = false)
{
	return piece(gifgen::compress, size, ramp(n), deferred);
}

/* 256-color noise that fills the table. */
Bytes
noise(size_t n, bool deferred)
{
	return piece(gifgen::compress, 8, gifgen::noise(n), deferred);
}

const Bytes kWhole = img(literal(16));
/* 16 pixels without an end code, and with codes behind them that no
 * table holds: 1, then 6 7 8 9 of 2 to 5 pixels, then 1. */
const Bytes kNoEnd = codes(2, {4, 1, 6, 7, 8, 9, 1});
struct CheckCase {
	const char *what;
	Bytes bytes;        /* everything behind the header */
	const char *damage; /* the text behind "DAMAGED", or null */
};

const Bytes kMap = piece(gifgen::colmap, 16);

const CheckCase kCheckCases[] = {
    /* Whole, and the oddities the decoders that users rely on accept. */
    {"whole", cat({kMap, kWhole, kTerm}), nullptr},
    {"two images and an extension",
     cat({kMap, kWhole, piece(gifgen::ext, 254, {5}), img(compressed(16)),
          kTerm}),
     nullptr},
    {"no end code after the last pixel",
     cat({kMap, img(raster(2, kNoEnd)), kTerm}), nullptr},
    {"codes and bytes after the last pixel",
     cat({kMap,
          img(raster(2, cat({kNoEnd, codes(2, {15, 15, 5}), Bytes(9, 0xFF)}))),
          kTerm}),
     nullptr},
    {"a full table without a clear",
     cat({kMap, img(noise(10000, true), 100, 100), kTerm}), nullptr},
    {"a full table cleared",
     cat({kMap, img(noise(10000, false), 100, 100), kTerm}), nullptr},
    {"outside the screen, interlaced",
     cat({kMap, img(literal(16), 4, 4, 0x40, 65000, 200), kTerm}), nullptr},
    {"code sizes 9 and 11",
     cat({kMap, img(compressed(16, 9)), img(literal(16, 11)), kTerm}), nullptr},
    {"zero-sized images hold one row or column",
     cat({kMap, img(compressed(1), 0, 0), img(compressed(3), 3, 0),
          img(compressed(5), 0, 5), kTerm}),
     nullptr},
    {"local map", cat({kMap, img(literal(16), 4, 4, 0x81), kTerm}), nullptr},
    {"bytes behind the terminator", cat({kMap, kWhole, kTerm, Bytes{1, 2}}),
     nullptr},
    /* Damage in the data. */
    {"data ends", cat({kMap, img(raster(2, codes(2, {4, 1, 2, 3, 8}))), kTerm}),
     " IMAGE 1: DATA ENDS, 5 OF 16 PIXELS"},
    {"end code", cat({kMap, img(literal(10)), kTerm}),
     " IMAGE 1: END CODE, 10 OF 16 PIXELS"},
    {"code above the next",
     cat({kMap, img(raster(2, codes(2, {4, 1, 7}))), kTerm}),
     " IMAGE 1: CODE 7 ABOVE NEXT CODE 6, 1 OF 16 PIXELS"},
    {"not a root after a clear",
     cat({kMap, img(raster(2, codes(2, {4, 1, 4, 6}))), kTerm}),
     " IMAGE 1: CODE 6 AFTER CLEAR NOT A ROOT, 1 OF 16 PIXELS"},
    {"code size 12", cat({kMap, img(raster(12, {0, 0})), kTerm}),
     " IMAGE 1: CODE SIZE 12 OUTSIDE 2 TO 11"},
    {"code size 1", cat({kMap, img(raster(1, codes(2, {4, 1, 5}))), kTerm}),
     " IMAGE 1: CODE SIZE 1 OUTSIDE 2 TO 11"},
    {"zero-sized image without its pixel",
     cat({kMap, img(raster(2, codes(2, {4, 5})), 0, 0), kTerm}),
     " IMAGE 1: END CODE, 0 OF 1 PIXELS"},
    {"the second image", cat({kMap, kWhole, img(literal(15)), kTerm}),
     " IMAGE 2: END CODE, 15 OF 16 PIXELS"},
    {"only the first fault",
     cat({kMap, kWhole, img(literal(9)), img(raster(12, {})), kTerm}),
     " IMAGE 2: END CODE, 9 OF 16 PIXELS"},
    /* Damage in the structure: where the walk stops. */
    {"global map cut short", Bytes(47, 1), ": ERROR READING GLOBAL COLOR MAP"},
    {"no terminator", cat({kMap, kWhole}), " AFTER 1 IMAGES: UNEXPECTED EOF"},
    {"extension cut short",
     cat({kMap, kWhole, kWhole, dropped(piece(gifgen::ext, 1, {30}), 3)}),
     " AFTER 2 IMAGES: ERROR IN EXTENSION BLOCK"},
    {"image descriptor cut short", cat({kMap, kWhole, dropped(kWhole, 20)}),
     " IMAGE 2: ERROR IN IMAGE DESCRIPTOR"},
    {"local map cut short",
     cat({kMap, dropped(img(literal(16), 4, 4, 0x87), 700)}),
     " IMAGE 1: ERROR IN LOCAL COLOR MAP"},
    {"file ends in the data",
     cat({kMap, dropped(img(raster(2, codes(2, {4, 1, 2, 3, 8}))), 1)}),
     " IMAGE 1: FILE ENDS IN ITS DATA, 5 OF 16 PIXELS"},
    {"file ends after the last pixel, in the data",
     cat({kMap, dropped(kWhole, 1)}),
     " IMAGE 1: FILE ENDS IN ITS DATA, 16 OF 16 PIXELS"},
    {"a bad code before the file ends",
     cat({kMap, dropped(img(raster(2, codes(2, {4, 1, 7}))), 1)}),
     " IMAGE 1: CODE 7 ABOVE NEXT CODE 6, 1 OF 16 PIXELS"},
    /* The count is what the data holds up to the fault: the bytes of a
     * sub-block cut by the end of the file count, and no string past the
     * image's last pixel does. */
    {"the file ends after a sub-block's first byte",
     cat({kMap, img({2, 9, codes(2, {1, 2, 3, 1, 2})[0]})}),
     " IMAGE 1: FILE ENDS IN ITS DATA, 2 OF 16 PIXELS"},
    {"the file ends in the sub-block of the last pixel",
     cat({kMap, dropped(img(literal(16)), 2)}),
     " IMAGE 1: FILE ENDS IN ITS DATA, 16 OF 16 PIXELS"},
    {"the last string runs past the image, then the file ends",
     cat({kMap, dropped(img(raster(2, codes(2, {4, 1, 6, 7})), 5, 1), 1)}),
     " IMAGE 1: FILE ENDS IN ITS DATA, 5 OF 5 PIXELS"},
    {"the file ends right behind an image's descriptor",
     cat({kMap, kWhole, piece(gifgen::idesc, 0, 0, 4, 8, 0)}),
     " IMAGE 2: FILE ENDS IN ITS DATA, 0 OF 32 PIXELS"},
    {"the file ends behind a second image's code size",
     cat({kMap, kWhole, piece(gifgen::idesc, 0, 0, 5, 8, 0), Bytes{2}}),
     " IMAGE 2: FILE ENDS IN ITS DATA, 0 OF 40 PIXELS"},
    /* The zero bits that fill the last byte are two codes 0 more. */
    {"an image of 65535 x 65535 pixels cut",
     cat({kMap, dropped(img(raster(2, codes(2, {4, 1, 2})), 65535, 65535), 1)}),
     " IMAGE 1: FILE ENDS IN ITS DATA, 4 OF 4294836225 PIXELS"},
    {"an image of 65535 x 65535 pixels ended early",
     cat({kMap, img(raster(2, codes(2, {4, 1, 2, 5})), 65535, 65535), kTerm}),
     " IMAGE 1: END CODE, 2 OF 4294836225 PIXELS"},
};

/* The tests of -t run the program built on both stream paths: the one
 * that sees the stream's buffer and the portable one of other hosts,
 * where every sub-block is read through the reader's own buffer. */
class Check : public Tavro, public testing::WithParamInterface<const char *>
{
      protected:
	void SetUp() override
	{
		built = GetParam();
		if (strcmp(built, TAVRO_PORTABLE_BIN) == 0 &&
		    getenv("TAVRO_EXE_DIR") != nullptr)
			GTEST_SKIP() << "a build for another host is portable";
	}
	/* The summary line of T.GIF holding b, under -l or not. */
	static std::string summary(const Bytes &b, bool lng)
	{
		char s[128];
		snprintf(s, sizeof s, " G%c%8zu   64 x   48 @  16 %sT.GIF\n",
		         lng ? '-' : ' ', b.size(), lng ? "C4 P4 B0   " : "");
		return s;
	}
	static std::string damage(const char *d)
	{
		return d == nullptr
		           ? ""
		           : std::string("   T.GIF                : DAMAGED") +
		                 d + "\n";
	}
};

/* -t keeps the listing and adds the line of a damaged file; -t -l keeps
 * every line of the walk and adds it before the separator; the status is
 * 1 for a damaged file. Without -t nothing tells of the damage. */
TEST_P(Check, DamageLines)
{
	for (const CheckCase &c : kCheckCases) {
		SCOPED_TRACE(c.what);
		Bytes b = cat({header(64, 48, 0xB3), c.bytes});
		put("T.GIF", b);
		const int status = c.damage != nullptr;
		expect({"T.GIF"}, summary(b, false));
		expect({"-t", "T.GIF"}, summary(b, false) + damage(c.damage),
		       status);
		Outcome walked = run({"-l", "T.GIF"});
		ASSERT_EQ(walked.status, 0);
		std::string want = walked.out;
		ASSERT_GE(want.size(), strlen(kSep));
		want.insert(want.size() - strlen(kSep), damage(c.damage));
		expect({"-t", "-l", "T.GIF"}, want, status);
		expect({"-l", "-T", "T.GIF"}, want, status);
		expect({"-t", "-f", "T.GIF"}, c.damage ? "T.GIF\n" : "", status,
		       TO_PIPE);
		for (const Args &a :
		     {Args{"T.GIF"}, Args{"-l", "T.GIF"}, Args{"-t", "T.GIF"},
		      Args{"-l", "-t", "T.GIF"}})
			expect_json(a);
	}
}

/* A few whole walks, line for line, with the damage line. */
TEST_P(Check, WalkWithDamage)
{
	Bytes b = cat({header(64, 48, 0xB3), kMap, kWhole,
	               piece(gifgen::ext, 254, {5}),
	               img(literal(10), 4, 4, 0x40), kWhole, kTerm, Bytes{0}});
	put("T.GIF", b);
	expect(
	    {"-t", "-l", "T.GIF"},
	    summary(b, true) +
	        "        GS       10BY     1BL C2    4 x    4 @  16    0L    "
	        "0T\n"
	        "        Extension: func 254         5BY     1BL\n"
	        "        GI        6BY     1BL C2    4 x    4 @  16    0L    "
	        "0T\n"
	        "        GS       10BY     1BL C2    4 x    4 @  16    0L    "
	        "0T\n"
	        "        GIF terminator and 1 extra characters\n"
	        "   T.GIF                : DAMAGED IMAGE 2: END CODE, 10 OF 16 "
	        "PIXELS\n" +
	        kSep,
	    1);
}

/* Only the selected files are checked, in the listing's order, GIF89a
 * files with or without -9; -t -f lists the damaged ones among them and
 * the named file that is not a GIF, which makes the status 1 whatever the
 * selection. */
TEST_P(Check, SelectionBeforeChecking)
{
	Bytes whole = cat({header(64, 48, 0xB3), kMap, kWhole, kTerm});
	Bytes bad = cat({header(64, 48, 0xB3), kMap, img(literal(3)), kTerm});
	Bytes bad2 = cat({header(64, 48, 0x80), piece(gifgen::colmap, 2),
	                  img(literal(3)), kTerm});
	Bytes bad89 = cat({header(64, 48, 0xB3, 0, 0, "GIF89a"), kMap,
	                   img(literal(3)), kTerm});
	put("A.GIF", whole);
	put("B.GIF", bad);
	put("C.GIF", bad2);
	put("D.GIF", bad89);
	put("E.TXT", text("not a picture"));
	const Args files = {"A.GIF", "B.GIF", "C.GIF", "D.GIF", "E.TXT"};
	const std::string lb = "   B.GIF                : DAMAGED IMAGE 1: END "
	                       "CODE, 3 OF 16 PIXELS\n",
	                  lc = "   C.GIF                : DAMAGED IMAGE 1: END "
	                       "CODE, 3 OF 16 PIXELS\n",
	                  ld = "   D.GIF                : DAMAGED IMAGE 1: END "
	                       "CODE, 3 OF 16 PIXELS\n";
	auto line = [](const char *name, const Bytes &b, int colors) {
		char s[80];
		snprintf(s, sizeof s, " G%9zu   64 x   48 @ %3d %s\n", b.size(),
		         colors, name);
		return std::string(s);
	};
	const std::string sa = line("A.GIF", whole, 16),
	                  sb = line("B.GIF", bad, 16),
	                  sc = line("C.GIF", bad2, 2),
	                  sd = line("D.GIF", bad89, 16);
	const struct {
		Args opts;
		std::string out;
		int status;
		StdoutKind kind;
	} cases[] = {
	    {{"-t"}, sa + sb + lb + sc + lc + sd + ld, 1, TO_FILE},
	    {{"-t", "-s"},
	     sa + sb + lb + sc + lc + sd + ld +
	         "   E.TXT                : NOT A GIF FILE\n",
	     1,
	     TO_FILE},
	    {{"-t", "-9"}, sa + sb + lb + sc + lc + sd + ld, 1, TO_FILE},
	    {{"-t", "-c16"}, sa + sb + lb + sd + ld, 1, TO_FILE},
	    {{"-t", "-c2"}, sc + lc, 1, TO_FILE},
	    {{"-t", "-9", "-f"}, "B.GIF\nC.GIF\nD.GIF\nE.TXT\n", 1, TO_PIPE},
	    {{"-f", "-t", "-cg2"}, "B.GIF\nD.GIF\nE.TXT\n", 1, TO_PIPE},
	    {{"-t", "-f", "-cg20"}, "E.TXT\n", 1, TO_PIPE},
	    {{"-t", "-wl64"}, "", 1, TO_FILE},
	    {{"-c16"}, sa + sb, 0, TO_FILE},
	    {{"-f"}, "A.GIF\nB.GIF\nC.GIF\n", 0, TO_PIPE},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.opts));
		Args args = c.opts;
		args.insert(args.end(), files.begin(), files.end());
		expect(args, c.out, c.status, c.kind);
		if (c.kind != TO_PIPE)
			expect_json(args);
	}
	/* Only whole A.GIF checked: 0. */
	expect({"-t", "A.GIF"}, sa);
}

/* Under -t the status says whether what was named is whole: a bad target
 * and a file named by its name that is not a GIF make it 1, as damage
 * does, and -t -f lists such a file; a file that is not a GIF found
 * through a directory or a wildcard does not count, as the listing passes
 * over it. Without -t none of it changes the status. */
TEST_P(Check, VerdictOnWhatWasNamed)
{
	const Bytes whole = cat({header(64, 48, 0xB3), kMap, kWhole, kTerm});
	const Bytes whole89 =
	    cat({header(64, 48, 0xB3, 0, 0, "GIF89a"), kMap, kWhole, kTerm});
	put("A.GIF", whole);
	put("N89.GIF", whole89);
	put("PNG.GIF", text("\x89PNG\r\n\x1a\n renamed"));
	put("ONE/TXT.GIF", text("not a picture"));
	put("MIXED/A.GIF", whole);
	put("MIXED/T.TXT", text("text"));
	put("README", text("no extension"));
	auto line = [](const char *name, const Bytes &b) {
		char s[80];
		snprintf(s, sizeof s, " G%9zu   64 x   48 @  16 %s\n", b.size(),
		         name);
		return std::string(s);
	};
	const std::string la = line("A.GIF", whole),
	                  l89 = line("N89.GIF", whole89),
	                  lm = w(line("MIXED|A.GIF", whole));
	const struct {
		Args args;
		std::string out;
		int status;
	} cases[] = {
	    /* Whole GIFs, GIF89a without -9 too. */
	    {{"-t", "A.GIF"}, la, 0},
	    {{"-t", "N89.GIF"}, l89, 0},
	    {{"-t", "n89.gif"}, l89, 0},
	    {{"-t", "A.GIF", "N89.GIF", "MIXED"}, la + l89 + lm, 0},
	    /* Found, not named: passed over. */
	    {{"-t", "ONE"}, "", 0},
	    {{"-t", "MIXED"}, lm, 0},
	    {{"-t", "A*.GIF"}, la, 0},
	    {{"-t", "N*"}, l89, 0},
	    {{"-t", "NONE*"}, "", 0},
	    {{"-t", "P*"}, "", 0},
	    {{"-t", "-s", "ONE"},
	     w("   ONE|TXT.GIF          : NOT A GIF FILE\n"),
	     0},
	    /* Named: a verdict. */
	    {{"-t", "PNG.GIF"}, "", 1},
	    {{"-t", "png.gif"}, "", 1},
	    {{"-t", "  PNG.GIF"}, "", 1},
	    {{"-t", "README"}, "", 1},
	    {{"-t", "ONE/TXT.GIF"}, "", 1},
	    {{"-t", "-s", "A.GIF", "PNG.GIF"},
	     la + "   PNG.GIF              : NOT A GIF FILE\n",
	     1},
	    {{"-t", "A.GIF", "NONE.GIF"}, la + "BAD TARGET NONE.GIF\n", 1},
	    {{"-t", "EMPTY"}, "BAD TARGET EMPTY\n", 1},
	    {{"-t", "-c2", "PNG.GIF"}, "", 1},
	    /* Without -t, as before. */
	    {{"PNG.GIF", "NONE.GIF"}, "BAD TARGET NONE.GIF\n", 0},
	    {{"-l", "PNG.GIF"}, kSep, 0},
	};
	fs::create_directories(t.at("EMPTY"));
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect(c.args, c.out, c.status);
		expect_json(c.args);
	}
	expect({"-t", "-f", "A.GIF", "PNG.GIF", "ONE", "README", "NONE.GIF",
	        "N89.GIF"},
	       "PNG.GIF\nREADME\n", 1, TO_PIPE);
	expect({"-f", "PNG.GIF", "README"}, "", 0, TO_PIPE);
}

/* Every prefix of a whole file is damaged: cut in a map, a descriptor,
 * an extension, image data or before the terminator. */
TEST_P(Check, EveryCutIsDamaged)
{
	const Bytes b =
	    cat({header(64, 48, 0xB3), kMap, img(compressed(16)),
	         piece(gifgen::ext, 254, {5}), img(literal(16), 4, 4, 0x81),
	         kTerm});
	Args args = {"-t", "-f"};
	std::string want;
	for (size_t k = 13; k <= b.size(); k++) {
		std::string name = "C";
		name += std::to_string(k) + ".GIF";
		put(name, Bytes(b.begin(), b.begin() + (long)k));
		args.push_back(name);
		if (k < b.size())
			want += name + "\n";
	}
	expect(args, want, 1, TO_PIPE);
}

/* The usage screen and a failed write keep their statuses under -t. */
TEST_P(Check, StatusesOverDamage)
{
	put("B.GIF", cat({header(64, 48, 0xB3), kMap, img(literal(3)), kTerm}));
	expect({"-t", "-x", "B.GIF"}, kUsage, 3);
	Outcome o = run_in(
	    t.path, "/bin/sh",
	    {"-c", "exec '" + program(built) + "' -t B.GIF > /dev/full"});
	EXPECT_EQ(o.err, "ERROR WRITING STDOUT\n");
	EXPECT_EQ(o.status, 5);
}

INSTANTIATE_TEST_SUITE_P(Paths, Check,
                         testing::Values(TAVRO_BIN, TAVRO_PORTABLE_BIN));

} // namespace
