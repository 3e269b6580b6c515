// SPDX-License-Identifier: ISC
/* Tests of the GIF stream readers over in-memory streams. */
#include "gifread.h"

#include <gtest/gtest.h>

#include "testutil.h"

using gifgen::Bytes;

namespace
{

using gifgen::header;

// One header and what reading it must give. For GIFERR_SIG and GIFERR_EOF the test compares with
// kSentinel instead of rec.
struct SdescCase {
	const char *what;
	Bytes bytes;
	int want;     /* result */
	GifSdesc rec; /* record when a result fills it */
};

// Preset of the record before each call. No case's header has width 111 and height 222, so a
// record that still equals this was left alone.
const GifSdesc kSentinel = {111, 222, 7, 7, 7, 7, 7, 7};

// The fifth header byte from the end packs four fields, and two of them are stored less one. 0x35
// is 0011 0101: no global map flag, color resolution 3 + 1 = 4, no sort flag, pixel bits 5 + 1 =
// 6. Under GIF87a the 0x08 bit and a last byte other than 0 are faults, though the record is still
// filled, and with both present GIFERR_RESBYTE is the result. Under GIF89a the same bits are the
// sort flag and the aspect ratio, and no fault.
const SdescCase kSdescCases[] = {
    {"valid 320 wide",
     header(320, 200, 0x00, 0, 0),
     GIF_SDESC,
     {320, 200, 0, 1, 1, 0, 0, 0}},
    {"widest",
     header(65535, 200, 0xF7, 0, 0),
     GIF_SDESC,
     {65535, 200, 0x80, 8, 8, 0, 0, 0}},
    {"background 255",
     header(1, 200, 0x35, 0xFF, 0),
     GIF_SDESC,
     {1, 200, 0, 4, 6, 255, 0, 0}},
    {"reserved bit",
     header(1, 200, 0x08, 9, 0),
     GIFERR_RESBIT,
     {1, 200, 0, 1, 1, 9, 0x08, 0}},
    {"reserved byte",
     header(1, 200, 0x80, 3, 1),
     GIFERR_RESBYTE,
     {1, 200, 0x80, 1, 1, 3, 0, 1}},
    {"both reserved faults",
     header(1, 200, 0x08, 0, 0xFF),
     GIFERR_RESBYTE,
     {1, 200, 0, 1, 1, 0, 0x08, 0xFF}},
    {"later version",
     header(1, 200, 0, 0, 0, "GIF89a"),
     GIF_SDESC89,
     {1, 200, 0, 1, 1, 0, 0, 0}},
    {"later version, sort flag and aspect ratio",
     header(320, 200, 0xFB, 9, 49, "GIF89a"),
     GIF_SDESC89,
     {320, 200, 0x80, 8, 4, 9, 0x08, 49}},
    {"later version, sort flag",
     header(1, 200, 0x08, 0, 0, "GIF89a"),
     GIF_SDESC89,
     {1, 200, 0, 1, 1, 0, 0x08, 0}},
    {"later version, widest aspect ratio",
     header(65535, 200, 0x77, 0xFF, 0xFF, "GIF89a"),
     GIF_SDESC89,
     {65535, 200, 0, 8, 8, 255, 0, 0xFF}},
    {"lower case", header(1, 200, 0, 0, 0, "gif87a"), GIFERR_SIG, kSentinel},
    {"later version in lower case", header(1, 200, 0, 0, 0, "gif89a"),
     GIFERR_SIG, kSentinel},
    {"no such version", header(1, 200, 0, 0, 0, "GIF88a"), GIFERR_SIG,
     kSentinel},
    {"later version, last byte wrong", header(1, 200, 0, 0, 0, "GIF89b"),
     GIFERR_SIG, kSentinel},
    {"empty", {}, GIFERR_EOF, kSentinel},
};

// Compares field by field with EXPECT, so one run names each field that differs, under the trace
// of the calling case.
void
expect_sdesc(const GifSdesc &got, const GifSdesc &want)
{
	EXPECT_EQ(got.width, want.width);
	EXPECT_EQ(got.height, want.height);
	EXPECT_EQ(got.gcmflag, want.gcmflag);
	EXPECT_EQ(got.colres, want.colres);
	EXPECT_EQ(got.pixbits, want.pixbits);
	EXPECT_EQ(got.bgcolor, want.bgcolor);
	EXPECT_EQ(got.sortflag, want.sortflag);
	EXPECT_EQ(got.aspect, want.aspect);
}

TEST(GifReadSdesc, Cases)
{
	for (const SdescCase &c : kSdescCases) {
		SCOPED_TRACE(c.what);
		Bytes b = c.bytes;
		/* the byte behind the header stays unread */
		b.push_back(0x2C);
		// The empty case must be a stream of no bytes at all, so the byte just added goes again.
		if (c.bytes.empty())
			b.clear();
		FILE *fp = open_bytes(b);
		ASSERT_NE(fp, nullptr);
		GifSdesc rec = kSentinel;
		EXPECT_EQ(GifReadSdesc(fp, &rec), c.want);
		// The two reserved-field faults are reported with a filled record; a wrong signature or a
		// short stream must leave the preset as it was.
		expect_sdesc(rec, c.want == GIFERR_SIG || c.want == GIFERR_EOF
		                      ? kSentinel
		                      : c.rec);
		// This holds for GIFERR_SIG too: the whole header of 13 bytes is consumed even when its
		// signature is refused.
		if (c.want != GIFERR_EOF) {
			EXPECT_EQ(ftell(fp), 13);
			EXPECT_EQ(getc(fp), 0x2C);
		}
		fclose(fp);
	}
}

TEST(GifReadSdesc, EveryShortHeaderIsEof)
{
	for (const char *sig : {"GIF87a", "GIF89a"}) {
		Bytes full = header(1, 200, 0x80, 0, 0, sig);

		// Lengths 0 to 12, each at least one byte short. Below 6 even the signature is cut, and
		// that must still count as the end of the stream, not as GIFERR_SIG.
		for (size_t n = 0; n < 13; n++) {
			SCOPED_TRACE(testing::Message() << sig << ", " << n);
			FILE *fp =
			    open_bytes(Bytes(full.begin(), full.begin() + n));
			ASSERT_NE(fp, nullptr);
			GifSdesc rec = kSentinel;
			EXPECT_EQ(GifReadSdesc(fp, &rec), GIFERR_EOF);
			expect_sdesc(rec, kSentinel);
			fclose(fp);
		}
	}
}

TEST(GifReadColmap, ReadsWholeMapOrNothing)
{
	// Two colors of three bytes each, and one byte behind the map that must stay unread.
	Bytes six = {1, 2, 3, 4, 5, 6, 0x3B};
	FILE *fp = open_bytes(six);
	ASSERT_NE(fp, nullptr);
	uint8_t *map = GifReadColmap(fp, 2);
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(Bytes(map, map + 6), Bytes(six.begin(), six.begin() + 6));
	EXPECT_EQ(getc(fp), 0x3B);
	// The map belongs to the caller, who releases it with free.
	free(map);
	fclose(fp);

	// One byte short of the six needed: the result is null, not a map filled in part, so there is
	// nothing to free.
	fp = open_bytes({1, 2, 3, 4, 5});
	ASSERT_NE(fp, nullptr);
	EXPECT_EQ(GifReadColmap(fp, 2), nullptr);
	fclose(fp);

	// The largest map, 256 * 3 = 768 bytes. Index 767 is its last byte, and the stream must then
	// be used up exactly.
	Bytes big(768, 9);
	fp = open_bytes(big);
	ASSERT_NE(fp, nullptr);
	map = GifReadColmap(fp, 256);
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(map[767], 9);
	EXPECT_EQ(getc(fp), EOF);
	free(map);
	fclose(fp);
}

TEST(GifReadColmap, RefusesCountsOutsideTheFormat)
{
	for (int16_t n : {0, -1, 257}) {
		SCOPED_TRACE(n);
		// 3000 bytes are more than the 257 * 3 = 771 that the largest count here would take, so a
		// null result comes from the count and not from a short stream.
		FILE *fp = open_bytes(Bytes(3000, 1));
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(GifReadColmap(fp, n), nullptr);
		fclose(fp);
	}
}

struct FindCase {
	const char *what;
	Bytes bytes;
	int want;
	// Stream position after the call: the junk skipped and the introducer, plus one byte more for
	// GIF_TERMX.
	long consumed;
};

// Two junk bytes and 0x2C leave the position at 3. A terminator can be told from one with bytes
// behind it only by reading on: with more bytes the position is 2, while at the end of the stream
// the failed read leaves it at 1. 0x2B and 0x3A in the junk case lie one below the image
// introducer and the terminator.
const FindCase kFindCases[] = {
    {"end of stream", {}, GIFERR_EOF, 0},
    {"image after junk", {0x00, 0x00, 0x2C, 0x01}, GIF_IMAGE, 3},
    {"extension", {0x21, 0xFE}, GIF_EXT, 1},
    {"terminator last", {0x3B}, GIF_TERM, 1},
    {"terminator and three", {0x3B, 1, 2, 3}, GIF_TERMX, 2},
    {"junk only", {0x00, 0x47, 0xFF, 0x2B, 0x3A}, GIFERR_EOF, 5},
    {"first introducer wins", {0x01, 0x21, 0x2C}, GIF_EXT, 2},
};

TEST(GifFindNext, Cases)
{
	for (const FindCase &c : kFindCases) {
		SCOPED_TRACE(c.what);
		FILE *fp = open_bytes(c.bytes);
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(GifFindNext(fp), c.want);
		EXPECT_EQ(ftell(fp), c.consumed);
		fclose(fp);
	}
}

/* Behind a terminator with more bytes the stream stands behind the first
 * of them, which the walk counts with the rest. */
TEST(GifFindNext, ExtraCountBehindTerminator)
{
	// What follows the terminator is not interpreted: in the last case 0x3B is the third byte and
	// the 0x2C behind it is the fourth, so the position is 4 and no image is reported. A second
	// 0x3B changes nothing either.
	const struct {
		Bytes bytes;
		long pos;
	} cases[] = {
	    {{0x3B, 1, 2, 3}, 2},
	    {{0x3B, 0}, 2},
	    {{0x3B, 0x3B, 0x3B}, 2},
	    {{0x00, 0xFF, 0x3B, 0x2C, 0x21}, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.bytes));
		FILE *fp = open_bytes(c.bytes);
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(GifFindNext(fp), GIF_TERMX);
		EXPECT_EQ(ftell(fp), c.pos);
		fclose(fp);
	}
}

