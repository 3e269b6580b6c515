// SPDX-License-Identifier: ISC
/* Tests of the stream helpers of dosio.h and of the sub-block reader that
 * reads through them. This file is built twice: with the path this host
 * takes (on the GNU C library, the buffer seen in place), and with
 * DOSIO_PORTABLE, the path of every other host. Each test knows from
 * BUFFERSEEN which one it runs. */
#include "dos.h"
#include "dosio.h"
#include "gifread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "testutil.h"

using gifgen::Bytes;

namespace
{

/* Whether freadptr can see a stream's buffer on this build. */
constexpr bool BUFFERSEEN = DOSIO_FAST;

/* Bytes that tell their positions apart. */
Bytes
numbered(size_t n)
{
	Bytes b;
	for (size_t i = 0; i < n; i++)
		b.push_back((unsigned char)(i * 31 + i / 256));
	return b;
}

/* A reading stream over the bytes whose buffer holds bufsize of them, so
 * that its fills begin at the multiples of bufsize. */
struct Stream {
	TempDir t;
	std::vector<char> buf;
	FILE *fp = nullptr;

	Stream(const Bytes &b, size_t bufsize) : buf(bufsize)
	{
		put_file(t.at("S"), b);
		if ((fp = dos::fopenrd((t.path + "/S").c_str(), dos::RDHEAD)) !=
		    nullptr)
			setvbuf(fp, buf.data(), _IOFBF, bufsize);
	}
	~Stream()
	{
		if (fp != nullptr)
			fclose(fp);
	}
};

/* A stream whose reads give the bytes up to fail and then fail with EIO,
 * as a disk with a bad sector does. */
struct Failing {
	Bytes b;
	size_t pos = 0, fail;
};

ssize_t
failread(void *cookie, char *buf, size_t n)
{
	Failing *f = (Failing *)cookie;
	if (f->pos >= f->fail) {
		errno = EIO;
		return -1;
	}
	n = std::min(n, f->fail - f->pos);
	memcpy(buf, f->b.data() + f->pos, n);
	f->pos += n;
	return (ssize_t)n;
}

FILE *
open_failing(Failing *f)
{
	cookie_io_functions_t io = {failread, nullptr, nullptr, nullptr};
	return fopencookie(f, "rb", io);
}

/* The unit tests of this host run the path the host takes. */
TEST(StreamHelpers, PathOfThisBuild)
{
#if defined(__GLIBC__) && !defined(DOSIO_PORTABLE)
	EXPECT_TRUE(BUFFERSEEN);
#else
	EXPECT_FALSE(BUFFERSEEN);
#endif
}

/* freadptr shows what the buffer holds at the read position, consumes
 * nothing, and shows nothing before the first fill, at the end, or on
 * the portable path. */
TEST(StreamHelpers, BufferedBytesShownInPlace)
{
	const Bytes b = numbered(40);
	Stream s(b, 16);
	ASSERT_NE(s.fp, nullptr);
	size_t n = 99;
	EXPECT_EQ(dos::freadptr(s.fp, &n), nullptr);
	EXPECT_EQ(n, 0u);
	ASSERT_EQ(dos::getcu(s.fp), b[0]);
	const uint8_t *p = dos::freadptr(s.fp, &n);
	if (BUFFERSEEN) {
		ASSERT_NE(p, nullptr);
		ASSERT_EQ(n, 15u);
		EXPECT_EQ(Bytes(p, p + n),
		          Bytes(b.begin() + 1, b.begin() + 16));
		EXPECT_EQ(dos::freadptr(s.fp, &n), p);
	} else {
		EXPECT_EQ(p, nullptr);
		EXPECT_EQ(n, 0u);
	}
	EXPECT_EQ(dos::getcu(s.fp), b[1]);
	ASSERT_EQ(dos::freadseek(s.fp, 38), 0);
	EXPECT_EQ(dos::freadptr(s.fp, &n), nullptr);
	EXPECT_EQ(n, 0u);
	EXPECT_EQ(dos::getcu(s.fp), EOF);
}

/* The host opens a stream for its use with the buffer that use needs:
 * the header's 13 bytes, or the walk's large buffer, whose first read
 * still takes the header alone, as the header's verdict decides whether
 * the walk reads on. */
TEST(StreamHelpers, OpenedForItsUse)
{
	TempDir t;
	const Bytes b = numbered(dos::WALKBUF + 1000);
	put_file(t.at("F"), b);
	const struct {
		dos::rduse use;
		size_t buffered;
	} cases[] = {{dos::RDHEAD, dos::HEADBUF}, {dos::RDWALK, dos::WALKBUF}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.buffered);
		FILE *fp = dos::fopenrd((t.path + "\\f").c_str(), c.use);
		ASSERT_NE(fp, nullptr);
		ASSERT_EQ(dos::getcu(fp), b[0]);
		size_t n;
		const uint8_t *p = dos::freadptr(fp, &n);
		if (BUFFERSEEN) {
			ASSERT_NE(p, nullptr);
			EXPECT_EQ(n, dos::HEADBUF - 1);
		}
		ASSERT_EQ(dos::freadseek(fp, dos::HEADBUF - 1), 0);
		ASSERT_EQ(dos::getcu(fp), b[dos::HEADBUF]);
		p = dos::freadptr(fp, &n);
		if (BUFFERSEEN) {
			ASSERT_NE(p, nullptr);
			EXPECT_EQ(n, c.buffered - 1);
		}
		ASSERT_EQ(dos::freadseek(fp, b.size() - dos::HEADBUF - 2), 0);
		EXPECT_EQ(dos::getcu(fp), b.back());
		EXPECT_EQ(dos::getcu(fp), EOF);
		EXPECT_EQ(fclose(fp), 0);
	}
	EXPECT_EQ(dos::fopenrd((t.path + "/NONE").c_str(), dos::RDHEAD),
	          nullptr);
}

