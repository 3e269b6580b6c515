// SPDX-License-Identifier: ISC
/* End-to-end tests of --files0-from: the names of a NUL-separated list,
 * each a file or a directory as it stands, under every option; the list
 * from a file, standard input and a pipe; a list that cannot be read; and
 * the memory of a long list. */
#include "cold.h"
#include "e2e.h"

namespace
{

/* The names, each ended with a NUL, as find -print0 writes them. */
std::string
nul(const std::vector<std::string> &names)
{
	std::string s;

	for (const std::string &n : names)
		s += n + std::string(1, '\0');
	return s;
}

class Files0 : public Tavro
{
      protected:
	void SetUp() override
	{
		put("A.GIF", header(320, 200, 0xB3));
		put("S*R.GIF", header(8, 8, 0));
		put("Q?.GIF", header(16, 8, 0));
		put(" LEAD.GIF", header(24, 8, 0));
		put("IN NER.GIF", header(32, 8, 0));
		put("D/B.GIF", header(40, 8, 0));
		put("D/E/C.GIF", header(48, 8, 0));
		put("T.TXT", text("not a picture at all"));
		/* No DOS name: never an ordinary file. */
		put("N\nL.GIF", header(64, 8, 0));
	}
	/* A list file of these names, as the run finds it. */
	void list(const std::string &file,
	          const std::vector<std::string> &names)
	{
		put(file, text(nul(names)));
	}
};

std::string
line(unsigned w, const std::string &path)
{
	char buf[64];

	snprintf(buf, sizeof buf, "         13 %4u x    8 @   2 ", w);
	return buf + path + "\n";
}

const std::string kA = " G       13  320 x  200 @  16 A.GIF\n";

/* Each name as it stands: '*' and '?' are characters, blanks around a
 * name belong to it, a name with a newline is one name, and a name is
 * found ignoring case as a target is. What names nothing, and an empty
 * name, is a bad target; a directory lists its files. */
TEST_F(Files0, NamesAsTheyStand)
{
	/* Windows holds no name with '*' or '?', and cuts a blank off the
	 * end of a name, as for a target. */
	const bool win = wrapped();
	list("L",
	     {"S*R.GIF", "Q?.GIF", " LEAD.GIF", "IN NER.GIF", "a.gif", "*.GIF",
	      "Q*.GIF", "", "NONE.GIF", "N\nL.GIF", "D", " A.GIF", "A.GIF "});
	expect({"--files0-from=L"},
	       (win ? "BAD TARGET S*R.GIF\nBAD TARGET Q?.GIF\n"
	            : line(8, "S*R.GIF") + line(16, "Q?.GIF")) +
	           line(24, " LEAD.GIF") + line(32, "IN NER.GIF") + kA +
	           "BAD TARGET *.GIF\n" + "BAD TARGET Q*.GIF\n" +
	           "BAD TARGET \n" + "BAD TARGET NONE.GIF\n" +
	           "BAD TARGET N?L.GIF\n" + w(line(40, "D|B.GIF")) +
	           "BAD TARGET  A.GIF\n" + (win ? kA : "BAD TARGET A.GIF \n"));
	/* -f lists the paths alone, the listing goes nowhere. */
	expect({"-f", "--files0-from=L"},
	       (win ? "" : "S*R.GIF\nQ?.GIF\n") +
	           std::string(" LEAD.GIF\nIN NER.GIF\nA.GIF\n") +
	           w("D|B.GIF\n") + (win ? "A.GIF\n" : ""),
	       0, TO_PIPE);
	expect_json({"--files0-from=L"});
}

/* Names without wildcards or blanks list as the same names on the
 * command line do, under every option, in the list's order; the last
 * name may end with the list. */
TEST_F(Files0, AsOnTheCommandLine)
{
	const Args names = {"A.GIF", "T.TXT", "D", "NONE", "D/E", "A.GIF"};
	put("L", text(nul(names) + "D/E/C.GIF"));
	Args all = names;
	all.push_back("D/E/C.GIF");
	for (const Args &opts : std::vector<Args>{{},
	                                          {"-l"},
	                                          {"-s"},
	                                          {"-t"},
	                                          {"-t", "-s"},
	                                          {"-r"},
	                                          {"-r", "-t", "-l"},
	                                          {"-9", "-cg2"}}) {
		SCOPED_TRACE(testing::PrintToString(opts));
		Args cmd = opts, lst = opts;
		cmd.insert(cmd.end(), all.begin(), all.end());
		lst.push_back("--files0-from=L");
		Outcome want = run(cmd), got = run(lst);
		EXPECT_EQ(got.out, want.out);
		EXPECT_EQ(got.err, want.err);
		EXPECT_EQ(got.status, want.status);
	}
}

/* -t gives each name its verdict; -r walks a directory of the list, its
 * name taken as it stands too. */
TEST_F(Files0, CheckAndTreeThroughTheList)
{
	put("S*/F.GIF", header(56, 8, 0));
	list("L", {"A.GIF", "T.TXT", "NONE"});
	expect({"-t", "-s", "--files0-from=L"},
	       kA +
	           "   A.GIF                : DAMAGED: ERROR READING GLOBAL "
	           "COLOR MAP\n" +
	           "   T.TXT                : NOT A GIF FILE\n" +
	           "BAD TARGET NONE\n",
	       1);
	/* A whole file: its line and status 0. */
	Bytes whole = header(8, 8, 0);
	whole.insert(whole.end(), kTerm.begin(), kTerm.end());
	put("W.GIF", whole);
	list("W", {"W.GIF"});
	expect({"-t", "--files0-from=W"},
	       "         14    8 x    8 @   2 W.GIF\n");
	/* Windows holds no name with '*'. */
	const std::string star =
	    wrapped() ? "BAD TARGET S*\n" : w(line(56, "S*|F.GIF"));
	list("R", {"D", "S*"});
	expect({"-r", "--files0-from=R"},
	       w(line(40, "D|B.GIF") + line(48, "D|E|C.GIF")) + star);
	/* Without -r the directory lists its own files. */
	expect({"--files0-from=R"}, w(line(40, "D|B.GIF")) + star);
}

/* Standard input, from a file and through a pipe; a list that cannot be
 * opened or read has its line on standard error and status 2, the names
 * read before it listed. */
TEST_F(Files0, WhereTheListComesFrom)
{
	/* Bytes that a text mode would take for a line end or the end: each
	 * kept, shown as a '?' in the line. */
	list("L", {"X\r\nY", "X\x1aY", "A.GIF", "NONE"});
	const std::string want =
	    "BAD TARGET X??Y\nBAD TARGET X?Y\n" + kA + "BAD TARGET NONE\n";
	/* A build for another host runs through its wrapper. */
	const std::string prog =
	    (wrapped() ? std::string(getenv("TAVRO_WRAPPER")) + "' '" : "") +
	    program(built);
	std::vector<std::string> shells = {
	    "exec '" + prog + "' --files0-from=- < L",
	    "cat L | exec '" + prog + "' --files0-from=-"};
	if (!wrapped())
		shells.push_back("cat L | exec '" + prog +
		                 "' --files0-from=/dev/stdin");
	for (const std::string &sh : shells) {
		SCOPED_TRACE(sh);
		Outcome o = run_in(t.path, "/bin/sh", {"-c", sh});
		EXPECT_EQ(wrapped() ? unix_lines(o.out) : o.out, want);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 0);
	}
	expect({"--files0-from=L"}, want);
	Outcome o = run({"--files0-from=NOPE"});
	EXPECT_EQ(o.out, "");
	EXPECT_EQ(o.err, "tavro: NOPE: cannot open the list of names\n");
	EXPECT_EQ(o.status, 2);
	/* The case of the list's own name is resolved as a target's. */
	expect({"--files0-from=l"}, want);
	/* A directory opens on POSIX but cannot be read; Windows does not
	 * open it. */
	o = run({"-f", "--files0-from=D"}, TO_PIPE);
	EXPECT_EQ(o.out, "");
	EXPECT_EQ(o.err, wrapped()
	                     ? "tavro: D: cannot open the list of names\n"
	                     : "tavro: D: cannot read the list of names to its "
	                       "end\n");
	EXPECT_EQ(o.status, 2);
	/* An empty list lists nothing, and not the current directory. */
	put("E", {});
	expect({"--files0-from=E"}, "");
	/* Targets with the list are a bad option, also behind "--". */
	expect_bad({"--files0-from=L", "--", "A.GIF"},
	           "tavro: A.GIF: no target may be given with --files0-from\n");
	expect_bad({"A.GIF", "--files0-from=L"},
	           "tavro: A.GIF: no target may be given with --files0-from\n");
	/* The last list counts. */
	expect({"--files0-from=NOPE", "--files0-from=L"}, want);
}

