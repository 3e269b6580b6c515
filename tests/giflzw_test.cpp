// SPDX-License-Identifier: ISC
/* Tests of the counting LZW decoder over code streams built in the test,
 * and of the reader that feeds it an image's chain. */
#include "giflzw.h"
#include "gifread.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testutil.h"

using gifgen::Bytes;
using gifgen::codes;

namespace
{

/* Code size 2: roots 0 to 3, clear 4, end 5, table entries from 6. */
constexpr unsigned C = 4, E = 5;

struct LzwCase {
	const char *what;
	int size;          /* code size byte */
	Bytes data;        /* the image's data, sub-blocks joined */
	int64_t want;      /* pixels of the image */
	int result;        /* GifEndLzw */
	int64_t got;       /* pixels the data gave */
	unsigned code = 0; /* the code at fault (GIFERR_CODE, _ROOT) */
	unsigned next = 0; /* the next code then */
};

const LzwCase kLzwCases[] = {
    /* Whole. */
    {"roots and the end code", 2, codes(2, {C, 1, 2, 3, E}), 3, GIF_LZW, 3},
    {"no clear in front", 2, codes(2, {1, 2, E}), 2, GIF_LZW, 2},
    /* 1, then 6 = 1 1 before it is defined, then 7 = 1 1 1 likewise. */
    {"the next code, defined as it is read", 2, codes(2, {C, 1, 6, 7, E}), 6,
     GIF_LZW, 6},
    /* 6 = 0 1, 7 = 1 0; the entry after 7 takes codes to 4 bits. */
    {"table codes and a wider code", 2, codes(2, {C, 0, 1, 0, 6, 7, 8, E}), 9,
     GIF_LZW, 9},
    {"a clear narrows the codes again", 2,
     codes(2, {C, 0, 1, 0, 6, C, 3, 6, 3, E}), 8, GIF_LZW, 8},
    {"code size 9", 9, codes(9, {512, 511, 0, 514, 513}), 4, GIF_LZW, 4},
    {"code size 11", 11, codes(11, {2048, 7, 7, 2050, 2049}), 4, GIF_LZW, 4},
    /* Accepted oddities: nothing behind the last pixel is read. */
    {"no end code after the last pixel", 2, codes(2, {C, 1, 2}), 2, GIF_LZW, 2},
    {"codes after the last pixel", 2, codes(2, {C, 1, 2, 3, 99, 4000}), 2,
     GIF_LZW, 2},
    {"the last code gives more than the image holds", 2, codes(2, {C, 1, 6, 7}),
     5, GIF_LZW, 5},
    /* A clear code first is usual, never required. */
    {"no clear code first", 2, codes(2, {0, 1, 0, 6, 7, 8, E}), 9, GIF_LZW, 9},
    /* Damage. */
    {"no data", 2, {}, 4, GIFERR_SHORT, 0},
    /* The zero bits that fill the last byte are two codes 0 more. */
    {"data ends before the last pixel", 2, codes(2, {C, 1, 2}), 5, GIFERR_SHORT,
     4},
    {"end code before the last pixel", 2, codes(2, {C, 1, 2, E, 3}), 3,
     GIFERR_EOI, 2},
    {"end code right after a clear", 2, codes(2, {C, E}), 1, GIFERR_EOI, 0},
    {"a code above the next one", 2, codes(2, {C, 1, 7}), 9, GIFERR_CODE, 1, 7,
     6},
    {"first code after a clear not a root", 2, codes(2, {C, 1, 2, C, 6}), 9,
     GIFERR_ROOT, 2, 6, 6},
    {"first code of the stream not a root", 2, codes(2, {7, 1}), 9, GIFERR_ROOT,
     0, 7, 6},
    {"code size 12", 12, codes(11, {2048, 7, 2049}), 1, GIFERR_CODESIZE, 0},
    {"code size 1", 1, codes(2, {C, 1, E}), 1, GIFERR_CODESIZE, 0},
    {"code size 0", 0, codes(2, {C, 1, E}), 1, GIFERR_CODESIZE, 0},
};

/* Each case fed whole, a byte at a time, and in two uneven pieces: a code
 * split across sub-blocks must be read as if the data were one. The
 * record starts as whatever the caller's stack held (here bytes that are
 * no sane state): the decoder reads nothing that GifInitLzw did not
 * write, which the sanitizers check. */
TEST(GifLzw, Cases)
{
	for (const LzwCase &c : kLzwCases) {
		for (size_t piece : {(size_t)0, (size_t)1, (size_t)3}) {
			SCOPED_TRACE(testing::Message()
			             << c.what << ", pieces of " << piece);
			GifLzw lz;
			memset((void *)&lz, 0xA5, sizeof lz);
			GifInitLzw(&lz, c.size, c.want);
			size_t n = piece == 0 ? c.data.size() : piece;
			for (size_t k = 0; k < c.data.size(); k += n)
				GifFeedLzw(&lz, c.data.data() + k,
				           std::min(n, c.data.size() - k));
			EXPECT_EQ(GifEndLzw(&lz), c.result);
			EXPECT_EQ(lz.got, c.got);
			EXPECT_EQ(lz.want, c.want);
			EXPECT_EQ(lz.size, c.size);
			if (c.result == GIFERR_CODE ||
			    c.result == GIFERR_ROOT) {
				EXPECT_EQ(lz.code, c.code);
				EXPECT_EQ(lz.next, c.next);
			}
		}
	}
}

/* The table fills at 4096 entries and stays full: every code of 12 bits
 * is then valid and none defines an entry; a clear empties it. */
TEST(GifLzw, FullTable)
{
	std::vector<unsigned> list = {C, 0};
	int64_t want = 1;

	/* Each code is the next one, the entry before it and one more
	 * pixel: entry k has k - 4 pixels. */
	for (unsigned k = 6; k < 4096; k++) {
		list.push_back(k);
		want += k - 4;
	}
	/* Full: 4095 is in the table, and 12 bits stay the width. */
	list.insert(list.end(), {4095, 0});
	want += 4091 + 1;
	for (bool clear : {false, true}) {
		SCOPED_TRACE(clear ? "then a clear" : "no clear");
		std::vector<unsigned> l = list;
		int64_t w = want;
		if (clear) {
			l.insert(l.end(), {C, 3, 6});
			w += 1 + 2;
		}
		l.push_back(E);
		Bytes data = codes(2, l);
		for (int64_t extra : {0, 1}) {
			GifLzw lz;
			GifInitLzw(&lz, 2, w + extra);
			GifFeedLzw(&lz, data.data(), data.size());
			EXPECT_EQ(GifEndLzw(&lz), extra ? GIFERR_EOI : GIF_LZW);
			EXPECT_EQ(lz.got, w);
		}
	}
	/* Two entries short of full, 4095 is no code yet. */
	std::vector<unsigned> early(list.begin(), list.begin() + 2 + 4088);
	early.push_back(4095);
	Bytes data = codes(2, early);
	GifLzw lz;
	GifInitLzw(&lz, 2, want);
	GifFeedLzw(&lz, data.data(), data.size());
	EXPECT_EQ(GifEndLzw(&lz), GIFERR_CODE);
	EXPECT_EQ(lz.code, 4095);
	EXPECT_EQ(lz.next, 4094);
}

struct BlockCase {
	const char *what;
	Bytes bytes;    /* code size byte and chain */
	int64_t want;   /* pixels of the image */
	int r;          /* GifReadBlock, asked for the verdict */
	int64_t blocks; /* when GIF_BLOCK */
	int64_t bytes_;
	int lzw; /* the verdict: GifEndLzw after GIF_BLOCK, else the result
	            so far */
	int64_t got;
};

/* Data of n pixels, 0 1 2 3 0 1 ..., as an encoder writes it, in
 * sub-blocks of the given counts. */
Bytes
image_data(size_t n, const std::vector<unsigned> &counts)
{
	Bytes px, b, data;
	for (size_t i = 0; i < n; i++)
		px.push_back((unsigned char)(i % 4));
	gifgen::compress(b, 2, px);
	/* Rechain the data into the counts asked for. */
	for (size_t k = 1; k < b.size();) {
		unsigned len = b[k++];
		data.insert(data.end(), b.begin() + (long)k,
		            b.begin() + (long)(k + len));
		k += len;
	}
	Bytes out = {2};
	size_t at = 0;
	for (unsigned c : counts) {
		out.push_back((unsigned char)c);
		for (unsigned i = 0; i < c; i++)
			out.push_back(at < data.size() ? data[at++] : 0);
	}
	out.push_back(0);
	return out;
}

const Bytes kData = image_data(600, {1, 2, 255, 255});

const BlockCase kBlockCases[] = {
    {"whole, codes across sub-blocks", kData, 600, GIF_BLOCK, 4, 513, GIF_LZW,
     600},
    {"the data holds fewer pixels", kData, 601, GIF_BLOCK, 4, 513, GIFERR_EOI,
     600},
    {"chain cut before the last pixel",
     Bytes(kData.begin(), kData.begin() + 12), 600, GIFERR_EOF, 0, 0, 0, -1},
    {"chain cut after the last pixel", dropped(kData, 100), 600, GIFERR_EOF, 0,
     0, GIF_LZW, 600},
    {"chain without its end", dropped(kData, 1), 600, GIFERR_EOF, 0, 0, GIF_LZW,
     600},
    {"no code size byte", {}, 600, GIFERR_EOF, 0, 0, 0, 0},
    {"bad code size, chain measured", gifgen::piece(gifgen::chain, 12, {3}), 1,
     GIF_BLOCK, 1, 3, GIFERR_CODESIZE, 0},
};

TEST(GifDecodeBlock, Cases)
{
	for (const BlockCase &c : kBlockCases) {
		SCOPED_TRACE(c.what);
		Bytes b = c.bytes;
		b.push_back(0x3B);
		if (c.r != GIF_BLOCK)
			b.pop_back();
		FILE *fp = open_bytes(b);
		ASSERT_NE(fp, nullptr);
		GifBlock bk = {-7, -7, -7};
		GifVerdict v;
		EXPECT_EQ(GifReadBlock(fp, &bk, &v, c.want), c.r);
		if (c.r == GIF_BLOCK) {
			EXPECT_EQ(bk.blocks, c.blocks);
			EXPECT_EQ(bk.bytes, c.bytes_);
			EXPECT_EQ(v.result, c.lzw);
			EXPECT_EQ(getc(fp), 0x3B);
		} else {
			EXPECT_EQ(bk.blocks, -7);
			EXPECT_EQ(v.result, c.lzw);
			EXPECT_EQ(getc(fp), EOF);
		}
		if (c.got >= 0)
			EXPECT_EQ(v.got, c.got);
		else
			EXPECT_LT(v.got, c.want);
		EXPECT_EQ(v.want, c.want);
		fclose(fp);
	}
}

} // namespace
