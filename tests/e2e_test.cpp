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

#include <sys/stat.h>
#include <unistd.h>

#include "tavro.h"
#include "testutil.h"

namespace fs = std::filesystem;
using gifgen::Bytes;
using Args = std::vector<std::string>;

namespace
{

const char kUsage[] =
    "\n"
    "TAVRO vers 1.20 by Velkaren\n"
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
    "   Any option may be combined with any other option. However,\n"
    "   if more than one of the same kind of search is used, then\n"
    "   only the last one of that kind on the line will take effect\n"
    "\n";

const char kSep[] = "        ----------\n";

/* A 13-byte header, all that the listing without -l reads. */
Bytes
header(unsigned w, unsigned h, unsigned packed, unsigned bg = 0,
       unsigned reserved = 0, const char *sig = "GIF87a")
{
	Bytes b;
	gifgen::sdesc(b, w, h, packed, bg, reserved, sig);
	return b;
}

class Tavro : public testing::Test
{
      protected:
	TempDir t;

	void put(const std::string &name, const Bytes &b)
	{
		put_file(t.at(name), b);
	}
	Outcome run(const Args &args, StdoutKind kind = TO_FILE,
	            bool drop = false)
	{
		return run_in(t.path, program(TAVRO_BIN), args, kind, drop);
	}
	void expect(const Args &args, const std::string &out, int status = 0,
	            StdoutKind kind = TO_FILE)
	{
		Outcome o = run(args, kind);
		EXPECT_EQ(o.out, out);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, status);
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
	const struct {
		Args opts;
		std::vector<std::string> listed;
	} cases[] = {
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
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.opts));
		std::string want;
		for (const std::string &n : c.listed)
			want += kSelectLines.at(n);
		Args args = c.opts;
		args.insert(args.end(), targets.begin(), targets.end());
		expect(args, want);
		/* Options after the targets apply to every target. */
		args = targets;
		args.insert(args.end(), c.opts.begin(), c.opts.end());
		expect(args, want);
	}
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
	            {"A.GIF", " G       13  320 x  200 @  16 .\\A.GIF\n"},
	            {"B.GIF", "         13    1 x    1 @ 256 .\\B.GIF\n"},
	            {"NOTES.TXT", ""},
	        },
	    show = {
	        {"A.GIF", plain.at("A.GIF")},
	        {"B.GIF", plain.at("B.GIF")},
	        {"NOTES.TXT", "   .\\NOTES.TXT          : NOT A GIF FILE\n"},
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
}

