// SPDX-License-Identifier: ISC
/* dfree over free-space answers that this test gives in place of the
 * host's: the drive number it asks for, and the product it makes. */
#include "depend.h"
#include "dos.h"
#include "host.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
int asked = -1;         /* drive number of the last request */
dos::dfree answer = {}; /* what the next request gives */
} // namespace

void
dos::getdfree(unsigned char drive, dos::dfree *df)
{
	asked = drive;
	*df = answer;
}

namespace
{

TEST(Dfree, DriveOfThePath)
{
	struct {
		const char *path;
		int drive;
	} cases[] = {
	    {"a:", 1},  {"A:\\PICS", 1}, {"c:x", 3}, {"C:", 3},
	    {"z:", 26}, {"", 0},         {"x", 0},   {"pics\\a.gif", 0},
	    {":x", 0},  {"\\c:", 0},
	};
	answer = {1, 1, 512, 1};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		asked = -1;
		EXPECT_EQ(dfree(c.path), 512);
		EXPECT_EQ(asked, c.drive);
	}
}

TEST(Dfree, Product)
{
	struct {
		const char *what;
		dos::dfree df;
		int32_t want;
	} cases[] = {
	    {"small", {100, 200, 512, 4}, 204800},
	    {"total plays no part", {100, 1, 512, 4}, 204800},
	    {"no space", {0, 10, 512, 8}, 0},
	    {"just below 2 GiB", {65535, 65535, 512, 64}, 2147450880},
	    {"2 GiB exactly", {32768, 65535, 512, 128}, INT32_MAX},
	    {"largest answer", {65535, 65535, 512, 32768}, INT32_MAX},
	    {"wide sectors", {65535, 65535, 65535, 65534}, INT32_MAX},
	    {"invalid drive", {100, 100, 512, 0xFFFF}, -1},
	    {"invalid drive, no space", {0, 0, 0, 0xFFFF}, -1},
	    {"1024-byte sectors", {1000, 5, 1024, 2}, 2048000},
	    {"2048-byte sectors", {3, 9, 2048, 5}, 30720},
	    {"4096-byte sectors", {7, 1, 4096, 3}, 86016},
	    {"128-byte sectors", {9, 9, 128, 1}, 1152},
	    {"one byte per sector", {1, 1, 1, 0xFFFE}, 65534},
	    {"no bytes per sector", {40000, 40000, 0, 64}, 0},
	    {"no sectors per cluster", {40000, 40000, 4096, 0}, 0},
	    {"all three odd", {12345, 1, 1000, 7}, 86415000},
	    {"4096, just below 2 GiB", {65535, 0, 4096, 8}, 2147450880},
	    {"4096, 2 GiB exactly", {16384, 0, 4096, 32}, INT32_MAX},
	    {"1024, one cluster below 2 GiB", {32767, 0, 1024, 64}, 2147418112},
	    {"1024, 2 GiB exactly", {32768, 0, 1024, 64}, INT32_MAX},
	    {"2048, 2 GiB less one sector", {65535, 0, 2048, 16}, 2147450880},
	    {"odd, just below the cap", {32767, 0, 65535, 1}, 2147385345},
	    {"4 GiB exactly, zero if wrapped", {32768, 0, 4096, 32}, INT32_MAX},
	    {"past 4 GiB, small if wrapped", {32769, 0, 4096, 32}, INT32_MAX},
	    {"wide product in 16 bits", {256, 0, 256, 256}, 16777216},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		answer = c.df;
		EXPECT_EQ(dfree("C:"), c.want);
	}
}

} // namespace

namespace
{

/* How free and total bytes become the four counts: 512-byte sectors, the
 * smallest power of two of sectors per cluster (at most 32768) that fits
 * the available clusters in 65535, counts capped at 65535. */
TEST(Dfexpress, Counts)
{
	const uint64_t S = 512, K = 65535;
	struct {
		const char *what;
		uint64_t avail, total;
		dos::dfree want;
	} cases[] = {
	    {"empty", 0, 0, {0, 0, 512, 1}},
	    {"less than a sector", 511, 511, {0, 0, 512, 1}},
	    {"one sector", 512, 1023, {1, 1, 512, 1}},
	    {"fills 16 bits", K * S, K * S, {65535, 65535, 512, 1}},
	    {"one sector more",
	     (K + 1) * S,
	     (K + 1) * S,
	     {32768, 32768, 512, 2}},
	    {"total larger", 100 * S, 300000 * S, {100, 65535, 512, 1}},
	    {"four per cluster", 4 * K * S, 4 * K * S, {65535, 65535, 512, 4}},
	    {"rounds down to four",
	     (4 * K + 3) * S,
	     (4 * K + 3) * S,
	     {65535, 65535, 512, 4}},
	    {"just past four",
	     (4 * K + 4) * S,
	     (4 * K + 4) * S,
	     {32768, 32768, 512, 8}},
	    {"largest cluster",
	     32768 * K * S,
	     32768 * K * S,
	     {65535, 65535, 512, 32768}},
	    {"past the largest",
	     32768 * K * S + 32768 * S,
	     1ull << 50,
	     {65535, 65535, 512, 32768}},
	    {"a petabyte", 1ull << 50, 1ull << 51, {65535, 65535, 512, 32768}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		dos::dfree df = {1, 2, 3, 4};
		dos::dfexpress(c.avail, c.total, &df);
		EXPECT_EQ(df.df_avail, c.want.df_avail);
		EXPECT_EQ(df.df_total, c.want.df_total);
		EXPECT_EQ(df.df_bsec, c.want.df_bsec);
		EXPECT_EQ(df.df_sclus, c.want.df_sclus);
	}
}

} // namespace
