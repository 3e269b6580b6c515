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
	expect_bad({"-9", "-x", "N89.GIF"}, "tavro: unknown option '-x'\n");
	expect_bad({"-9", "-c0"}, "tavro: -c0: a number above 0 is needed\n");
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

class Hint : public V89
{
      protected:
	TermRun run_tty(const Args &args, TermKind kind = ERR_TTY)
	{
		return ::run_tty(t.path, args, kind);
	}
};

/* A run that passed over GIF89a files for want of -9 says how many at
 * its end, on standard error when that is a terminal (a terminal ends its
 * lines with "\r\n"), whatever it listed: where the listing goes to a
 * file, in the end line of what the run found, and where the listing is
 * on the terminal too, on a line of its own behind it. With -9, with
 * files the selection would not take either way, it is not said; when
 * standard error is not a terminal, nothing is. */
TEST_F(Hint, PassedOverGif89aOnATerminal)
{
	put("M89.GIF", header(8, 8, 0x00, 0, 0, "GIF89a"));
	const std::string two = "2 GIF89a FILES PASSED OVER; -9 LISTS THEM\r\n";
	const std::string one = "1 GIF89a FILE PASSED OVER; -9 LISTS IT\r\n";
	const std::string none = "0 FILES LISTED, 0 UNREADABLE";
	const std::string one1 = "1 FILE LISTED, 0 UNREADABLE, ";
	const std::string not89 = "   N89.GIF              : NOT A GIF FILE\n";
	const struct {
		Args args;
		std::string out, end; /* the listing, the end line */
		std::string hint;     /* behind the listing on the terminal */
		int status;
	} cases[] = {
	    {{"N89.GIF", "M89.GIF", "T.TXT"}, "", none + ", " + two, two, 0},
	    {{"*89.GIF"}, "", none + ", " + two, two, 0},
	    {{"N89.GIF"}, "", none + ", " + one, one, 0},
	    {{"N89.GIF", "N89.GIF"}, "", none + ", " + two, two, 0},
	    {{"-f", "N89.GIF", "M89.GIF"}, "", none + ", " + two, two, 0},
	    {{"-s", "N89.GIF"}, not89, none + ", " + one, one, 0},
	    {{"-l", "N89.GIF"}, kSep, none + ", " + one, one, 0},
	    {{"-w48", "N89.GIF", "M89.GIF"}, "", none + ", " + one, one, 0},
	    {{"N89.GIF", "NONE.GIF"},
	     "BAD TARGET NONE.GIF\n",
	     none + ", " + one,
	     one,
	     0},
	    /* Something listed: the hint all the same. */
	    {{"A87.GIF", "N89.GIF"}, kLine87, one1 + one, one, 0},
	    {{"-f", "A87.GIF", "N89.GIF", "M89.GIF"},
	     "A87.GIF\n",
	     one1 + two,
	     two,
	     0},
	    /* Nothing passed over for want of -9. */
	    {{"-9", "N89.GIF"},
	     kLine89,
	     "1 FILE LISTED, 0 UNREADABLE\r\n",
	     "",
	     0},
	    {{"-c256", "N89.GIF"}, "", none + "\r\n", "", 0},
	    {{"T.TXT", "NONE.GIF"},
	     "BAD TARGET NONE.GIF\n",
	     none + "\r\n",
	     "",
	     0},
	    /* A run that did not run says nothing of it, but the line that
	     * names a bad option. */
	    {{"-x", "N89.GIF"},
	     kUsage,
	     "tavro: unknown option '-x'\r\n",
	     "tavro: unknown option '-x'\r\n",
	     3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		TermRun r = run_tty(c.args);
		EXPECT_EQ(r.out, c.out);
		EXPECT_EQ(r.tty, c.end);
		EXPECT_EQ(r.status, c.status);
		/* The listing on the terminal too: the hint behind it. */
		r = run_tty(c.args, BOTH_TTY);
		std::string listing;
		for (char ch : c.out)
			listing += ch == '\n' ? std::string("\r\n")
			                      : std::string(1, ch);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.tty, listing + c.hint);
		EXPECT_EQ(r.status, c.status);
		/* Not a terminal: nothing. */
		Outcome o = run(c.args);
		EXPECT_EQ(o.out, c.out);
		EXPECT_EQ(o.err, c.status == 3 ? unix_lines(c.end) : "");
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
		TermRun r = run_tty(c.args, ERR_CLOSED);
		EXPECT_EQ(r.tty, c.tty);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.status, c.status);
	}
	/* Something listed: the list alone on the terminal. */
	TermRun r = run_tty({"-f", "N89.GIF", "A87.GIF"}, ERR_CLOSED);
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

} // namespace
