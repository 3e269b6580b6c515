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
	    /* No file opened at all: the end line all the same. */
	    {{"NONE.GIF"}, "BAD TARGET NONE.GIF\n", none + "\r\n", "", 0},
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

/* '!', the function code and sub-blocks of the data given, then the
 * closing count. */
Bytes
rawext(unsigned func, const std::vector<std::string> &subs)
{
	Bytes b = {'!', (unsigned char)func};
	for (const std::string &d : subs) {
		b.push_back((unsigned char)d.size());
		b.insert(b.end(), d.begin(), d.end());
	}
	b.push_back(0);
	return b;
}

/* The GIF89a file of one 2 by 2 image (valid data) with the global map of
 * two colors, the pieces given in front of it; with sig "GIF87a" the same
 * file as GIF87a. */
Bytes
with_image(const std::vector<Bytes> &pieces, const char *sig = "GIF89a")
{
	Bytes b = header(2, 2, 0x80, 0, 0, sig);
	gifgen::colmap(b, 2);
	for (const Bytes &p : pieces)
		b.insert(b.end(), p.begin(), p.end());
	gifgen::image(b, 0, 0, 2, 2, 1, false, false);
	gifgen::term(b);
	return b;
}

/* Each extension line of a GIF89a file tells what its block means behind
 * its columns, where the data has the shape its function gives it; the
 * same block in a GIF87a file lists as it always did, and under -t a
 * block of another shape is no damage. */
TEST_F(V89, ExtensionMeanings)
{
	using gifgen::piece;
	const std::string x32(32, 'a');
	const struct {
		Bytes ext;
		const char *line; /* its line up to the meaning */
		std::string meaning;
	} cases[] = {
	    {piece(gifgen::gce, 2, 10, true, 0), "249         4BY     1BL",
	     "  delay 0.10 s, disposal background, transparent 0"},
	    {rawext(249, {"\x1F\xFF\xFF\xFF"}), "249         4BY     1BL",
	     "  delay 655.35 s, disposal 7, transparent 255, user input"},
	    {rawext(249, {std::string("\x10\x01\x00\x00", 4)}),
	     "249         4BY     1BL", "  delay 0.01 s, disposal 4"},
	    {rawext(249, {std::string("\x04\x01\x00\x00", 4)}),
	     "249         4BY     1BL", "  delay 0.01 s, disposal keep"},
	    {rawext(249, {std::string("\x0C\x00\x00\x00", 4)}),
	     "249         4BY     1BL", "  delay 0.00 s, disposal previous"},
	    {rawext(249, {std::string("\x09\x0A\x00\x01\x00", 5)}),
	     "249         5BY     1BL", ""},
	    {rawext(249,
	            {std::string("\x09\x0A", 2), std::string("\x00\x01", 2)}),
	     "249         4BY     2BL", ""},
	    {piece(gifgen::loop, 3), "255        14BY     2BL",
	     "  application \"NETSCAPE2.0\", loop count 3"},
	    {rawext(255, {"ANIMEXTS1.0", std::string("\x01\x00\x00", 3)}),
	     "255        14BY     2BL",
	     "  application \"ANIMEXTS1.0\", loop for ever"},
	    {rawext(255, {"NETSCAPE2.0", std::string("\x01\x00", 2)}),
	     "255        13BY     2BL", "  application \"NETSCAPE2.0\""},
	    {rawext(255, {std::string("A\"B\nC\\D\x80\0EF", 11)}),
	     "255        11BY     1BL",
	     "  application \"A\\\"B\\x0aC\\\\D\\x80\\x00EF\""},
	    {rawext(255, {"NETSCAPE2."}), "255        10BY     1BL", ""},
	    {piece(gifgen::comment, "hello"), "254         5BY     1BL",
	     "  comment \"hello\""},
	    /* No line can be forged, nor the terminal driven. */
	    {piece(gifgen::comment, "x\r\n\tGIF terminator\n\x1B[2J\xC3\xA9"),
	     "254        25BY     1BL",
	     "  comment \"x\\x0d\\x0a\\x09GIF "
	     "terminator\\x0a\\x1b[2J\\xc3\\xa9\""},
	    {piece(gifgen::comment, x32), "254        32BY     1BL",
	     "  comment \"" + x32 + "\""},
	    {piece(gifgen::comment, x32 + "b"), "254        33BY     1BL",
	     "  comment \"" + x32 + "\"..."},
	    {piece(gifgen::comment, std::string(600, '\\')),
	     "254       600BY     3BL",
	     "  comment \"" + std::string(64, '\\') + "\"..."},
	    {rawext(254, {}), "254         0BY     0BL", "  comment \"\""},
	    {piece(gifgen::plaintext, 0, 0, 2, 1, 1, 0, "hi"),
	     "  1        14BY     2BL", "  text \"hi\""},
	    {rawext(1, {std::string(11, '\0'), "hi"}),
	     "  1        13BY     2BL", ""},
	    {rawext(2, {"abcd"}), "  2         4BY     1BL", ""},
	};
	int k = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.line + c.meaning);
		const std::string n89 = "E" + std::to_string(k) + ".GIF",
		                  n87 = "F" + std::to_string(k) + ".GIF";
		k++;
		Bytes b = with_image({c.ext}),
		      b87 = with_image({c.ext}, "GIF87a");
		put(n89, b);
		put(n87, b87);
		char sum[128];
		const std::string image = "        GS        3BY     1BL C2    "
		                          "2 x    2 @   2    0L    0T\n"
		                          "        GIF terminator\n" +
		                          std::string(kSep);
		snprintf(sum, sizeof sum,
		         " G9%8zu    2 x    2 @   2 C1 P1 B0   ", b.size());
		expect({"-9", "-l", n89},
		       sum + n89 + "\n        Extension: func " + c.line +
		           c.meaning + "\n" + image);
		sum[2] = '-';
		expect({"-9", "-l", n87}, sum + n87 +
		                              "\n        Extension: func " +
		                              c.line + "\n" + image);
		/* Whole, whatever the shape of the block. */
		Outcome plain = run({"-9", n89, n87});
		expect({"-9", "-t", n89, n87}, plain.out);
		expect_json({"-9", "-l", n89, n87});
		expect_json({"-9", "-l", "-t", n89, n87});
	}
}