/* Steps of every length up to twice the buffer, mixed with single bytes
 * and runs, through buffers smaller and larger than a step: each lands
 * where it should, whether the buffer holds the whole step or not. */
TEST(StreamHelpers, StepsAndRunsAcrossTheBuffer)
{
	const Bytes b = numbered(5000);
	for (size_t bufsize : {1, 16, 255, 256, 4096}) {
		SCOPED_TRACE(bufsize);
		Stream s(b, bufsize);
		ASSERT_NE(s.fp, nullptr);
		Bytes got;
		unsigned char run[255];
		size_t pos = 0, n = 0, r;
		for (int k = 0;; k++) {
			int c = dos::getcu(s.fp);
			if (c == EOF)
				break;
			ASSERT_EQ(c, b[pos]) << pos;
			pos++;
			n = (n + 37) % 512;
			if (k % 2 == 0) {
				r = dos::freadu(run, 1,
				                std::min<size_t>(n, 255), s.fp);
				ASSERT_TRUE(std::equal(run, run + r,
				                       b.begin() + (long)pos));
				pos += r;
			} else if (pos + n <= b.size()) {
				ASSERT_EQ(dos::freadseek(s.fp, n), 0);
				pos += n;
			}
		}
		EXPECT_EQ(pos, b.size());
		EXPECT_TRUE(feof(s.fp));
		EXPECT_FALSE(ferror(s.fp));
	}
}

/* A step longer than what is left ends at the end of the stream with
 * EOF; a step of what is left, or of nothing, succeeds. */