struct IdescCase {
	const char *what;
	Bytes bytes;
	int want;
	GifIdesc rec;
};

// Seven different values, so that a field written on a failed read shows up.
const GifIdesc kIdSentinel = {1, 2, 3, 4, 5, 6, 7};

// Positions and sizes are 16 bits with the low byte first: 20, 1 is 20 + 256 = 276 and 0x40, 1 is
// 64 + 256 = 320. The flag byte 0xC7 gives 0x80 for the local map, 0x40 for interlacing and 7 + 1
// = 8 pixel bits. Bits 0x38 are ignored here, unlike the reserved bit of a GIF87a header. 0x00,
// 0x80 is 32768 and must not turn negative.
const IdescCase kIdescCases[] = {
    {"all flags",
     {10, 0, 20, 1, 0x40, 1, 200, 0, 0xC7},
     GIF_IDESC,
     {10, 276, 320, 200, 0x80, 0x40, 8}},
    {"reserved bits only",
     {0, 0, 0, 0, 1, 0, 1, 0, 0x38},
     GIF_IDESC,
     {0, 0, 1, 1, 0, 0, 1}},
    {"unsigned width",
     {0xFF, 0xFF, 0, 0, 0x00, 0x80, 1, 0, 0x02},
     GIF_IDESC,
     {65535, 0, 32768, 1, 0, 0, 3}},
    {"one byte short", {1, 2, 3, 4, 5, 6, 7, 8}, GIFERR_EOF, kIdSentinel},
};

