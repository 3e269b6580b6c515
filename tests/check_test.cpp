// SPDX-License-Identifier: ISC
/* End-to-end tests of -t, the check: the damage lines, the walk with
 * damage, selections before checking, the verdict on what was named, and
 * the statuses, on both stream paths of the program. */
#include "e2e.h"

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
 * selection and gets its line with or without -s. */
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
	                  sd = line("D.GIF", bad89, 16),
	                  le = "   E.TXT                : NOT A GIF FILE\n";
	const struct {
		Args opts;
		std::string out;
		int status;
		StdoutKind kind;
	} cases[] = {
	    {{"-t"}, sa + sb + lb + sc + lc + sd + ld + le, 1, TO_FILE},
	    {{"-t", "-s"}, sa + sb + lb + sc + lc + sd + ld + le, 1, TO_FILE},
	    {{"-t", "-9"}, sa + sb + lb + sc + lc + sd + ld + le, 1, TO_FILE},
	    {{"-t", "-c16"}, sa + sb + lb + sd + ld + le, 1, TO_FILE},
	    {{"-t", "-c2"}, sc + lc + le, 1, TO_FILE},
	    {{"-t", "-9", "-f"}, "B.GIF\nC.GIF\nD.GIF\nE.TXT\n", 1, TO_PIPE},
	    {{"-f", "-t", "-cg2"}, "B.GIF\nD.GIF\nE.TXT\n", 1, TO_PIPE},
	    {{"-t", "-f", "-cg20"}, "E.TXT\n", 1, TO_PIPE},
	    {{"-t", "-wl64"}, le, 1, TO_FILE},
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

/* Under -t the status says whether what was named is whole: a bad target,
 * a file named by its name that is not a GIF, and a file whose name ends
 * in .GIF that is not one wherever it was found (a directory, a wildcard,
 * a tree), make it 1, as damage does; such a file gets its NOT A GIF FILE
 * line, or record, with or without -s, and -t -f lists it. A target
 * without a star that lists nothing names nothing ('?' is a character of
 * a name). Files found that are not GIF files and whose name does not say
 * so are passed over. Without -t none of it changes the status. */
TEST_P(Check, VerdictOnWhatWasNamed)
{
	const Bytes whole = cat({header(64, 48, 0xB3), kMap, kWhole, kTerm});
	const Bytes whole89 =
	    cat({header(64, 48, 0xB3, 0, 0, "GIF89a"), kMap, kWhole, kTerm});
	const Bytes png = text("\x89PNG\r\n\x1a\n renamed");
	put("A.GIF", whole);
	put("N89.GIF", whole89);
	put("PNG.GIF", png);
	put("ZERO.gif", {});
	put("CUT.Gif", dropped(whole, whole.size() - 10));
	put("ONE/TXT.GIF", text("not a picture"));
	put("MIXED/A.GIF", whole);
	put("MIXED/T.TXT", text("text"));
	put("README", text("no extension"));
	put("NODOT/README", text("no extension"));
	put("TREE/notes.txt", text("text"));
	put("TREE/SUB/renamed.gif", png);
	put("TREE/SUB/DEEP/e.gif", {});
	auto line = [](const char *name, const Bytes &b) {
		char s[80];
		snprintf(s, sizeof s, " G%9zu   64 x   48 @  16 %s\n", b.size(),
		         name);
		return std::string(s);
	};
	auto notgif = [](const std::string &path) {
		char s[80];
		snprintf(s, sizeof s, "   %-20s : NOT A GIF FILE\n",
		         path.c_str());
		return std::string(s);
	};
	const std::string la = line("A.GIF", whole),
	                  l89 = line("N89.GIF", whole89),
	                  lm = w(line("MIXED|A.GIF", whole)),
	                  lpng = notgif("PNG.GIF");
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
	    /* Found, not named, the name no GIF's: passed over. */
	    {{"-t", "MIXED"}, lm, 0},
	    {{"-t", "A*.GIF"}, la, 0},
	    {{"-t", "N*"}, l89, 0},
	    {{"-t", "R*"}, "", 0},
	    {{"-t", "NONE*"}, "", 0},
	    {{"-t", "-r", "TREE"},
	     w(notgif("TREE|SUB|renamed.gif")) +
	         w(notgif("TREE|SUB|DEEP|e.gif")),
	     1},
	    /* Found, the name a GIF's: broken, with its line. */
	    {{"-t", "ONE"}, w(notgif("ONE|TXT.GIF")), 1},
	    {{"-t", "-s", "ONE"}, w(notgif("ONE|TXT.GIF")), 1},
	    {{"-t", "P*"}, lpng, 1},
	    {{"-t", "Z*"}, notgif("ZERO.gif"), 1},
	    {{"-t", "C*"}, notgif("CUT.Gif"), 1},
	    /* Named: a verdict, with its line. */
	    {{"-t", "PNG.GIF"}, lpng, 1},
	    {{"-t", "png.gif"}, lpng, 1},
	    {{"-t", "  PNG.GIF"}, lpng, 1},
	    {{"-t", "README"}, notgif("README"), 1},
	    {{"-t", "ONE/TXT.GIF"}, notgif("ONE/TXT.GIF"), 1},
	    {{"-t", "-s", "A.GIF", "PNG.GIF"}, la + lpng, 1},
	    {{"-t", "-c2", "PNG.GIF"}, lpng, 1},
	    /* Names of nothing. */
	    {{"-t", "A.GIF", "NONE.GIF"}, la + "BAD TARGET NONE.GIF\n", 1},
	    {{"-t", "EMPTY"}, "BAD TARGET EMPTY\n", 1},
	    {{"-t", "--", "missing?.gif"}, "BAD TARGET missing?.gif\n", 1},
	    {{"-t", "NODOT"}, "BAD TARGET NODOT\n", 1},
	    {{"-t", "-r", "--", "missing?.gif"},
	     "BAD TARGET missing?.gif\n",
	     1},
	    /* Without -t, as before. */
	    {{"PNG.GIF", "NONE.GIF"}, "BAD TARGET NONE.GIF\n", 0},
	    {{"-l", "PNG.GIF"}, kSep, 0},
	    {{"ONE", "P*", "missing?.gif", "NODOT"}, "", 0},
	    {{"-r", "TREE"}, "", 0},
	};
	fs::create_directories(t.at("EMPTY"));
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect(c.args, c.out, c.status);
		expect_json(c.args);
	}
	expect({"-t", "-f", "A.GIF", "PNG.GIF", "ONE", "README", "NONE.GIF",
	        "N89.GIF"},
	       w("PNG.GIF\nONE|TXT.GIF\nREADME\n"), 1, TO_PIPE);
	expect({"-t", "-r", "-f", "TREE"},
	       w("TREE|SUB|renamed.gif\nTREE|SUB|DEEP|e.gif\n"), 1, TO_PIPE);
	expect({"-f", "PNG.GIF", "README"}, "", 0, TO_PIPE);
}

