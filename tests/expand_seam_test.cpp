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
	    /* Nothing, never the root that "\\*.*" would be. */
	    {"", {}, {"<null>"}},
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

/* The steps of a tree walk: what treenext gives, in order. */
Names
walk(const char *target)
{
	Names v;
	tree t;
	char **list, *dir;
	int r;

	if ((r = treeopen(target, &t)) != 0)
		return {r == TREE_PLAIN ? "<plain>" : "<nomem>"};
	while ((r = treenext(&t, &list, &dir)) == TREE_LIST ||
	       r == TREE_BADDIR) {
		if (r == TREE_BADDIR) {
			v.push_back("bad " + std::string(dir));
			free(dir);
			continue;
		}
		for (const std::string &p : takelist(list))
			v.push_back(p);
		v.push_back("|");
	}
	v.push_back(r == TREE_END ? "end" : "<nomem>");
	treeclose(&t);
	return v;
}

/* Each directory is read once, in one search that gives its files and
 * its subdirectories: its files come first, then each subdirectory's
 * walk in the order the search gave them; a directory without a file to
 * list gives no step, one that cannot be opened its path. */
TEST_F(Seam, TreeReadsEachDirectoryOnce)
{
	fakedos::entries["PICS\\"] = {"A.GIF", "S1\\",   "B.GIF",
	                              "S2\\",  "GONE\\", "E\\"};
	fakedos::entries["PICS\\S1\\"] = {"T\\", "C.GIF", "README"};
	fakedos::entries["PICS\\S1\\T\\"] = {"D.GIF"};
	fakedos::entries["PICS\\S2\\"] = {"E.GIF"};
	fakedos::entries["PICS\\E\\"] = {"NOEXT"};
	const Names all = {
	    "PICS\\A.GIF", "PICS\\B.GIF",        "|",  "PICS\\S1\\C.GIF",
	    "|",           "PICS\\S1\\T\\D.GIF", "|",  "PICS\\S2\\E.GIF",
	    "|",           "bad PICS\\GONE",     "end"};
	EXPECT_EQ(walk("PICS"), all);
	EXPECT_EQ(fakedos::asked,
	          (Names{"PICS\\", "PICS\\S1\\", "PICS\\S1\\T\\", "PICS\\S2\\",
	                 "PICS\\GONE\\", "PICS\\E\\"}));
	/* One findnext for each entry after the first and one that ends
	 * each search: no directory is read twice. */
	EXPECT_EQ(fakedos::nexts, 6 + 3 + 1 + 1 + 1);
	/* A pattern in every directory, the prefix as typed. */
	fakedos::asked.clear();
	EXPECT_EQ(walk("PICS\\*.GIF"), all);
	EXPECT_EQ(fakedos::asked[0], "PICS\\");
	EXPECT_EQ(walk("PICS\\?*"), (Names{"bad PICS\\GONE", "end"}));
	/* No directory of that name, or wildcards in the directory part:
	 * the target is expanded as without a walk. A drive is a
	 * directory. */
	EXPECT_EQ(walk("NONE.GIF"), Names{"<plain>"});
	EXPECT_EQ(walk("D*\\A.GIF"), Names{"<plain>"});
	/* An empty target is no tree, and no search of the root is made:
	 * a walk of "" would be one of the whole drive. */
	fakedos::entries["\\"] = {"A.GIF"};
	fakedos::asked.clear();
	EXPECT_EQ(walk(""), Names{"<plain>"});
	EXPECT_EQ(fakedos::asked, Names{});
	fakedos::entries["C:"] = {"A.GIF"};
	EXPECT_EQ(walk("C:"), (Names{"C:A.GIF", "|", "end"}));
}

} // namespace