TEST(GifReadIdesc, Cases)
{
	for (const IdescCase &c : kIdescCases) {
		SCOPED_TRACE(c.what);
		FILE *fp = open_bytes(c.bytes);
		ASSERT_NE(fp, nullptr);
		GifIdesc rec = kIdSentinel;
		EXPECT_EQ(GifReadIdesc(fp, &rec), c.want);
		// Compared after a failure as well; the short case has kIdSentinel as its wanted record.
		EXPECT_EQ(rec.left, c.rec.left);
		EXPECT_EQ(rec.top, c.rec.top);
		EXPECT_EQ(rec.width, c.rec.width);
		EXPECT_EQ(rec.height, c.rec.height);
		EXPECT_EQ(rec.lcmflag, c.rec.lcmflag);
		EXPECT_EQ(rec.interlaced, c.rec.interlaced);
		EXPECT_EQ(rec.pixbits, c.rec.pixbits);
		fclose(fp);
	}
}

struct BlockCase {
	const char *what;
	Bytes bytes;
	int want;
	// Set as soon as the first byte is read, so a chain cut later still gives its code.
	int16_t code;
	// Sub-blocks and their data bytes, without the count bytes and the closing 0; -7 where the
	// chain did not end and both must stay untouched.
	int64_t blocks, bytes_;
};

