// SPDX-License-Identifier: ISC
/* End-to-end tests of the walk of -l: the lines of each block a file holds,
 * counts beyond five digits, and sub-block chains across the stream
 * buffer. */
#include "e2e.h"

namespace
{

struct WalkCase {
	const char *what;
	Bytes bytes;      /* everything behind a 16-color header with a
	                     global map */
	const char *walk; /* the lines between summary and separator */
};

using gifgen::cat;
using gifgen::piece;

const Bytes kMap16 = piece(gifgen::colmap, 16);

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