/* On a cold disk the files of targets named one by one, on the command
 * line or in a list, are opened ahead across the targets as within a
 * directory: the second file is opened before the first is closed; the
 * output is what the program prints without it. */
TEST_F(Files0, LookAheadAcrossNames)
{
	SKIP_WRAPPED("the look-ahead is the POSIX host's");
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	Args names;
	for (char k = '0'; k < '8'; k++) {
		names.push_back(std::string("F") + k + ".GIF");
		put(names.back(), header(8, 8, 0));
	}
	names.insert(names.begin() + 4, "NONE.GIF");
	/* A cold run names the warm-up files first (cold.h). */
	warmup(t.path);
	for (int i = kWarmup - 1; i >= 0; i--) {
		char warm[32];
		snprintf(warm, sizeof warm, "WARM%02d.GIF", i);
		names.insert(names.begin(), warm);
	}
	list("L", names);
	Args tl = {"-t", "-l"};
	tl.insert(tl.end(), names.begin(), names.end());
	for (const Args &a : {names, tl, Args{"--files0-from=L"},
	                      Args{"-l", "-t", "--files0-from=L"}}) {
		SCOPED_TRACE(testing::PrintToString(a));
		Outcome plain = run(a);
		Outcome ahead =
		    run_in(t.path, TAVRO_BIN, a, TO_FILE, false, coldenv());
		EXPECT_EQ(ahead.out, plain.out);
		EXPECT_EQ(ahead.err, plain.err);
		EXPECT_EQ(ahead.status, plain.status);
		EXPECT_NE(plain.out, "");
	}
	for (const Args &a : {names, Args{"--files0-from=L"}}) {
		SCOPED_TRACE(testing::PrintToString(a));
		std::vector<std::string> trace;
		Outcome o = coldtrace(t.path, "openat,close", a, &trace);
		if (o.status != 0)
			GTEST_SKIP() << "strace cannot trace here: " << o.err;
		long at = 0, open1 = -1, close0 = -1;
		for (const std::string &l : trace) {
			if (l.rfind("openat(", 0) == 0 && open1 < 0 &&
			    l.find("F1.GIF>") != std::string::npos)
				open1 = at;
			if (l.rfind("close(", 0) == 0 && close0 < 0 &&
			    l.find("/F0.GIF>") != std::string::npos)
				close0 = at;
			at++;
		}
		ASSERT_GE(open1, 0);
		ASSERT_GE(close0, 0);
		EXPECT_LT(open1, close0);
	}
}

