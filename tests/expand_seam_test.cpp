// SPDX-License-Identifier: ISC
/* Target expansion over a directory search that this test answers in
 * place of the host's: the searches it asks for, and what it makes of
 * names that a host may return but a list never holds. */
#include "depend.h"
#include "fakedos.h"

#include <gtest/gtest.h>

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
 * wildcards probed, then read twice. */
TEST_F(Seam, SearchesAskedFor)
{
	fakedos::entries["PICS\\*.*"] = {"A.GIF"};
	fakedos::entries["pics\\pic.gif"] = {"PIC.GIF"};
	fakedos::entries["C:*.*"] = {"A.GIF"};
	struct {
		const char *target;
		Names asked, list;
	} cases[] = {
	    {"PICS",
	     {"PICS", "PICS\\*.*", "PICS\\*.*", "PICS\\*.*"},
	     {"PICS\\A.GIF"}},
	    {"PICS\\*.GIF",
	     {"PICS\\*.GIF\\*.*", "PICS\\*.*", "PICS\\*.*"},
	     {"PICS\\A.GIF"}},
	    {"pics\\pic.gif", {"pics\\pic.gif"}, {"pics\\PIC.GIF"}},
	    {"C:", {"C:*.*", "C:*.*"}, {"C:A.GIF"}},
	    {"", {"", "\\*.*"}, {"<null>"}},
	    {"NONE.GIF",
	     {"NONE.GIF", "NONE.GIF\\*.*"},
	     {"<null>"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.target);
		fakedos::asked.clear();
		EXPECT_EQ(expand(c.target), c.list);
		EXPECT_EQ(fakedos::asked, c.asked);
	}
}

/* The filling pass reads no entry behind the last one it stores. */
TEST_F(Seam, FillingStopsWhenFull)
{
	fakedos::entries["D\\*.*"] = {"A.GIF", "B.GIF", "NOEXT", "C.GIF",
	                              "README"};
	EXPECT_EQ(expand("D\\*.GIF"),
	          (Names{"D\\A.GIF", "D\\B.GIF", "D\\C.GIF"}));
	/* Counting reads all five entries (four findnext calls and the one
	 * that ends it); filling stops on C.GIF, the third. */
	EXPECT_EQ(fakedos::nexts, 5 + 3);
}

} // namespace
