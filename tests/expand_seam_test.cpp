// SPDX-License-Identifier: ISC
/* Target expansion over a directory search that this test answers in
 * place of the host's: the searches it asks for, and what it makes of
 * names that a host may return but a list never holds. */
#include "depend.h"
#include "dos.h"
#include "host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testutil.h"

using Names = std::vector<std::string>;

/* The search in progress: what is left of the answer. */
struct dos::ffhost {
	Names left;
};

namespace
{
std::map<std::string, Names> answers; /* search path -> entries */
std::vector<std::string> asked;       /* every findfirst path, in order */
int nexts;                            /* findnext calls */
} // namespace

/* The seam stands for a DOS host, whose separator is the backslash. */
extern const char dos::SEPARATOR = '\\';

void
dos::ffclose(dos::ffblk *ff)
{
	delete ff->ff_host;
	ff->ff_host = nullptr;
}

static int
give(dos::ffblk *ff)
{
	if (ff->ff_host == nullptr || ff->ff_host->left.empty())
		return -1;
	std::string n = ff->ff_host->left.front();
	ff->ff_host->left.erase(ff->ff_host->left.begin());
	snprintf(ff->ff_name, sizeof ff->ff_name, "%s", n.c_str());
	return 0;
}

int
dos::findfirst(const char *path, dos::ffblk *ff, int attrib)
{
	dos::ffclose(ff);
	asked.push_back(path);
	auto it = answers.find(path);
	if (attrib != 0 || it == answers.end() || it->second.empty())
		return -1;
	ff->ff_host = new dos::ffhost{it->second};
	return give(ff);
}

int
dos::findnext(dos::ffblk *ff)
{
	nexts++;
	return give(ff);
}

int
dos::ioctl(int, int)
{
	return -1;
}

void
dos::getdfree(unsigned char, dos::dfree *df)
{
	df->df_sclus = 0xFFFF;
}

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
		answers.clear();
		asked.clear();
		nexts = 0;
	}
};

/* A host may return "." and ".." and other names that begin with '.';
 * they are neither counted nor stored. */
TEST_F(Seam, DotNamesNeverListed)
{
	answers["PICS\\*.*"] = {".",        "..",    "A.GIF",
	                        ".HID.GIF", "B.GIF", "..X.GIF"};
	EXPECT_EQ(expand("PICS"), (Names{"PICS\\A.GIF", "PICS\\B.GIF"}));
	answers["D\\*.*"] = {".", "..", ".A.GIF"};
	EXPECT_EQ(expand("D"), Names{});
	EXPECT_EQ(expand("D\\*.GIF"), Names{});
	answers["F\\.X.GIF"] = {".X.GIF"};
	EXPECT_EQ(expand("F\\.X.GIF"), Names{});
}

/* The searches of each kind of target, in the order they are asked: a
 * plain name first, found in one search; a directory or a name with
 * wildcards probed, then read twice. */
TEST_F(Seam, SearchesAskedFor)
{
	answers["PICS\\*.*"] = {"A.GIF"};
	answers["pics\\pic.gif"] = {"PIC.GIF"};
	answers["C:*.*"] = {"A.GIF"};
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
		asked.clear();
		EXPECT_EQ(expand(c.target), c.list);
		EXPECT_EQ(asked, c.asked);
	}
}

/* The filling pass reads no entry behind the last one it stores. */
TEST_F(Seam, FillingStopsWhenFull)
{
	answers["D\\*.*"] = {"A.GIF", "B.GIF", "NOEXT", "C.GIF", "README"};
	EXPECT_EQ(expand("D\\*.GIF"),
	          (Names{"D\\A.GIF", "D\\B.GIF", "D\\C.GIF"}));
	/* Counting reads all five entries (four findnext calls and the one
	 * that ends it); filling stops on C.GIF, the third. */
	EXPECT_EQ(nexts, 5 + 3);
}

} // namespace
