// SPDX-License-Identifier: ISC
/* Target expansion over a directory search that this test answers in
 * place of the host's: the searches it asks for, and what it makes of
 * names that a host may return but a list never holds. */
#include "depend.h"
#include "fakedos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testutil.h"

using Names = std::vector<std::string>;

namespace
{

Names
expand(const char *target)
{
	return takelist(scand(target));
}

class Seam : public testing::Test
{
      protected:
	void SetUp() override
	{
		fakedos::reset();
	}
};

/* A host may return "." and ".." and other names that begin with '.';
 * they are neither counted nor stored. */
TEST_F(Seam, DotNamesNeverListed)
{
	fakedos::entries["PICS\\*.*"] = {".",        "..",    "A.GIF",
	                                 ".HID.GIF", "B.GIF", "..X.GIF"};
	EXPECT_EQ(expand("PICS"), (Names{"PICS\\A.GIF", "PICS\\B.GIF"}));
	fakedos::entries["D\\*.*"] = {".", "..", ".A.GIF"};
	EXPECT_EQ(expand("D"), Names{});
	EXPECT_EQ(expand("D\\*.GIF"), Names{});
	fakedos::entries["F\\.X.GIF"] = {".X.GIF"};
	EXPECT_EQ(expand("F\\.X.GIF"), Names{});
}

/* The searches of each kind of target, in the order they are asked: a
 * plain name first, found in one search; a directory or a name with
 * wildcards probed, then read once. */
TEST_F(Seam, SearchesAskedFor)
{
	fakedos::entries["PICS\\*.*"] = {"A.GIF"};
	fakedos::entries["pics\\pic.gif"] = {"PIC.GIF"};
	fakedos::entries["C:*.*"] = {"A.GIF"};
	struct {
		const char *target;
		Names asked, list;
	} cases[] = {
	    {"PICS", {"PICS", "PICS\\*.*", "PICS\\*.*"}, {"PICS\\A.GIF"}},
	    {"PICS\\*.GIF", {"PICS\\*.GIF\\*.*", "PICS\\*.*"}, {"PICS\\A.GIF"}},
	    {"pics\\pic.gif", {"pics\\pic.gif"}, {"pics\\PIC.GIF"}},
	    {"C:", {"C:*.*"}, {"C:A.GIF"}},
	    {"", {"", "\\*.*"}, {"<null>"}},
	    {"NONE.GIF", {"NONE.GIF", "NONE.GIF\\*.*"}, {"<null>"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.target);
		fakedos::asked.clear();
		EXPECT_EQ(expand(c.target), c.list);
		EXPECT_EQ(fakedos::asked, c.asked);
	}
}

/* The one read of a directory takes every entry once, and the list
 * grows past any first size, in the directory's order. */
TEST_F(Seam, OneReadListsEveryName)
{
	fakedos::entries["D\\*.*"] = {"A.GIF", "B.GIF", "NOEXT", "C.GIF",
	                              "README"};
	EXPECT_EQ(expand("D\\*.GIF"),
	          (Names{"D\\A.GIF", "D\\B.GIF", "D\\C.GIF"}));
	/* Four findnext calls and the one that ends it. */
	EXPECT_EQ(fakedos::nexts, 5);

	Names many, want;
	for (int i = 0; i < 1000; i++) {
		char name[16];
		snprintf(name, sizeof name, "F%d.GIF", i);
		many.push_back(name);
		want.push_back(std::string("E\\") + name);
	}
	fakedos::entries["E\\*.*"] = many;
	fakedos::asked.clear();
	EXPECT_EQ(expand("E\\*.GIF"), want);
	EXPECT_EQ(fakedos::asked, (Names{"E\\*.GIF\\*.*", "E\\*.*"}));
}

} // namespace