// Sub-blocks of 255 and 1 count as 2 blocks and 256 bytes. With {3, 10}, dropping 6 bytes takes
// the closing count and five of the last ten data bytes; dropping 1 takes just the closing count.
// Both are GIFERR_EOF, so a chain is whole only with its closing 0.
const BlockCase kBlockCases[] = {
    {"empty chain", {0x08, 0x00}, GIF_BLOCK, 8, 0, 0},
    {"255 and 1", gifgen::piece(gifgen::chain, 2, {255, 1}), GIF_BLOCK, 2, 2,
     256},
    {"many", gifgen::piece(gifgen::chain, 254, {10, 20, 30, 40}), GIF_BLOCK,
     254, 4, 100},
    {"end of stream", {}, GIFERR_EOF, -7, -7, -7},
    {"code byte only", {0x05}, GIFERR_EOF, 5, -7, -7},
    {"last sub-block short",
     dropped(gifgen::piece(gifgen::chain, 4, {3, 10}), 6), GIFERR_EOF, 4, -7,
     -7},
    {"no closing count", dropped(gifgen::piece(gifgen::chain, 4, {3, 10}), 1),
     GIFERR_EOF, 4, -7, -7},
};

/* What an image's data must yield: a side of 0 counts as 1, and the
 * largest image's count is not cut to 32 bits. */
TEST(GifPixels, Cases)
{
	const struct {
		uint16_t width, height;
		// Both sides are uint16_t and would multiply as int, where 4294836225 is beyond
		// 2147483647; the count has to be widened before the multiplication.
		int64_t want;
	} cases[] = {
	    {0, 0, 1},
	    {0, 7, 7},
	    {9, 0, 9},
	    {3, 5, 15},
	    {65535, 65535, 4294836225},
	};
	for (const auto &c : cases) {
		GifIdesc id = {0, 0, c.width, c.height, 0, 0, 1};
		EXPECT_EQ(GifPixels(&id), c.want)
		    << c.width << " x " << c.height;
	}
}