TEST(StreamHelpers, StepToAndPastTheEnd)
{
	const Bytes b = numbered(700);
	const struct {
		size_t first, second;
		int want;
	} cases[] = {
	    {0, 700, 0}, {300, 400, 0}, {300, 401, EOF},
	    {699, 0, 0}, {699, 2, EOF}, {0, 100000, EOF},
	};
	for (size_t bufsize : {16, 256, 4096}) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::to_string(bufsize) + ": " +
			             std::to_string(c.first) + " then " +
			             std::to_string(c.second));
			Stream s(b, bufsize);
			ASSERT_NE(s.fp, nullptr);
			ASSERT_EQ(dos::freadseek(s.fp, c.first), 0);
			EXPECT_EQ(dos::freadseek(s.fp, c.second), c.want);
			EXPECT_EQ(feof(s.fp) != 0, c.want == EOF);
			EXPECT_FALSE(ferror(s.fp));
			if (c.want == 0 && c.first + c.second < b.size())
				EXPECT_EQ(dos::getcu(s.fp),
				          b[c.first + c.second]);
			else
				EXPECT_EQ(dos::getcu(s.fp), EOF);
		}
	}
}

/* A read that fails in the middle of a step ends it with EOF and the
 * stream's error indicator, not its end. */
TEST(StreamHelpers, FailedReadEndsAStep)
{
	for (size_t fail : {0, 1, 100, 300}) {
		SCOPED_TRACE(fail);
		Failing f{numbered(1000), 0, fail};
		FILE *fp = open_failing(&f);
		ASSERT_NE(fp, nullptr);
		std::vector<char> buf(64);
		setvbuf(fp, buf.data(), _IOFBF, buf.size());
		EXPECT_EQ(dos::freadseek(fp, fail), 0);
		EXPECT_EQ(dos::freadseek(fp, 200), EOF);
		EXPECT_TRUE(ferror(fp));
		EXPECT_FALSE(feof(fp));
		fclose(fp);
	}
}

/* A chain of sub-blocks of the counts, each filled with numbered bytes,
 * with where each one's data begins. */
Bytes
subblocks(const std::vector<unsigned> &counts, std::vector<size_t> *at)
{
	Bytes b;
	for (unsigned c : counts) {
		b.push_back((unsigned char)c);
		at->push_back(b.size());
		for (unsigned i = 0; i < c; i++)
			b.push_back((unsigned char)(b.size() * 7));
	}
	return b;
}

/* Sub-blocks of 0, 1, 254 and 255 bytes at every place against a buffer
 * of 300: data the buffer holds whole is used where it lies, data that
 * reaches past it (or begins just behind it) is copied into the caller's
 * buffer, and the bytes are the stream's either way. On the portable path
 * all data is copied. */
TEST(GifReadSinBlk, InPlaceOrCopied)
{
	const size_t bufsize = 300;
	std::vector<unsigned> counts;
	for (int i = 0; i < 12; i++)
		for (unsigned c : {255u, 1u, 254u, 0u, 17u})
			counts.push_back(c);
	std::vector<size_t> at;
	const Bytes b = subblocks(counts, &at);
	Stream s(b, bufsize);
	ASSERT_NE(s.fp, nullptr);
	uint8_t buf[255];
	int inplace = 0, copied = 0;
	for (size_t k = 0; k < counts.size(); k++) {
		SCOPED_TRACE(k);
		GifSinBlk sb = {-1, nullptr, -1};
		ASSERT_EQ(GifReadSinBlk(s.fp, &sb, buf), 0);
		ASSERT_EQ(sb.len, (int16_t)counts[k]);
		ASSERT_NE(sb.data, nullptr);
		if (counts[k] == 0)
			continue;
		size_t first = at[k], last = at[k] + counts[k] - 1;
		bool whole =
		    first % bufsize != 0 && first / bufsize == last / bufsize;
		if (BUFFERSEEN && whole) {
			EXPECT_NE(sb.data, buf);
			inplace++;
		} else {
			EXPECT_EQ(sb.data, buf);
			copied++;
		}
		EXPECT_TRUE(std::equal(sb.data, sb.data + sb.len,
		                       b.begin() + (long)first));
	}
	GifSinBlk end;
	EXPECT_EQ(GifReadSinBlk(s.fp, &end, buf), GIFERR_EOF);
	EXPECT_GT(copied, 0);
	EXPECT_EQ(inplace > 0, BUFFERSEEN);
}