/* A file of more than one image gets the line of its images, the sum of
 * their delays, each the delay of the last graphic control block between
 * it and the image before it, and the count of its first loop block; a
 * block of another shape sets no delay, and a GIF87a file gets no such
 * line. */
TEST_F(V89, AnimationLine)
{
	using gifgen::piece;
	auto img = [] {
		Bytes b;
		gifgen::image(b, 0, 0, 2, 2, 1, false, false);
		return b;
	};
	const Bytes bad = rawext(249, {std::string("\x00\x63\x00\x00\x00", 5)});
	const struct {
		std::vector<Bytes> pieces; /* in front of the last image */
		std::string line;
	} cases[] = {
	    {{piece(gifgen::gce, 0, 10, false, 0)}, ""},
	    {{piece(gifgen::gce, 0, 10, false, 0),
	      piece(gifgen::gce, 0, 20, false, 0), img(),
	      piece(gifgen::gce, 0, 15, false, 0)},
	     "2 images, 0.35 s, no loop"},
	    {{piece(gifgen::gce, 0, 10, false, 0), bad, img(), bad},
	     "2 images, 0.10 s, no loop"},
	    {{piece(gifgen::gce, 0, 10, false, 0), img(),
	      piece(gifgen::loop, 3), piece(gifgen::loop, 0), img()},
	     "3 images, 0.10 s, loop count 3"},
	    {{rawext(255, {"NETSCAPE2.0", std::string("\x01\x07", 2)}), img(),
	      piece(gifgen::loop, 0), piece(gifgen::gce, 0, 65535, false, 0),
	      img(), piece(gifgen::gce, 0, 65535, false, 0)},
	     "3 images, 1310.70 s, loop for ever"},
	};
	int k = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.line);
		const std::string n89 = "A" + std::to_string(k) + ".GIF",
		                  n87 = "B" + std::to_string(k) + ".GIF";
		k++;
		/* A graphic control block behind the last image counts for
		 * nothing. */
		std::vector<Bytes> pieces = c.pieces;
		Bytes b = with_image(pieces),
		      b87 = with_image(pieces, "GIF87a");
		b.insert(b.end() - 1, {'!', 0xF9, 4, 0, 50, 0, 0, 0});
		put(n89, b);
		put(n87, b87);
		Outcome o = run({"-9", "-l", n89});
		EXPECT_EQ(o.status, 0);
		const std::string end =
		    "        GIF terminator\n" + std::string(kSep);
		ASSERT_GT(o.out.size(), end.size());
		std::string head = o.out.substr(0, o.out.size() - end.size());
		EXPECT_EQ(o.out.substr(head.size()), end);
		std::string last =
		    head.substr(head.rfind('\n', head.size() - 2) + 1);
		if (c.line.empty())
			EXPECT_EQ(last.find("Animation"), std::string::npos)
			    << last;
		else
			EXPECT_EQ(last, "        Animation: " + c.line + "\n");
		EXPECT_EQ(run({"-9", "-l", n87}).out.find("Animation"),
		          std::string::npos);
		expect_json({"-9", "-l", n89, n87});
		expect_json({"-9", "-t", n89, n87});
	}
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