TEST(GifReadBlock, Cases)
{
	for (const BlockCase &c : kBlockCases) {
		SCOPED_TRACE(c.what);
		Bytes b = c.bytes;
		// A byte added to a cut chain would be read as part of it: without the closing count, 0x3B
		// would pass for the count of a sub-block of 59 bytes.
		if (c.want == GIF_BLOCK)
			b.push_back(0x3B);
		FILE *fp = open_bytes(b);
		ASSERT_NE(fp, nullptr);
		GifBlock rec = {-7, -7, -7};
		// No verdict is asked for, so the chain is just measured and the pixel count of 0 has no
		// part in it.
		EXPECT_EQ(GifReadBlock(fp, &rec, nullptr, 0), c.want);
		EXPECT_EQ(rec.code, c.code);
		EXPECT_EQ(rec.blocks, c.blocks);
		EXPECT_EQ(rec.bytes, c.bytes_);
		if (c.want == GIF_BLOCK)
			EXPECT_EQ(getc(fp), 0x3B);
		else
			EXPECT_EQ(getc(fp), EOF);
		fclose(fp);
	}
}

/* The bytes as a stream with a buffer of vbuf bytes in vb, or of the
 * library's own size for 0; the buffer is set before the first read. */
FILE *
open_sized(const Bytes &b, char *vb, size_t vbuf)
{
	FILE *fp = open_bytes(b);

	// A failed open is handed on as null for the caller's ASSERT_NE. The stream keeps using vb
	// until it is closed, so vb has to outlive it.
	if (fp != nullptr && vbuf != 0)
		setvbuf(fp, vb, _IOFBF, vbuf);
	return fp;
}

/* Data cut short, whether the buffer holds the rest of the stream or not. */
TEST(GifReadSinBlk, ShortData)
{
	Bytes b = {200};
	// The count promises 200 bytes and 199 follow, the closest miss.
	b.insert(b.end(), 199, 0x55);
	for (size_t vbuf : {(size_t)0, (size_t)16}) {
		SCOPED_TRACE(vbuf);
		char vb[16];
		FILE *fp = open_sized(b, vb, vbuf);
		ASSERT_NE(fp, nullptr);
		uint8_t buf[255];
		// data starts out non-null, so the null found below was put there by the call.
		GifSinBlk sb = {-1, buf, -1};
		EXPECT_EQ(GifReadSinBlk(fp, &sb, buf), 0);
		// The length stays the promised 200 although the data fell short; a caller must go by the
		// result or the data pointer, not by the length.
		EXPECT_EQ(sb.len, 200);
		EXPECT_EQ(sb.data, nullptr);
		fclose(fp);
	}
}

/* An extension's function code and its sub-blocks, each given as its
 * data, then the closing count; with cut set, without the closing count. */
Bytes
extbytes(unsigned func, const std::vector<std::string> &subs, bool cut = false)
{
	Bytes b = {(unsigned char)func};
	for (const std::string &d : subs) {
		// The count is one byte: a string over 255 bytes would get a wrong count, and an empty one
		// would write a 0 that ends the chain early.
		b.push_back((unsigned char)d.size());
		b.insert(b.end(), d.begin(), d.end());
	}
	if (!cut)
		b.push_back(0);
	return b;
}

struct ExtCase {
	const char *what;
	Bytes bytes;
	size_t cap; /* of the text buffer */
	int16_t kind;
	// transparent is the color index, or -1 when the control block's flag for it is clear.
	int16_t disposal, userinput, transparent;
	uint16_t delay;
	std::string app; /* 11 bytes, or empty for none */
	int16_t hasloop;
	uint16_t loop;
	// The full length of the text, also when it exceeds cap and fewer bytes are copied.
	int64_t textlen;
	std::string text; /* the bytes copied */
};

// Two of these make 400 bytes, so a cap of 300 falls inside the second sub-block. It must stay
// above kExtCases, which copies it during initialization.
const std::string kLong(200, 'c');