TEST_F(Tavro, ReservedBitIsListedWithB)
{
	put("RB.GIF", [] {
		Bytes b = header(8, 8, 0x08 | 0x80 | 0x10, 3);
		gifgen::colmap(b, 2);
		gifgen::term(b);
		return b;
	}());
	expect({"RB.GIF"}, " G       20    8 x    8 @   2 RB.GIF\n");
	expect({"-l", "RB.GIF"},
	       " GB      20    8 x    8 @   2 C2 P1 B3   RB.GIF\n"
	       "        GIF terminator\n" +
	           std::string(kSep));
	expect({"-c4", "RB.GIF"}, "");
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

TEST_F(Tavro, FrontEndWithNoStandardOutput)
{
	put("A.GIF", header(320, 200, 0xB3));
	const std::string sh =
	    "exec " + std::string(TAVRO_BIN) + " -f A.GIF >&-";
	Outcome o = run_in(t.path, "/bin/sh", {"-c", sh});
	EXPECT_EQ(o.err, "ERROR MODIFYING STDOUT\n");
	EXPECT_EQ(o.status, 5);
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
	TempDir bin;
	std::string prog = unprivileged(program(TAVRO_BIN), bin);
	if (prog.empty())
		GTEST_SKIP() << "the program cannot run unprivileged here";
	put("A.GIF", header(320, 200, 0xB3));
	put("LOCKED.GIF", header(320, 200, 0xB3));
	put("A_LONGER_LOCKED_NAME.GIF", header(1, 1, 0));
	ASSERT_EQ(chmod(t.at("LOCKED.GIF").c_str(), 0), 0);
	ASSERT_EQ(chmod(t.at("A_LONGER_LOCKED_NAME.GIF").c_str(), 0), 0);
	ASSERT_EQ(chmod(t.path.c_str(), 0755), 0);
	Outcome o = run_in(t.path, prog,
	                   {"LOCKED.GIF", "A.GIF", "A_LONGER_LOCKED_NAME.GIF"},
	                   TO_FILE, true);
	EXPECT_EQ(o.out, "   LOCKED.GIF           : ERROR OPENING FILE\n"
	                 " G       13  320 x  200 @  16 A.GIF\n"
	                 "   A_LONGER_LOCKED_NAME.GIF : ERROR OPENING FILE\n");
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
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
	put("PICS/SUB/DEEP.GIF", header(64, 64, 0x00));
	expect({"C:" + t.path + "\\PICS\\SUB", "c:" + t.path + "/pics/sub/*.*"},
	       "         13   64 x   64 @   2 C:" + t.path +
	           "\\PICS\\SUB\\DEEP.GIF\n"
	           "         13   64 x   64 @   2 c:" +
	           t.path + "/pics/sub/DEEP.GIF\n");
	expect({"D:" + t.path + "\\PICS\\SUB", "C:PICS\\SUB\\DEEP.GIF"},
	       "BAD TARGET D:" + t.path +
	           "\\PICS\\SUB\n"
	           "         13   64 x   64 @   2 C:PICS\\SUB\\DEEP.GIF\n");
}

TEST_F(Tavro, SummaryLineLayouts)
{
	Bytes b = header(320, 200, 0xF3);
	gifgen::colmap(b, 16);
	b.resize(987, 0);
	put("PICS/A.GIF", b);
	expect({"PICS\\A.GIF"}, " G      987  320 x  200 @  16 PICS\\A.GIF\n");
	expect({"-l", "PICS\\A.GIF"},
	       " G-     987  320 x  200 @  16 C8 P4 B0   PICS\\A.GIF\n"
	       "        UNEXPECTED EOF!\n" +
	           std::string(kSep));
}

TEST_F(Tavro, SizesOfTwoGibibytesAndMore)
{
	Bytes b = header(16, 16, 0x00);
	gifgen::term(b);
	put("BIG.GIF", b);
	/* Sparse: no disk space is used for the hole. */
	ASSERT_EQ(truncate(t.at("BIG.GIF").c_str(), 3LL << 30), 0);
	expect({"BIG.GIF"}, "   3221225472   16 x   16 @   2 BIG.GIF\n");
	expect({"-l", "BIG.GIF"},
	       "  -3221225472   16 x   16 @   2 C1 P1 B0   BIG.GIF\n"
	       "        GIF terminator and 3221225458 extra characters\n" +
	           std::string(kSep));
}

/* The worked examples: a whole block of output each, byte for byte. */
TEST_F(Tavro, WorkedExamples)
{
	Bytes a = header(320, 200, 0xF7);
	gifgen::colmap(a, 256);
	gifgen::idesc(a, 0, 0, 320, 200, 0x07);
	gifgen::chain(a, 8, {160});
	gifgen::term(a);
	ASSERT_EQ(a.size(), 955u);
	put("PICS/A.GIF", a);

	Bytes b = header(640, 480, 0xB3);
	gifgen::colmap(b, 16);
	gifgen::ext(b, 254, {20});
	gifgen::idesc(b, 100, 50, 200, 150, 0xC7);
	gifgen::colmap(b, 256);
	gifgen::chain(b, 8, {50, 50});
	gifgen::idesc(b, 0, 0, 640, 480, 0x03);
	gifgen::chain(b, 4, {9});
	gifgen::term(b);
	b.insert(b.end(), {1, 2, 3});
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

Bytes
cat(std::initializer_list<Bytes> parts)
{
	Bytes b;
	for (const Bytes &p : parts)
		b.insert(b.end(), p.begin(), p.end());
	return b;
}

Bytes
map16()
{
	Bytes b;
	gifgen::colmap(b, 16);
	return b;
}

Bytes
img(unsigned left, unsigned top, unsigned w, unsigned h, unsigned packed,
    unsigned code, const std::vector<unsigned> &counts)
{
	Bytes b;
	gifgen::idesc(b, left, top, w, h, packed);
	if (packed & 0x80)
		gifgen::colmap(b, 1u << ((packed & 7) + 1));
	gifgen::chain(b, code, counts);
	return b;
}

Bytes
extb(unsigned func, const std::vector<unsigned> &counts)
{
	Bytes b;
	gifgen::ext(b, func, counts);
	return b;
}

const Bytes kTerm = {';'};

const WalkCase kWalkCases[] = {
    {"global map cut short", Bytes(47, 1),
     "        ERROR READING GLOBAL COLOR MAP\n"},
    {"nothing behind the global map", map16(), "        UNEXPECTED EOF!\n"},
    {"junk only", cat({map16(), Bytes{0, 1, 2, 0xFF}}),
     "        UNEXPECTED EOF!\n"},
    {"image descriptor cut", cat({map16(), Bytes{',', 1, 2, 3, 4, 5}}),
     "        ERROR IN IMAGE DESCRIPTOR\n"},
    {"local map cut",
     cat({map16(), dropped(img(0, 0, 4, 4, 0x87, 8, {}), 300)}),
     "        ERROR IN LOCAL COLOR MAP\n"},
    {"local map short by one",
     cat({map16(), dropped(img(0, 0, 4, 4, 0x81, 2, {}), 3)}),
     "        ERROR IN LOCAL COLOR MAP\n"},
    {"image data cut inside a sub-block",
     cat({map16(), dropped(img(0, 0, 4, 4, 0, 2, {10, 10}), 6)}),
     "        ERROR IN IMAGE\n"},
    {"image chain without its end",
     cat({map16(), dropped(img(0, 0, 4, 4, 0, 2, {10, 10}), 1)}),
     "        ERROR IN IMAGE\n"},
    {"image without code byte",
     cat({map16(), dropped(img(0, 0, 4, 4, 0, 2, {}), 2)}),
     "        ERROR IN IMAGE\n"},
    {"extension cut", cat({map16(), dropped(extb(1, {30}), 10)}),
     "        ERROR IN EXTENSION BLOCK\n"},
    {"extension without function code", cat({map16(), Bytes{'!'}}),
     "        ERROR IN EXTENSION BLOCK\n"},
    {"empty chains",
     cat({map16(), extb(0, {}), img(0, 0, 1, 1, 0, 2, {}), kTerm}),
     "        Extension: func   0         0BY     0BL\n"
     "        GS        0BY     0BL C2    1 x    1 @  16    0L    0T\n"
     "        GIF terminator\n"},
    {"local count, then the screen's",
     cat({map16(), img(1, 2, 3, 4, 0x87, 8, {5}), img(0, 0, 8, 8, 0x45, 2, {1}),
          img(0, 0, 8, 8, 0x80, 2, {1}), kTerm}),
     "        LS        5BY     1BL C8    3 x    4 @ 256    1L    2T\n"
     "        GI        1BY     1BL C2    8 x    8 @  16    0L    0T\n"
     "        LS        1BY     1BL C2    8 x    8 @   2    0L    0T\n"
     "        GIF terminator\n"},
    {"one extra character", cat({map16(), kTerm, Bytes{0}}),
     "        GIF terminator and 1 extra characters\n"},
    {"several extra characters", cat({map16(), kTerm, Bytes(17, ';')}),
     "        GIF terminator and 17 extra characters\n"},
    {"bytes between blocks skipped",
     cat({map16(), Bytes{0, 0xFF, 'x'}, extb(255, {255, 1}), Bytes{'G', 0},
          kTerm}),
     "        Extension: func 255       256BY     2BL\n"
     "        GIF terminator\n"},
    {"stray terminator ends the walk",
     cat({map16(), extb(1, {2}), Bytes{7, ';'}, img(0, 0, 1, 1, 0, 2, {1}),
          kTerm}),
     "        Extension: func   1         2BY     1BL\n"
     "        GIF terminator and 15 extra characters\n"},
    {"stray separator starts an image",
     cat({map16(), Bytes{0, ',', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kTerm}),
     "        GS        0BY     0BL C0    0 x    0 @  16    0L    0T\n"
     "        GIF terminator\n"},
    {"wide values push columns",
     cat({map16(), img(40000, 65535, 65535, 32768, 0, 12, {}), kTerm}),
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

/* Sub-blocks of count 0, 1, 254 and 255 placed so that their count byte
 * or their data straddles the end of the walk's stream buffer, whole and
 * cut at each point around it: every byte is taken once, whichever fill
 * of the buffer holds it. */
TEST_F(Tavro, SubBlocksAcrossTheStreamBuffer)
{
	const size_t start = 24; /* header, descriptor and code byte */
	const size_t edge = WALKBUF;
	Args args = {"-l"};
	std::string want;
	int k = 0;
	for (unsigned c : {0u, 1u, 254u, 255u}) {
		std::vector<size_t> at = {edge - 1 - c, edge - 1 - c / 2,
		                          edge - 1, edge};
		std::sort(at.begin(), at.end());
		at.erase(std::unique(at.begin(), at.end()), at.end());
		for (size_t p : at) {
			/* Sub-blocks that fill the chain up to p. */
			std::vector<unsigned> counts;
			for (size_t d = p - start; d > 0;) {
				size_t n =
				    d == 257 ? 128 : std::min<size_t>(d, 256);
				counts.push_back((unsigned)(n - 1));
				d -= n;
			}
			size_t blocks = counts.size(),
			       bytes = p - start - blocks;
			if (c > 0) {
				counts.push_back(c);
				blocks++;
				bytes += c;
			}
			Bytes b = header(8, 8, 0x00);
			gifgen::idesc(b, 0, 0, 8, 8, 0);
			gifgen::chain(b, 8, counts);
			gifgen::term(b);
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

/* The session shown in the README is what the program prints today. */
TEST(Readme, SessionIsWhatTheProgramPrints)
{
	std::ifstream in(README_MD);
	std::string l, cmd, want;
	bool inblock = false;
	int commands = 0;
	TempDir samples;
	ASSERT_EQ(run_in(samples.path, MKSAMPLES_BIN, {samples.path}).status,
	          0);

	auto check = [&] {
		if (cmd.empty())
			return;
		SCOPED_TRACE(cmd);
		std::istringstream words(cmd);
		Args args;
		std::string w;
		words >> w;
		ASSERT_EQ(w, "tavro");
		while (words >> w)
			args.push_back(w);
		Outcome o = run_in(samples.path, program(TAVRO_BIN), args);
		EXPECT_EQ(o.out, want);
		EXPECT_EQ(o.status, 0);
		commands++;
		cmd.clear();
		want.clear();
	};
	while (std::getline(in, l)) {
		if (!inblock) {
			inblock = l == "```console";
			continue;
		}
		if (l == "```")
			break;
		if (l.rfind("$ ", 0) == 0) {
			check();
			cmd = l.substr(2);
		} else {
			want += l + "\n";
		}
	}
	check();
	EXPECT_GE(commands, 3);
}

} // namespace

namespace
{

/* The device and disk queries over real handles, through a program that
 * asks them: standard input is the discard device in every run. */
TEST(DeviceQueries, ThroughAProgram)
{
	TempDir t;
	const std::string devq = program(DEVQ_BIN);
	Outcome o = run_in(t.path, devq, {"", "c:", "C:\\", "Q:", "a:"});
	EXPECT_EQ(o.status, 0);
	std::istringstream in(o.out);
	std::string l;
	std::getline(in, l);
	EXPECT_EQ(l, "isdisplay 0 0 0");
	std::getline(in, l);
	EXPECT_EQ(l, "iskeybd 0 0 0");
	for (const char *drive : {"\"\"", "\"c:\"", "\"C:\\\""}) {
		SCOPED_TRACE(drive);
		ASSERT_TRUE(std::getline(in, l));
		std::string pre = std::string("dfree ") + drive + " ";
		ASSERT_EQ(l.substr(0, pre.size()), pre);
		long n = atol(l.substr(pre.size()).c_str());
		EXPECT_GE(n, 0);
		EXPECT_LE(n, 2147483647L);
	}
	std::getline(in, l);
	EXPECT_EQ(l, "dfree \"Q:\" -1");
	if (program(DEVQ_BIN) == DEVQ_BIN) {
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
