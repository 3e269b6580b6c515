// SPDX-License-Identifier: ISC
/* The generator's image data must be LZW that a decoder accepts, and its
 * GIF89a blocks must be laid out as the format has them, or the samples
 * and the benchmark corpus would not be real GIF files. */
#include "gifgen.h"
#include "giflzw.h"

#include <gtest/gtest.h>

using gifgen::Bytes;

/* The image data's sub-blocks, joined. */
Bytes
joined(const Bytes &b)
{
	Bytes data;

	for (size_t k = 1; k < b.size() && b[k] != 0;) {
		unsigned n = b[k++];
		data.insert(data.end(), b.begin() + (long)k,
		            b.begin() + (long)(k + n));
		k += n;
	}
	return data;
}

/* What the program's decoder makes of the data for an image of want
 * pixels. */
int
decoded(const Bytes &b, int64_t want, int64_t *got)
{
	Bytes data = joined(b);
	GifLzw lz;

	GifInitLzw(&lz, b[0], want);
	GifFeedLzw(&lz, data.data(), data.size());
	*got = lz.got;
	return GifEndLzw(&lz);
}

/* n pixels below 1 << bits: runs, with a random pixel every seventh. */
Bytes
pattern(unsigned n, unsigned bits)
{
	Bytes px = gifgen::noise(n, 12345);

	for (unsigned i = 0; i < n; i++)
		px[i] = (unsigned char)((i % 7 == 0 ? px[i] : i / 9) %
		                        (1u << bits));
	return px;
}

/* Each encoding decodes to exactly its pixels, and its end code stands
 * right behind the last of them: a decoder that wants one pixel more meets
 * the end code. Long runs of noise fill the table, which is cleared or
 * kept full. */
TEST(GifGen, LzwRoundTrip)
{
	const char *how[] = {"literal", "compressed", "full table kept"};

	for (int k = 0; k < 3; k++)
		for (unsigned bits = 1; bits <= 8; bits++)
			for (unsigned n :
			     {0u, 1u, 2u, 3u, 254u, 255u, 5000u, 70000u}) {
				SCOPED_TRACE(testing::Message()
				             << how[k] << ", " << bits
				             << " bits, " << n << " pixels");
				Bytes px = pattern(n, bits), enc;
				unsigned code = bits < 2 ? 2 : bits;
				int64_t got;

				if (k == 0)
					gifgen::lzw(enc, code, px);
				else
					gifgen::compress(enc, code, px, k == 2);
				if (n > 0) {
					EXPECT_EQ(decoded(enc, n, &got),
					          GIF_LZW);
					EXPECT_EQ(got, n);
				}
				EXPECT_EQ(decoded(enc, n + 1, &got),
				          GIFERR_EOI);
				EXPECT_EQ(got, n);
			}
}

/* Table codes shorten the data: repeated pixels need few codes. */
TEST(GifGen, CompressUsesTheTable)
{
	Bytes px(10000, 3), lit, enc;

	gifgen::lzw(lit, 2, px);
	gifgen::compress(enc, 2, px);
	EXPECT_LT(enc.size() * 20, lit.size());
}

TEST(GifGen, CodesAtTheDecodersWidths)
{
	/* Clear, 1, 2 and 3 of 3 bits; 3 defines entry 7, so 8 and the
	 * clear take 4 bits; after the clear the end code takes 3 again:
	 * 4 | 1 << 3 | 2 << 6 | 3 << 9 | 8 << 12 | 4 << 16 | 5 << 20. */
	EXPECT_EQ(gifgen::codes(2, {4, 1, 2, 3, 8, 4, 5}),
	          Bytes({0x8C, 0x86, 0x54}));
}

TEST(GifGen, Gif89aBlocks)
{
	const struct {
		const char *what;
		Bytes got, want;
	} cases[] = {
	    {"graphic control, transparent",
	     [] {
		     Bytes b;
		     gifgen::gce(b, 2, 0x1234, true, 7);
		     return b;
	     }(),
	     {'!', 0xF9, 4, 0x09, 0x34, 0x12, 7, 0}},
	    {"graphic control, opaque",
	     [] {
		     Bytes b;
		     gifgen::gce(b, 1, 10, false, 7);
		     return b;
	     }(),
	     {'!', 0xF9, 4, 0x04, 10, 0, 7, 0}},
	    {"loop count",
	     [] {
		     Bytes b;
		     gifgen::loop(b, 0x0102);
		     return b;
	     }(),
	     {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.',
	      '0', 3, 1, 0x02, 0x01, 0}},
	    {"comment",
	     [] {
		     Bytes b;
		     gifgen::comment(b, "hi");
		     return b;
	     }(),
	     {'!', 0xFE, 2, 'h', 'i', 0}},
	    {"empty comment",
	     [] {
		     Bytes b;
		     gifgen::comment(b, "");
		     return b;
	     }(),
	     {'!', 0xFE, 0}},
	    {"plain text",
	     [] {
		     Bytes b;
		     gifgen::plaintext(b, 1, 2, 3, 2, 5, 6, "ab");
		     return b;
	     }(),
	     {'!', 0x01, 12, 1, 0, 2, 0, 24, 0, 32, 0, 8, 16, 5, 6, 2, 'a', 'b',
	      0}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.got, c.want);
	}

	/* A long comment goes in sub-blocks of 255 bytes. */
	Bytes b;
	gifgen::comment(b, std::string(300, 'x'));
	ASSERT_EQ(b.size(), 2u + 1 + 255 + 1 + 45 + 1);
	EXPECT_EQ(b[2], 255);
	EXPECT_EQ(b[2 + 1 + 255], 45);
	EXPECT_EQ(b.back(), 0);
}

TEST(GifGen, PiecesAsValues)
{
	EXPECT_EQ(gifgen::header(320, 200, 0xF7, 5, 1),
	          Bytes({'G', 'I', 'F', '8', '7', 'a', 0x40, 0x01, 0xC8, 0x00,
	                 0xF7, 5, 1}));
	/* The local map that bit 7 announces, of 1 << (low bits + 1)
	 * entries, then the chain. */
	EXPECT_EQ(gifgen::piece(gifgen::rawimage, 1, 2, 3, 4, 0x80, 2, {2}),
	          Bytes({',', 1, 0,   2,   0,   3, 0, 4, 0, 0x80, 0,
	                 0,   0, 255, 255, 255, 2, 2, 1, 8, 0}));
	EXPECT_EQ(gifgen::piece(gifgen::rawimage, 0, 0, 1, 1, 0x07, 8, {}),
	          Bytes({',', 0, 0, 0, 0, 1, 0, 1, 0, 0x07, 8, 0}));
	EXPECT_EQ(gifgen::piece(gifgen::ext, 254, {1}),
	          Bytes({'!', 254, 1, 1, 0}));
	EXPECT_EQ(gifgen::cat({{1}, {}, {2, 3}}), Bytes({1, 2, 3}));
}