// In the first control block 0x0D is 0000 1101: transparency flag set, no user input, disposal 3.
// The delay 0x2C, 0x01 is 44 + 256 = 300 and the index is 7. A loop count is taken from the second
// sub-block, behind a byte 1: 0x02, 0x03 is 2 + 3 * 256 = 770. Data with 0 bytes needs the
// std::string constructor with a length, since a plain literal would end at the first 0.
const ExtCase kExtCases[] = {
    {"control", extbytes(249, {std::string("\x0D\x2C\x01\x07", 4)}), 0,
     GIFX_CONTROL, 3, 0, 7, 300, "", 0, 0, 0, ""},
    {"control, every flag, longest delay",
     extbytes(249, {std::string("\x1F\xFF\xFF\xFF", 4)}), 0, GIFX_CONTROL, 7, 1,
     255, 65535, "", 0, 0, 0, ""},
    {"control, no flag", extbytes(249, {std::string("\x00\x00\x00\x09", 4)}), 0,
     GIFX_CONTROL, 0, 0, -1, 0, "", 0, 0, 0, ""},
    {"control of 5 bytes",
     extbytes(249, {std::string("\x05\x01\x00\x09\x00", 5)}), 0, GIFX_NONE, 0,
     0, -1, 0, "", 0, 0, 0, ""},
    {"control of 3 bytes", extbytes(249, {std::string("\x05\x01\x00", 3)}), 0,
     GIFX_NONE, 0, 0, -1, 0, "", 0, 0, 0, ""},
    {"control in two sub-blocks",
     extbytes(249, {std::string("\x05\x01", 2), std::string("\x00\x09", 2)}), 0,
     GIFX_NONE, 0, 0, -1, 0, "", 0, 0, 0, ""},
    {"control and a sub-block more",
     extbytes(249, {std::string("\x05\x01\x00\x09", 4), "x"}), 0, GIFX_NONE, 0,
     0, -1, 0, "", 0, 0, 0, ""},
    {"control without data", extbytes(249, {}), 0, GIFX_NONE, 0, 0, -1, 0, "",
     0, 0, 0, ""},
    {"loop for ever",
     extbytes(255, {"NETSCAPE2.0", std::string("\x01\x00\x00", 3)}), 0,
     GIFX_APP, 0, 0, -1, 0, "NETSCAPE2.0", 1, 0, 0, ""},
    {"loop 770, the other name",
     extbytes(255, {"ANIMEXTS1.0", std::string("\x01\x02\x03\x00", 4)}), 0,
     GIFX_APP, 0, 0, -1, 0, "ANIMEXTS1.0", 1, 770, 0, ""},
    {"loop sub-block cut short",
     extbytes(255, {"NETSCAPE2.0", std::string("\x01\x05", 2)}), 0, GIFX_APP, 0,
     0, -1, 0, "NETSCAPE2.0", 0, 0, 0, ""},
    {"buffer sub-block, no loop",
     extbytes(255, {"NETSCAPE2.0", std::string("\x02\x05\x00\x00\x00", 5)}), 0,
     GIFX_APP, 0, 0, -1, 0, "NETSCAPE2.0", 0, 0, 0, ""},
    {"loop in the third sub-block only",
     extbytes(255, {"NETSCAPE2.0", "x", std::string("\x01\x05\x00", 3)}), 0,
     GIFX_APP, 0, 0, -1, 0, "NETSCAPE2.0", 0, 0, 0, ""},
    {"another application",
     extbytes(255, {"XMP DataXMP", std::string("\x01\x05\x00", 3)}), 0,
     GIFX_APP, 0, 0, -1, 0, "XMP DataXMP", 0, 0, 0, ""},
    {"identifier of 10 bytes",
     extbytes(255, {"NETSCAPE2.", std::string("\x01\x05\x00", 3)}), 0,
     GIFX_NONE, 0, 0, -1, 0, "", 0, 0, 0, ""},
    {"identifier with a 0 byte",
     extbytes(255, {std::string("NET\0CAPE2.0", 11)}), 0, GIFX_APP, 0, 0, -1, 0,
     std::string("NET\0CAPE2.0", 11), 0, 0, 0, ""},
    {"comment", extbytes(254, {"hello", " world"}), 64, GIFX_TEXT, 0, 0, -1, 0,
     "", 0, 0, 11, "hello world"},
    {"comment beyond the cap", extbytes(254, {kLong, kLong}), 300, GIFX_TEXT, 0,
     0, -1, 0, "", 0, 0, 400, std::string(300, 'c')},
    {"comment, no buffer", extbytes(254, {"hello"}), 0, GIFX_TEXT, 0, 0, -1, 0,
     "", 0, 0, 5, ""},
    {"empty comment", extbytes(254, {}), 64, GIFX_TEXT, 0, 0, -1, 0, "", 0, 0,
     0, ""},
    {"plain text", extbytes(1, {std::string(12, '\0'), "hi", "!"}), 64,
     GIFX_TEXT, 0, 0, -1, 0, "", 0, 0, 3, "hi!"},
    {"plain text with a header of 11 bytes",
     extbytes(1, {std::string(11, '\0'), "hi"}), 64, GIFX_NONE, 0, 0, -1, 0, "",
     0, 0, 0, ""},
    {"another function", extbytes(2, {"abcd"}), 64, GIFX_NONE, 0, 0, -1, 0, "",
     0, 0, 0, ""},
};

