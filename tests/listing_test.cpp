// SPDX-License-Identifier: ISC
/* End-to-end tests of the listing: the option pass and the usage screen,
 * targets and paths, selections, the summary line, the front end (-f), and
 * the device queries through a program. The program runs in a temporary
 * directory, with its whole standard output, standard error and exit
 * status compared. */
#include "e2e.h"

namespace
{

/* A bad option shows the usage screen, and names itself and why on
 * standard error, on one line below the screen. */
TEST_F(Tavro, BadOptionsShowUsage)
{
	put("A.GIF", header(320, 200, 0xB3));
	const std::string blank =
	    ": a number must follow with no blank between\n";
	const std::string above = ": a number above 0 is needed\n";
	const std::string upto = ": a number from 1 to 32767 is needed\n";
	const struct {
		Args args;
		std::string err;
	} cases[] = {
	    {{"-c"}, "tavro: -c" + blank},
	    {{"-c0"}, "tavro: -c0" + above},
	    {{"-c-5"}, "tavro: -c-5" + above},
	    {{"-cx16"}, "tavro: -cx16: what follows is not a number\n"},
	    {{"-cg"}, "tavro: -cg" + blank},
	    {{"-c32768"}, "tavro: -c32768" + upto},
	    {{"-"}, "tavro: unknown option '-'\n"},
	    {{"-x"}, "tavro: unknown option '-x'\n"},
	    {{"-c", "16"}, "tavro: -c" + blank},
	    {{"-wl0"}, "tavro: -wl0" + above},
	    {{"-H-1"}, "tavro: -H-1" + above},
	    {{"-cl65536"}, "tavro: -cl65536" + upto},
	    {{"A.GIF", "-q"}, "tavro: unknown option '-q'\n"},
	    {{"-l", "-hg"}, "tavro: -hg" + blank},
	    {{"-w99999999999"}, "tavro: -w99999999999" + upto},
	    {{"--bogus"}, "tavro: unknown option '--bogus'\n"},
	    /* The first bad option ends the run. */
	    {{"-x", "-y"}, "tavro: unknown option '-x'\n"},
	    /* What was typed, on one line. */
	    {{"-\nx\x7f"}, "tavro: unknown option '-?x?'\n"},
	    {{"-j", "-f", "A.GIF"}, "tavro: -f: cannot be used with -j\n"},
	    {{"--files0-from"},
	     "tavro: --files0-from: a list file is needed, as in "
	     "--files0-from=FILE\n"},
	    {{"--files0-from="},
	     "tavro: --files0-from=: a list file is needed, as in "
	     "--files0-from=FILE\n"},
	    {{"--files0-fromX"}, "tavro: unknown option '--files0-fromX'\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect_bad(c.args, c.err);
	}
}

/* Behind -f the screen goes to the discard device, but the line that
 * names the option still reaches standard error. */
TEST_F(Tavro, UsageAfterRedirectionIsDiscarded)
{
	put("A.GIF", header(320, 200, 0xB3));
	expect_bad({"-f", "-x"}, "tavro: unknown option '-x'\n", "", TO_PIPE);
	expect_bad({"-f", "-c0"}, "tavro: -c0: a number above 0 is needed\n",
	           "", TO_FILE);
	expect_bad({"-f", "-c", "16"},
	           "tavro: -c: a number must follow with no blank between\n",
	           "", TO_PIPE);
	expect_bad({"-f", "-j"}, "tavro: -j: cannot be used with -f\n", "",
	           TO_PIPE);
	expect_bad({"-f", "--files0-from=L", "A.GIF"},
	           "tavro: A.GIF: no target may be given with --files0-from\n",
	           "", TO_PIPE);
}

/* With standard error closed, -f's list may take its handle: the line
 * of a bad option never lands in the list. */
TEST_F(Tavro, BadOptionLineNeverInTheList)
{
	SKIP_WRAPPED("a closed standard error through a POSIX shell");
	put("A.GIF", header(320, 200, 0xB3));
	for (const char *opts : {"-f -x", "-f -c0 A.GIF", "-f -j"}) {
		SCOPED_TRACE(opts);
		Outcome o = run_in(t.path, "/bin/sh",
		                   {"-c", "exec '" + program(built) + "' " +
		                              std::string(opts) + " 2>&-"},
		                   TO_PIPE);
		EXPECT_EQ(o.out, "");
		EXPECT_EQ(o.status, 3);
	}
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
	/* "tavro (1.5.0) unstable; ...": the release the changelog names. */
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
		const char *bad = nullptr; /* the option the line names */
	} cases[] = {
	    {{"--help"}, kUsage, 0},
	    {{"--help", "-x"}, kUsage, 0},
	    {{"A.GIF", "--help"}, kUsage, 0},
	    {{"-x", "--help"}, kUsage, 3, "-x"},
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
	    {{"--HELP"}, kUsage, 3, "--HELP"},
	    {{"--Help"}, kUsage, 3, "--Help"},
	    {{"--helpme"}, kUsage, 3, "--helpme"},
	    {{"--versio"}, kUsage, 3, "--versio"},
	    {{"---"}, kUsage, 3, "---"},
	    {{"--x.gif"}, kUsage, 3, "--x.gif"},
	    {{"-"}, kUsage, 3, "-"},
	    {{"-h"}, kUsage, 3, "-h"},
	    {{"-x", "--", "A.GIF"}, kUsage, 3, "-x"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		if (c.bad == nullptr)
			expect(c.args, c.out, c.status);
		else if (std::string(c.bad) == "-h")
			expect_bad(c.args, "tavro: -h: a number must follow "
			                   "with no blank between\n");
		else
			expect_bad(c.args, "tavro: unknown option '" +
			                       std::string(c.bad) + "'\n");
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
	SKIP_WRAPPED("a console of Wine's own drawing");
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
	SKIP_WRAPPED("POSIX permissions");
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
	const char *other[] = {"NUL.GIF",  "con",  "Aux.x.gif", "COM1",
	                       "lpt9.gif", "DOT.", "BLANK.GIF "};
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
		       windows
		           ? "BAD TARGET " + target + "\n"
		           : "         13    8 x    8 @   2 " + target + "\n");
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
	SKIP_WRAPPED("drive C: as the host's root is the POSIX host's rule");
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

/* The device and disk queries over real handles, through a program that
 * asks them: standard input is the discard device in every run. A native
 * program answers for the working directory's file system as dfree does
 * in this test; the run is taken again until the answer here was the
 * same before and after it, since another process may write meanwhile. */
TEST(Devq, ThroughAProgram)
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
