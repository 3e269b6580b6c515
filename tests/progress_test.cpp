// SPDX-License-Identifier: ISC
/* End-to-end tests of what a run shows on a terminal that its listing is
 * not on: the status line of a long run and the end line of what it
 * found. A run is made long as a slow disk makes it, with the fault
 * library's wait before a file's open: nothing in the program is told. */
#include "e2e.h"

#include <cctype>

namespace
{

/* What the terminal of a run showed: the status lines as written (the
 * blanks over a longer line before included), the blanks that cleared
 * the last one, and the end line. */
struct Shown {
	std::vector<std::string> lines;
	std::string clear;
	std::string end;
};

/* Each status line begins with "\r"; the last is cleared with blanks and
 * a "\r", and the end line follows, ended with "\r\n". */
Shown
parse(const std::string &tty)
{
	Shown s;
	size_t e;

	if (tty.size() < 2 || tty.compare(tty.size() - 2, 2, "\r\n") != 0) {
		ADD_FAILURE() << "no end line: " << testing::PrintToString(tty);
		return s;
	}
	e = tty.rfind('\r', tty.size() - 3);
	if (e == std::string::npos) {
		s.end = tty;
		return s;
	}
	s.end = tty.substr(e + 1);
	std::string pre = tty.substr(0, e);
	if (pre.empty() || pre[0] != '\r') {
		ADD_FAILURE() << "no status line before the clearing blanks: "
		              << testing::PrintToString(tty);
		return s;
	}
	for (size_t at = 1, next; at <= pre.size(); at = next + 1) {
		next = pre.find('\r', at);
		if (next == std::string::npos)
			next = pre.size();
		s.lines.push_back(pre.substr(at, next - at));
	}
	s.clear = s.lines.back();
	s.lines.pop_back();
	return s;
}

/* The line without the blanks behind it. */
std::string
trimmed(const std::string &l)
{
	size_t n = l.find_last_not_of(' ');

	return n == std::string::npos ? "" : l.substr(0, n + 1);
}

/* The fields of a status line: "N FILES SEEN, R READ: P", with
 * ", D DAMAGED" before the colon under -t (damaged -1 without). */
struct Status {
	long seen = -1;
	std::string read; /* as "13 BYTES" or "1.4 KiB" */
	long damaged = -1;
	std::string path;
};

/* Whether s is all digits, and not empty; with dot, a decimal point may
 * stand in it. */
bool
digits(const std::string &s, bool dot = false)
{
	if (s.empty())
		return false;
	for (char c : s)
		if (!isdigit((unsigned char)c) && !(dot && c == '.'))
			return false;
	return true;
}

/* Reads a status line into st: whether it is one. */
bool
statusof(const std::string &l, Status *st)
{
	size_t a = l.find(' '), b = l.find(", "), c = l.find(" READ");
	if (a == std::string::npos || b == std::string::npos ||
	    c == std::string::npos || !digits(l.substr(0, a)))
		return false;
	st->seen = std::stol(l.substr(0, a));
	if (l.substr(a, b - a) !=
	    (st->seen == 1 ? " FILE SEEN" : " FILES SEEN"))
		return false;
	st->read = l.substr(b + 2, c - b - 2);
	size_t sp = st->read.find(' ');
	if (sp == std::string::npos || !digits(st->read.substr(0, sp), true))
		return false;
	std::string rest = l.substr(c + 5);
	if (rest.compare(0, 2, ", ") == 0) {
		size_t d = rest.find(" DAMAGED: ");
		if (d == std::string::npos || !digits(rest.substr(2, d - 2)))
			return false;
		st->damaged = std::stol(rest.substr(2, d - 2));
		rest = rest.substr(d + 8);
	}
	if (rest.compare(0, 2, ": ") != 0)
		return false;
	st->path = rest.substr(2);
	return true;
}

class Progress : public Tavro
{
      protected:
	/* The terminal is a POSIX pseudo-terminal, and the slow disk the
	 * fault library's. */
	void SetUp() override
	{
		SKIP_WRAPPED("a pseudo-terminal and the fault library");
	}
	/* The fault library, with a wait of 1.2 seconds before the open
	 * of the file at path, and the variables more. */
	std::vector<std::string> slow(const std::string &path,
	                              std::vector<std::string> more = {})
	{
		more.push_back("LD_PRELOAD=" FAULTS_LIB);
		more.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
		more.push_back("TAVRO_FAULT_SLOW=" + t.at(path) + ":1200");
		return more;
	}
	/* The paths a -f run lists, in their order. */
	std::vector<std::string> order(const Args &targets)
	{
		Args a = {"-9", "-f"};
		a.insert(a.end(), targets.begin(), targets.end());
		std::istringstream in(run(a).out);
		std::vector<std::string> v;
		for (std::string l; std::getline(in, l);)
			v.push_back(l);
		return v;
	}
	/* The status lines of a run are each at most cols - 1 columns wide
	 * (ASCII here), the last one is cleared by as many blanks as it
	 * showed, and their counts only grow. */
	void expect_lines(const Shown &s, int cols)
	{
		EXPECT_FALSE(s.lines.empty()) << "no status line";
		size_t last = 0;
		for (const std::string &l : s.lines)
			EXPECT_LE(l.size(), (size_t)cols - 1) << l;
		if (!s.lines.empty())
			last = trimmed(s.lines.back()).size();
		EXPECT_EQ(s.clear, std::string(last, ' '));
	}
	/* n files of 13-byte headers in dir, all that the listing without
	 * -l reads of each. */
	void files(const std::string &dir, int n)
	{
		char name[32];
		for (int k = 0; k < n; k++) {
			snprintf(name, sizeof name, "/F%02d.GIF", k);
			put(dir + name, header(8, 8, 0x00));
		}
	}
};

/* A run that goes on for more than a second shows the status line: the
 * files seen, the bytes read of those done, and the path of the file
 * being read, the one the listing has at that place; then, the line
 * cleared, the end line. The same run with standard error elsewhere, or
 * with the listing on the terminal too, shows none of it. */
TEST_F(Progress, StatusLineOfALongRun)
{
	const int n = 40;
	files("D", n);
	const std::vector<std::string> paths = order({"D"});
	ASSERT_EQ(paths.size(), (size_t)n);
	const auto env = slow(paths[4]);
	const std::string listing = run({"D"}).out;

	TermRun r = run_tty(t.path, {"D"}, ERR_TTY, env);
	EXPECT_EQ(r.out, listing);
	EXPECT_EQ(r.status, 0);
	Shown s = parse(r.tty);
	EXPECT_EQ(s.end, "40 FILES LISTED, 0 UNREADABLE\r\n");
	expect_lines(s, 80);
	long before = 0;
	for (const std::string &l : s.lines) {
		Status st;
		ASSERT_TRUE(statusof(trimmed(l), &st)) << l;
		EXPECT_EQ(st.damaged, -1) << l;
		EXPECT_GT(st.seen, before) << l;
		before = st.seen;
		ASSERT_LE(st.seen, n);
		/* The header of each file done, 13 bytes, is what was read. */
		EXPECT_EQ(st.read,
		          std::to_string(13 * (st.seen - 1)) + " BYTES")
		    << l;
		EXPECT_EQ(st.path, paths[(size_t)st.seen - 1]) << l;
	}

	/* Standard error not a terminal, or the listing on the terminal. */
	Outcome o =
	    run_in(t.path, program(TAVRO_BIN), {"D"}, TO_FILE, false, env);
	EXPECT_EQ(o.out, listing);
	EXPECT_EQ(o.err, "");
	r = run_tty(t.path, {"D"}, BOTH_TTY, env);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(unix_lines(r.tty), listing);
	std::string list;
	for (const std::string &p : paths)
		list += p + "\n";
	r = run_tty(t.path, {"-f", "D"}, BOTH_TTY, env);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(unix_lines(r.tty), list);
	/* A short run: the end line alone. */
	r = run_tty(t.path, {"D"});
	EXPECT_EQ(r.tty, "40 FILES LISTED, 0 UNREADABLE\r\n");
}

/* Under -t the line counts the files damaged so far, and the end line
 * tells the files checked, the damaged ones and those that could not be
 * read; under -f the list holds the damaged files alone. */
TEST_F(Progress, CheckTellsDamage)
{
	const int n = 30;
	Bytes whole = header(8, 8, 0x00);
	gifgen::term(whole);
	char name[32];
	for (int k = 0; k < n; k++) {
		snprintf(name, sizeof name, "D/F%02d.GIF", k);
		/* Three end before their terminator. */
		put(name, k % 10 == 3 ? header(8, 8, 0x00) : whole);
	}
	const std::string end = "29 FILES CHECKED, 3 DAMAGED, 1 UNREADABLE\r\n";
	for (const Args &a : {Args{"-t", "D"}, Args{"-t", "-f", "D"}}) {
		SCOPED_TRACE(testing::PrintToString(a));
		/* A whole file from the 20th on cannot be opened (no
		 * permission: a file merely gone leaves the status as it
		 * is). */
		const std::vector<std::string> paths = order({"D"});
		ASSERT_EQ(paths.size(), (size_t)n);
		size_t gone = 20;
		while (paths[gone][paths[gone].size() - 5] == '3')
			gone++;
		const auto env =
		    slow(paths[2], {"TAVRO_FAULT_OPENERR=" + t.at(paths[gone]) +
		                    ":EACCES"});
		TermRun r = run_tty(t.path, a, ERR_TTY, env);
		EXPECT_EQ(r.status, 2);
		Shown s = parse(r.tty);
		EXPECT_EQ(s.end, end);
		expect_lines(s, 80);
		long before = 0;
		for (const std::string &l : s.lines) {
			Status st;
			ASSERT_TRUE(statusof(trimmed(l), &st)) << l;
			std::string unit = st.read.substr(st.read.find(' '));
			EXPECT_TRUE(unit == " BYTES" || unit == " KiB") << l;
			EXPECT_GE(st.damaged, before) << l;
			EXPECT_LE(st.damaged, 3) << l;
			before = st.damaged;
		}
		if (a[1] == "-f") {
			std::istringstream in(r.out);
			std::vector<std::string> listed;
			for (std::string l; std::getline(in, l);)
				listed.push_back(l);
			std::sort(listed.begin(), listed.end());
			EXPECT_EQ(listed,
			          (std::vector<std::string>{
			              "D/F03.GIF", "D/F13.GIF", "D/F23.GIF"}));
		}
	}
}

/* The path is cut to the terminal's width, its end kept behind "...",
 * and its control characters are shown in caret notation, so that a
 * name can neither move the cursor nor set the window's title. */
TEST_F(Progress, PathShownAndCut)
{
	const std::string dir = std::string(30, 'x') + "\x1b]0;T\x07";
	files(dir, 40);
	/* The -f list leaves out a path with a control character: the order
	 * is taken inside the directory. */
	std::vector<std::string> paths;
	std::istringstream in(run_in(t.at(dir), program(TAVRO_BIN),
	                             {"-9", "-f"}, TO_FILE, false, {})
	                          .out);
	for (std::string l; std::getline(in, l);)
		paths.push_back(dir + "/" + l.substr(2));
	ASSERT_EQ(paths.size(), 40u);
	TermRun r = run_tty(t.path, {dir}, ERR_TTY, slow(paths[4]), 60);
	Shown s = parse(r.tty);
	EXPECT_EQ(s.end, "40 FILES LISTED, 0 UNREADABLE\r\n");
	expect_lines(s, 60);
	EXPECT_EQ(r.tty.find('\x1b'), std::string::npos);
	EXPECT_EQ(r.tty.find('\x07'), std::string::npos);
	/* "...", the end of the run of x, the escape in caret notation and
	 * the name. */
	const std::string tail = "^[]0;T^G/F";
	for (const std::string &l : s.lines) {
		Status st;
		ASSERT_TRUE(statusof(trimmed(l), &st)) << l;
		EXPECT_EQ(st.read.substr(st.read.find(' ')), " BYTES") << l;
		const std::string &p = st.path;
		size_t x = p.find_first_not_of('x', 3);
		ASSERT_NE(x, std::string::npos) << l;
		EXPECT_EQ(p.substr(0, 3), "...") << l;
		EXPECT_GT(x, 3u) << l;
		EXPECT_EQ(p.substr(x, tail.size()), tail) << l;
		EXPECT_TRUE(digits(p.substr(x + tail.size(), 2))) << l;
		EXPECT_EQ(p.substr(x + tail.size() + 2), ".GIF") << l;
		/* Cut to the width, and no shorter than it needs. */
		EXPECT_GE(trimmed(l).size(), 58u) << l;
	}
	/* UTF-8 stands as it is; a C1 control (CSI, as UTF-8) and a byte
	 * that is no UTF-8 are shown as '?'. */
	const std::string utf = "caf\xc3\xa9-\xc2\x9b-\xff";
	files(utf, 40);
	const std::vector<std::string> upaths = order({utf});
	ASSERT_EQ(upaths.size(), 40u);
	r = run_tty(t.path, {utf}, ERR_TTY, slow(upaths[4]));
	s = parse(r.tty);
	EXPECT_FALSE(s.lines.empty());
	EXPECT_EQ(r.tty.find("\xc2\x9b"), std::string::npos);
	EXPECT_EQ(r.tty.find('\xff'), std::string::npos);
	for (const std::string &l : s.lines)
		EXPECT_NE(l.find(": caf\xc3\xa9-?-?/F"), std::string::npos)
		    << l;
	/* Too narrow for the counts: they are cut, and no path shows. */
	r = run_tty(t.path, {dir}, ERR_TTY, slow(paths[4]), 20);
	s = parse(r.tty);
	expect_lines(s, 20);
	for (const std::string &l : s.lines)
		EXPECT_EQ(l.size(), 19u) << l;
}

} // namespace