/* Each function's facts, in place in the stream's buffer or copied out of
 * it (a buffer of 16 bytes), and no facts where the data has another
 * shape; the chain is measured as GifReadBlock measures it. */
TEST(GifReadExt, Cases)
{
	for (const ExtCase &c : kExtCases) {
		// The small buffer makes longer sub-blocks straddle refills, so both ways of reaching the
		// data are run with the same expectations.
		for (size_t vbuf : {(size_t)0, (size_t)16}) {
			SCOPED_TRACE(std::string(c.what) + ", buffer " +
			             std::to_string(vbuf));
			Bytes b = c.bytes;
			b.push_back(0x3B);
			char vb[16];
			FILE *fp = open_sized(b, vb, vbuf);
			ASSERT_NE(fp, nullptr);
			// A second stream over the same bytes, walked by GifReadBlock, supplies the code and
			// counts to compare with.
			FILE *fq = open_bytes(b);
			ASSERT_NE(fq, nullptr);
			// One byte more than the cap serves as a guard, and keeps the pointer valid when the
			// cap is 0.
			std::vector<uint8_t> text(c.cap + 1, 0xEE);
			GifBlock bk = {-7, -7, -7}, want = {-7, -7, -7};
			// Left uninitialized: GifReadExt itself has to set each field checked below, also for
			// GIFX_NONE.
			GifExt ex;
			ASSERT_EQ(GifReadExt(fp, &bk, &ex, text.data(), c.cap),
			          GIF_BLOCK);
			ASSERT_EQ(GifReadBlock(fq, &want, nullptr, 0),
			          GIF_BLOCK);
			EXPECT_EQ(bk.code, want.code);
			EXPECT_EQ(bk.blocks, want.blocks);
			EXPECT_EQ(bk.bytes, want.bytes);
			EXPECT_EQ(getc(fp), 0x3B);
			EXPECT_EQ(ex.kind, c.kind);
			EXPECT_EQ(ex.disposal, c.disposal);
			EXPECT_EQ(ex.userinput, c.userinput);
			EXPECT_EQ(ex.transparent, c.transparent);
			EXPECT_EQ(ex.delay, c.delay);
			// Built with an explicit length, because an identifier may hold a 0 byte, as in one of
			// the cases.
			std::string app((const char *)ex.app, 11);
			EXPECT_EQ(app, c.app.empty() ? std::string(11, '\0')
			                             : c.app);
			// The twelfth byte ends the identifier as a C string.
			EXPECT_EQ(ex.app[11], 0);
			EXPECT_EQ(ex.hasloop, c.hasloop);
			EXPECT_EQ(ex.loop, c.loop);
			EXPECT_EQ(ex.textlen, c.textlen);
			// have counts the bytes copied, textlen those in the stream: 300 against 400 in the
			// case beyond the cap.
			EXPECT_EQ(
			    std::string((const char *)text.data(), ex.have),
			    c.text);
			/* Nothing is written past the cap. */
			EXPECT_EQ(text[c.cap], 0xEE);
			fclose(fp);
			fclose(fq);
		}
	}
}