/* The names are read as they are listed, never all held: 100 000 long
 * names through a pipe take the memory of 1 000. */
TEST_F(Files0, MemoryOfTheLongestName)
{
	SKIP_WRAPPED("a pipe of a POSIX shell, counted on the POSIX host");
	const std::string dir(200, 'D');
	put(dir + "/A.GIF", header(320, 200, 0xB3));
	auto names = [&](int n) {
		/* yes, head and tr are small beside what the names take. */
		const std::string sh = "yes '" + dir + "/A.GIF' | head -n " +
		                       std::to_string(n) +
		                       " | tr '\\n' '\\0' | exec '" +
		                       program(built) + "' -f --files0-from=-";
		return run_in(t.path, "/bin/sh", {"-c", sh});
	};
	Outcome small = names(1000), big = names(100000);
	EXPECT_EQ(small.status, 0);
	EXPECT_EQ(big.status, 0);
	EXPECT_EQ(big.err, "");
	EXPECT_EQ(std::count(small.out.begin(), small.out.end(), '\n'), 1000);
	EXPECT_EQ(std::count(big.out.begin(), big.out.end(), '\n'), 100000);
	EXPECT_EQ(big.out.substr(0, dir.size() + 7), dir + "/A.GIF\n");
	/* The list is 20 MB. A sanitizer keeps freed memory aside: there
	 * the bound would not hold. */
	if (!TAVRO_SANITIZED) {
		EXPECT_LE(big.maxrss * 10, small.maxrss * 12)
		    << big.maxrss << " KiB against " << small.maxrss;
	}
}

} // namespace
