// SPDX-License-Identifier: ISC
/* End-to-end tests of GIF89a under -9: where the option stands, the third
 * column under -l, animations, selections, the front end, the hint of a
 * GIF89a file passed over, and the truncation sweep. */
#include "e2e.h"

namespace
{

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
	const std::string two = "2 GIF89a FILES PASSED OVER; -9 LISTS THEM\r\n";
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

/* The lines of its blocks, each extension's with what it means, and the
 * terminator's. */
const char kAnimWalk[] =
    "        Extension: func 255        14BY     2BL  application "
    "\"NETSCAPE2.0\", loop for ever\n"
    "        Extension: func 254         5BY     1BL  comment \"hello\"\n"
    "        Extension: func 249         4BY     1BL  delay 0.10 s, "
    "disposal background, transparent 0\n"
    "        GS       20BY     1BL C4   16 x   16 @  16    0L    0T\n"
    "        Extension: func 249         4BY     1BL  delay 0.10 s, "
    "disposal keep\n"
    "        LS      260BY     2BL C3   16 x   16 @   8    8L    8T\n"
    "        Extension: func 249         4BY     1BL  delay 0.00 s, "
    "disposal none, transparent 7\n"
    "        GI        1BY     1BL C4   16 x   16 @  16   32L    0T\n"
    "        Extension: func   1        14BY     2BL  text \"hi\"\n"
    "        GIF terminator\n";

/* The animation line that stands before the closing line once n of its
 * images (2 or 3) are whole: their delays are 10, 10 and 0. */
std::string
anim_line(int n)
{
	return n < 2 ? ""
	             : "        Animation: " + std::to_string(n) +
	                   " images, 0.20 s, loop for ever\n";
}

TEST_F(V89, AnimationWalk)
{
	Bytes b = anim89();
	ASSERT_EQ(b.size(), 478u);
	put("ANIM.GIF", b);
	std::string walk = kAnimWalk;
	walk.insert(walk.rfind("        GIF"), anim_line(3));
	expect({"-9", "-l", "ANIM.GIF"},
	       " G9     478   48 x   48 @  16 C8 P4 B2   ANIM.GIF\n" + walk +
	           kSep);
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
	int images = 0;
	for (; i < pieces.size() && pieces[i].end <= k; i++) {
		if (std::string(pieces[i].kind) == "term")
			want += anim_line(images);
		if (i > 0)
			want += walk[i - 1];
		images += std::string(pieces[i].kind) == "image";
		start = pieces[i].end;
	}
	if (i == pieces.size())
		return want + kSep;
	want += anim_line(images);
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

} // namespace