/* Without a buffer of the caller's the data is only stepped over: the
 * same counts and positions as with one, in place or not. */
TEST(GifReadSinBlk, SteppedOverWithoutABuffer)
{
	std::vector<unsigned> counts;
	for (int i = 0; i < 40; i++)
		counts.push_back((unsigned)(i * 67 % 256));
	std::vector<size_t> at;
	Bytes b = subblocks(counts, &at);
	b.push_back(0x3B);
	for (size_t bufsize : {16, 255, 300, 4096}) {
		SCOPED_TRACE(bufsize);
		Stream s(b, bufsize);
		ASSERT_NE(s.fp, nullptr);
		for (size_t k = 0; k < counts.size(); k++) {
			GifSinBlk sb = {-1, nullptr, -1};
			ASSERT_EQ(GifReadSinBlk(s.fp, &sb, nullptr), 0) << k;
			EXPECT_EQ(sb.len, (int16_t)counts[k]) << k;
			EXPECT_NE(sb.data, nullptr) << k;
		}
		EXPECT_EQ(dos::getcu(s.fp), 0x3B);
	}
}

/* A sub-block cut short gives its count with null data, in either mode
 * and wherever the cut falls against the buffer, and when read the bytes
 * that were there; only a missing count byte is the end, and it leaves
 * the record as it was. */
TEST(GifReadSinBlk, CutShort)
{
	std::vector<size_t> at;
	const Bytes whole = subblocks({200, 200}, &at);
	uint8_t buf[255];
	for (size_t bufsize : {16, 256, 4096}) {
		for (size_t cut :
		     {at[1] - 1, at[1], at[1] + 1, at[1] + 100, at[1] + 199}) {
			for (bool step : {false, true}) {
				SCOPED_TRACE(std::to_string(bufsize) +
				             " cut at " + std::to_string(cut) +
				             (step ? " stepped" : " read"));
				Stream s(Bytes(whole.begin(),
				               whole.begin() + (long)cut),
				         bufsize);
				ASSERT_NE(s.fp, nullptr);
				uint8_t *mine = step ? nullptr : buf;
				GifSinBlk sb = {-1, nullptr, -1};
				ASSERT_EQ(GifReadSinBlk(s.fp, &sb, mine), 0);
				ASSERT_NE(sb.data, nullptr);
				if (cut >= at[1]) {
					ASSERT_EQ(
					    GifReadSinBlk(s.fp, &sb, mine), 0);
					EXPECT_EQ(sb.len, 200);
					EXPECT_EQ(sb.data, nullptr);
					/* Read, the bytes that were there are
					 * in the buffer for a decoder. */
					size_t there = step ? 0 : cut - at[1];
					ASSERT_EQ(sb.have, (int16_t)there);
					EXPECT_TRUE(std::equal(
					    buf, buf + there,
					    whole.begin() + (long)at[1]));
				}
				sb = {-7, buf, -7};
				EXPECT_EQ(GifReadSinBlk(s.fp, &sb, mine),
				          GIFERR_EOF);
				EXPECT_EQ(sb.len, -7);
				EXPECT_EQ(sb.data, buf);
			}
		}
	}
}

/* A count of 0 has data that is not null, whether the buffer holds
 * anything behind it or not. */
TEST(GifReadSinBlk, EmptySubBlock)
{
	uint8_t buf[255];
	for (const Bytes &b : {Bytes{0}, Bytes{0, 0x3B}}) {
		for (uint8_t *mine : {buf, (uint8_t *)nullptr}) {
			Stream s(b, 16);
			ASSERT_NE(s.fp, nullptr);
			GifSinBlk sb = {-1, nullptr, -1};
			ASSERT_EQ(GifReadSinBlk(s.fp, &sb, mine), 0);
			EXPECT_EQ(sb.len, 0);
			EXPECT_NE(sb.data, nullptr);
		}
	}
}

} // namespace