/* An extension cut short anywhere holds no facts: the end of the file,
 * in a sub-block or before its closing count. */
TEST(GifReadExt, CutShortHoldsNoFacts)
{
	for (const ExtCase &c : kExtCases) {
		// From the function code alone up to everything but the closing count. Length 0 has no
		// code to compare and is tested after the loop.
		for (size_t k = 1; k < c.bytes.size(); k++) {
			SCOPED_TRACE(std::string(c.what) + ", cut at " +
			             std::to_string(k));
			FILE *fp = open_bytes(
			    Bytes(c.bytes.begin(), c.bytes.begin() + (long)k));
			ASSERT_NE(fp, nullptr);
			// Larger than the longest text of the cases, 400 bytes, so the cap plays no part here.
			uint8_t text[512];
			GifBlock bk = {-7, -7, -7};
			GifExt ex;
			EXPECT_EQ(GifReadExt(fp, &bk, &ex, text, sizeof text),
			          GIFERR_EOF);
			EXPECT_EQ(bk.code, c.bytes[0]);
			// Even a control block whose four bytes were read in full gives nothing while its
			// closing count is missing, since a further sub-block would have made it GIFX_NONE.
			EXPECT_EQ(ex.kind, GIFX_NONE);
			EXPECT_EQ(ex.hasloop, 0);
			// Comment bytes may already have been read when the stream ends; they must not be
			// reported as text.
			EXPECT_EQ(ex.have, 0u);
			fclose(fp);
		}
	}
	// Without a function code the block's code keeps its preset too. A null text buffer goes with
	// a cap of 0.
	FILE *fp = open_bytes({});
	ASSERT_NE(fp, nullptr);
	GifBlock bk = {-7, -7, -7};
	GifExt ex;
	EXPECT_EQ(GifReadExt(fp, &bk, &ex, nullptr, 0), GIFERR_EOF);
	EXPECT_EQ(bk.code, -7);
	EXPECT_EQ(ex.kind, GIFX_NONE);
	fclose(fp);
}

} // namespace

namespace
{

/* Each of the six signature bytes counts: one changed byte anywhere, and
 * the header is no GIF87a header, whatever follows. */
TEST(GifReadSdesc, EverySignatureByteCounts)
{
	const Bytes good = header(1, 0, 0x80, 0, 0);
	for (size_t i = 0; i < 6; i++) {
		// One up, one down, the step from an upper case letter to its lower case (0x47 to 0x67),
		// and the top bit. None of them turns GIF87a into the other accepted signature, which
		// would take a change of 2 in the fifth byte; a change of 1 there gives GIF88a.
		for (int delta : {1, -1, 0x20, 0x80}) {
			SCOPED_TRACE("byte " + std::to_string(i) +
			             " changed by " + std::to_string(delta));
			Bytes b = good;
			b[i] = (uint8_t)(b[i] + delta);
			FILE *fp = open_bytes(b);
			ASSERT_NE(fp, nullptr);
			GifSdesc sd = kSentinel;
			EXPECT_EQ(GifReadSdesc(fp, &sd), GIFERR_SIG);
			fclose(fp);
		}
	}
	// The unchanged header must still be accepted; otherwise the refusals above could have a cause
	// other than the changed byte. Its height of 0 is no fault to this reader.
	FILE *fp = open_bytes(good);
	ASSERT_NE(fp, nullptr);
	GifSdesc sd = kSentinel;
	EXPECT_EQ(GifReadSdesc(fp, &sd), GIF_SDESC);
	fclose(fp);
}

} // namespace
