// SPDX-License-Identifier: ISC
/* The option pass on its own, and what -f leaves of -l and -s: the state
 * the options set, the numbers they read, and the system calls of a run
 * whose listing goes to the discard device. */
#include "front.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "testutil.h"

namespace
{

/* Runs the option pass over args, as main gets them, argv made of
 * pointers into args: both must live as long as what the pass keeps of
 * them. */
int
optionsin(std::vector<std::string> &args, std::vector<char *> &argv)
{
	static char prog[] = "tavro";

	argv.clear();
	argv.push_back(prog);
	for (std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	return optpass((int)argv.size() - 1, argv.data());
}

/* The option pass over the arguments, as main gets them. */
int
options(std::vector<std::string> args)
{
	std::vector<char *> argv;

	return optionsin(args, argv);
}

TEST(OptionPass, NumbersAndRelations)
{
	struct {
		std::vector<std::string> args;
		uint16_t flags;
		int16_t col, wi, hi;
		int targets;
	} cases[] = {
	    {{"-c19"}, COLEQ, 19, 0, 0, 0},
	    {{"-c9"}, COLEQ, 9, 0, 0, 0},
	    {{"-c09"}, COLEQ, 9, 0, 0, 0},
	    {{"-c1234567890"}, COLEQ, 722, 0, 0, 0},
	    {{"-c4294967305"}, COLEQ, 9, 0, 0, 0},
	    {{"-h65545"}, HIEQ, 0, 0, 9, 0},
	    {{"-c-65527"}, COLEQ, 9, 0, 0, 0},
	    {{"-c+9"}, COLEQ, 9, 0, 0, 0},
	    {{"-c \t9"}, COLEQ, 9, 0, 0, 0},
	    {{"-c\n\v\f\r 9"}, COLEQ, 9, 0, 0, 0},
	    {{"-c98x7"}, COLEQ, 98, 0, 0, 0},
	    {{"-cg9"}, COLGT, 9, 0, 0, 0},
	    {{"-cG29"}, COLGT, 29, 0, 0, 0},
	    {{"-cl39"}, COLLT, 39, 0, 0, 0},
	    {{"-CL49"}, COLLT, 49, 0, 0, 0},
	    {{"-wg59"}, WIGT, 0, 59, 0, 0},
	    {{"-Wl69"}, WILT, 0, 69, 0, 0},
	    {{"-w79"}, WIEQ, 0, 79, 0, 0},
	    {{"-hg89"}, HIGT, 0, 0, 89, 0},
	    {{"-HL99"}, HILT, 0, 0, 99, 0},
	    {{"-h32767"}, HIEQ, 0, 0, 32767, 0},
	    {{"-c5", "-c7"}, COLEQ, 7, 0, 0, 0},
	    {{"-cg5", "-cl7"}, COLGT | COLLT, 7, 0, 0, 0},
	    {{"-l", "A.GIF", "-S"}, LONGFLAG | SHOWFLAG, 0, 0, 0, 1},
	    {{"-L"}, LONGFLAG, 0, 0, 0, 0},
	    {{"-s"}, SHOWFLAG, 0, 0, 0, 0},
	    {{"x", "y"}, 0, 0, 0, 0, 1},
	    {{}, 0, 0, 0, 0, 0},
	    /* -t checks GIF89a files too; -j is a flag of its own. */
	    {{"-t"}, TESTFLAG | V89FLAG, 0, 0, 0, 0},
	    {{"-J", "-l"}, JSONFLAG | LONGFLAG, 0, 0, 0, 0},
	    {{"-jt"}, JSONFLAG, 0, 0, 0, 0},
	    /* Nothing behind "--" is an option. */
	    {{"-l", "--", "-c5", "-x"}, LONGFLAG, 0, 0, 0, 1},
	    {{"-c5", "--"}, COLEQ, 5, 0, 0, 0},
	    {{"x", "--", "--"}, 0, 0, 0, 0, 1},
	    /* The names of a list are targets too. */
	    {{"--files0-from=L"}, 0, 0, 0, 0, 1},
	    {{"-l", "--files0-from=-", "-s"}, LONGFLAG | SHOWFLAG, 0, 0, 0, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		glocol = glowi = glohi = -7;
		flags = 0xFFFF;
		EXPECT_EQ(options(c.args), c.targets);
		EXPECT_EQ(flags, c.flags);
		EXPECT_EQ(glocol, c.col);
		EXPECT_EQ(glowi, c.wi);
		EXPECT_EQ(glohi, c.hi);
	}
}

/* --files0-from=FILE names the list, the last one counting; "-" is
 * standard input. Behind "--" it is a target. */
TEST(OptionPass, FilesFrom)
{
	const struct {
		std::vector<std::string> args;
		const char *from; /* null: none */
		int targets;
	} cases[] = {
	    {{"--files0-from=L"}, "L", 1},
	    {{"--files0-from=-"}, "-", 1},
	    {{"--files0-from=A", "--files0-from=B=C"}, "B=C", 1},
	    {{"-l"}, nullptr, 0},
	    {{"--", "--files0-from=L"}, nullptr, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		/* namesfrom points into the arguments: they must live. */
		std::vector<std::string> args = c.args;
		std::vector<char *> argv;
		EXPECT_EQ(optionsin(args, argv), c.targets);
		if (c.from == nullptr)
			EXPECT_EQ(namesfrom, nullptr);
		else
			EXPECT_STREQ(namesfrom, c.from);
	}
}

/* The targets of a command line: the arguments without a '-' in front,
 * and every argument behind the first "--", which is none itself. */
TEST(OptionPass, Targets)
{
	const struct {
		std::vector<std::string> args;
		std::vector<int> targets; /* argv indices */
	} cases[] = {
	    {{"A", "-l", "B"}, {1, 3}},
	    {{"-l", "--", "-c5", "--", "C"}, {3, 4, 5}},
	    {{"A", "--"}, {1}},
	    {{"--", "A"}, {2}},
	    {{"-s", "--"}, {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		std::vector<std::string> args = c.args;
		std::vector<char *> argv;
		EXPECT_EQ(optionsin(args, argv), !c.targets.empty());
		std::vector<int> got;
		for (int i = 1; i < (int)argv.size() - 1; i++)
			if (istarget(argv.data(), i))
				got.push_back(i);
		EXPECT_EQ(got, c.targets);
	}
}

/* One run of the program under strace: the bytes read from each file the
 * program opened by name, and the bytes written to each handle. */
struct Traced {
	std::map<std::string, long> readfrom;
	std::map<int, long> written;
	bool ran = false;
};

Traced
traced(const TempDir &t, const std::vector<std::string> &opts)
{
	TempDir logs;
	std::string log = logs.at("trace");
	std::vector<std::string> args = {
	    "-qq", "-e", "trace=open,openat,read,pread64,write,close",
	    "-o",  log,  TAVRO_BIN};
	args.insert(args.end(), opts.begin(), opts.end());
	Outcome o = run_in(t.path, STRACE_BIN, args, TO_PIPE, false,
	                   {"ASAN_OPTIONS=detect_leaks=0"});
	Traced r;
	if (o.status != 0)
		return r;
	r.ran = true;
	std::ifstream in(log);
	std::string l;
	std::map<int, std::string> open; /* handle -> name */
	while (std::getline(in, l)) {
		size_t eq = l.rfind(") = ");
		size_t par = l.find('(');
		if (eq == std::string::npos || par == std::string::npos)
			continue;
		std::string call = l.substr(0, par);
		long res = atol(l.c_str() + eq + 4);
		if (call == "open" || call == "openat") {
			size_t q = l.find('"'), q2 = l.find('"', q + 1);
			if (res >= 0 && q != std::string::npos)
				open[(int)res] = l.substr(q + 1, q2 - q - 1);
			continue;
		}
		int fd = atoi(l.c_str() + par + 1);
		if (call == "close")
			open.erase(fd);
		else if ((call == "read" || call == "pread64") && res > 0 &&
		         open.count(fd))
			r.readfrom[open[fd]] += res;
		else if (call == "write" && res > 0)
			r.written[fd] += res;
	}
	return r;
}

/* With -f the listing is nothing but the paths: -l and -s, wherever they
 * stand, neither read more of a file nor add anything to what goes to the
 * discarded standard output (the summary line without its path). */
TEST(FrontEnd, DiscardsLongAndShow)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	TempDir t;
	gifgen::Bytes gif;
	gifgen::sdesc(gif, 64, 64, 0x87);
	gifgen::colmap(gif, 256);
	gifgen::image(gif, 0, 0, 64, 64, 8, false, false);
	gifgen::ext(gif, 1, std::vector<unsigned>(400, 255));
	gifgen::term(gif);
	put_file(t.at("A.GIF"), gif);
	put_file(t.at("T.TXT"), text("not a picture at all"));

	Traced plain = traced(t, {"-f", "A.GIF", "T.TXT"});
	if (!plain.ran)
		GTEST_SKIP() << "strace cannot trace here";
	ASSERT_GT(plain.readfrom["A.GIF"], 0);
	EXPECT_LT(plain.readfrom["A.GIF"], (long)gif.size());
	for (const std::vector<std::string> &opts :
	     std::vector<std::vector<std::string>>{
	         {"-f", "-l", "-s", "A.GIF", "T.TXT"},
	         {"-l", "-s", "-f", "A.GIF", "T.TXT"}}) {
		SCOPED_TRACE(testing::PrintToString(opts));
		Traced r = traced(t, opts);
		ASSERT_TRUE(r.ran);
		EXPECT_EQ(r.readfrom["A.GIF"], plain.readfrom["A.GIF"]);
		EXPECT_EQ(r.readfrom["T.TXT"], plain.readfrom["T.TXT"]);
		EXPECT_EQ(r.written, plain.written);
	}
	/* The same run without -f does read the whole file, so the
	 * comparison above can tell. */
	Traced whole = traced(t, {"-l", "-s", "A.GIF", "T.TXT"});
	ASSERT_TRUE(whole.ran);
	EXPECT_EQ(whole.readfrom["A.GIF"], (long)gif.size());
	EXPECT_GT(whole.written[1], plain.written[1]);
}

} // namespace
