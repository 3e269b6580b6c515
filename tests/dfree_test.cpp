// SPDX-License-Identifier: ISC
/* dfree over free-space answers that this test gives in place of the
 * host's: the drive number it asks for, and the product it makes. */
#include "depend.h"
#include "dos.h"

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
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		answer = c.df;
		EXPECT_EQ(dfree("C:"), c.want);
	}
}

} // namespace