/* A name may hold what a target reads as a wildcard: a '*' makes the
 * target a wildcard, which finds the file among others, and a '?' is a
 * character of the name, so the target names the one file it spells.
 * Either way a file whose name says GIF must be one, and a name that
 * holds no star names what it spells or nothing. */
TEST_P(Check, WildcardCharactersInNames)
{
	SKIP_WRAPPED("names the Windows host cannot hold");
	const Bytes png = text("\x89PNG\r\n\x1a\n renamed");
	put("STAR/*.gif", png);
	put("STAR2/x*.gif", {});
	put("Q/a?.png", png);
	put("Q/ok.png", png);
	const struct {
		Args args;
		std::string out;
		int status;
	} cases[] = {
	    {{"-t", "--", "STAR/*.gif"},
	     "   STAR/*.gif           : NOT A GIF FILE\n",
	     1},
	    {{"-t", "STAR2/x*.gif"},
	     "   STAR2/x*.gif         : NOT A GIF FILE\n",
	     1},
	    {{"-t", "Q/a?.png"},
	     "   Q/a?.png             : NOT A GIF FILE\n",
	     1},
	    {{"-t", "Q/A?.PNG"},
	     "   Q/a?.png             : NOT A GIF FILE\n",
	     1},
	    {{"-t", "Q/o?.png"}, "BAD TARGET Q/o?.png\n", 1},
	    {{"-t", "Q/*.png"}, "", 0},
	    {{"STAR/*.gif", "Q/a?.png", "Q/o?.png"}, "", 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect(c.args, c.out, c.status);
		expect_json(c.args);
	}
	expect({"-t", "-f", "Q/a?.png", "STAR/*.gif"}, "Q/a?.png\nSTAR/*.gif\n",
	       1, TO_PIPE);
}

/* Every prefix of a whole file is damaged: cut in a map, a descriptor,
 * an extension, image data or before the terminator. */
TEST_P(Check, EveryCutIsDamaged)
{
	const Bytes b = cat({header(64, 48, 0xB3), kMap, img(compressed(16)),
	                     piece(gifgen::ext, 254, {5}),
	                     img(literal(16), 4, 4, 0x81), kTerm});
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
	expect_bad({"-t", "-x", "B.GIF"}, "tavro: unknown option '-x'\n");
	SKIP_WRAPPED("a full device through a POSIX shell, which cannot run a "
	             "build for another host");
	Outcome o = run_in(
	    t.path, "/bin/sh",
	    {"-c", "exec '" + program(built) + "' -t B.GIF > /dev/full"});
	EXPECT_EQ(o.err, "ERROR WRITING STDOUT\n");
	EXPECT_EQ(o.status, 5);
}

/* Named by the stream path the program takes, not by where it was built. */
INSTANTIATE_TEST_SUITE_P(Paths, Check,
                         testing::Values(TAVRO_BIN, TAVRO_PORTABLE_BIN),
                         [](const testing::TestParamInfo<const char *> &p) {
	                         return std::string(
	                             strcmp(p.param, TAVRO_PORTABLE_BIN) == 0
	                                 ? "portable"
	                                 : "native");
                         });

} // namespace
