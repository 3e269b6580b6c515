// SPDX-License-Identifier: ISC
/* dfree over free-space answers that this test gives in place of the
 * host's: the drive number it asks for, and the product it makes. */
#include "depend.h"
#include "fakedos.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

// The number asked for is the letter's place in the alphabet in either case, so "z:" gives 26, and
// 0 for a path without a drive. A colon counts only as the second character: ":x" and "\\c:" both
// give 0.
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
	fakedos::reset();
	// One free cluster of one 512-byte sector, which makes 512 the answer in each row.
	fakedos::space = {1, 1, 512, 1};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		// No row expects -1, so a number left by the row before cannot pass for this row's.
		fakedos::drive = -1;
		EXPECT_EQ(dfree(c.path), 512);
		EXPECT_EQ(fakedos::drive, c.drive);
	}
}

// The answer is free clusters times bytes per sector times sectors per cluster, 100 * 512 * 4 =
// 204800, held at INT32_MAX. A last field of 0xFFFF gives -1 even when the rest is zero; 0xFFFE is
// still a count.
TEST(Dfree, Product)
{
	struct {
		const char *what;
		dos::dfree df;
		// 32768 * 4096 * 32 is 2^32, which 32-bit arithmetic would wrap to 0, so that row wants
		// the cap.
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
		fakedos::space = c.df;
		EXPECT_EQ(dfree("C:"), c.want);
	}
}

} // namespace
