// SPDX-License-Identifier: ISC
/* Allocation failure: every allocation of the readers, the expansion and
 * the host layer made to fail once, in turn. The test binary wraps the
 * allocation functions at link time; each failure must give the line the
 * listing prints for it, and leave nothing allocated. */
#include "extern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "testutil.h"

namespace fs = std::filesystem;
using gifgen::Bytes;

static long failat; /* the allocation that fails, counting down; 0: none */
static long live;   /* wrapped allocations not yet freed */
static long made;   /* wrapped allocations made so far */
static long peak;   /* the most that were live at once */

extern "C" {
void *__real_malloc(size_t n);
void *__real_calloc(size_t n, size_t size);
void *__real_realloc(void *p, size_t n);
void __real_free(void *p);

void *
__wrap_malloc(size_t n)
{
	void *p;

	if (failat > 0 && --failat == 0)
		return nullptr;
	if ((p = __real_malloc(n)) != nullptr) {
		made++;
		peak = std::max(peak, ++live);
	}
	return p;
}

void *
__wrap_calloc(size_t n, size_t size)
{
	void *p;

	if (failat > 0 && --failat == 0)
		return nullptr;
	if ((p = __real_calloc(n, size)) != nullptr) {
		made++;
		peak = std::max(peak, ++live);
	}
	return p;
}

/* A failed realloc leaves its block as it was; a new block counts as one
 * allocation made. */
void *
__wrap_realloc(void *p, size_t n)
{
	void *q;

	if (failat > 0 && --failat == 0)
		return nullptr;
	if ((q = __real_realloc(p, n)) != nullptr && p == nullptr) {
		made++;
		peak = std::max(peak, ++live);
	}
	return q;
}

void
__wrap_free(void *p)
{
	if (p != nullptr)
		live--;
	__real_free(p);
}
}

namespace
{

/* What fn printed on standard output. */
template <typename F>
std::string
captured(F fn)
{
	TempDir t;
	std::string path = t.at("out");
	int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
	int saved = dup(1);
	std::string s;
	char buf[4096];
	ssize_t n;

	fflush(stdout);
	dup2(fd, 1);
	fn();
	fflush(stdout);
	dup2(saved, 1);
	close(saved);
	lseek(fd, 0, SEEK_SET);
	while ((n = read(fd, buf, sizeof buf)) > 0)
		s.append(buf, (size_t)n);
	close(fd);
	return s;
}

class AllocFail : public testing::Test
{
      protected:
	WorkDir t;

	void SetUp() override
	{
		flags = LONGFLAG;
		fnout = stdout;
	}
	void TearDown() override
	{
		failat = 0;
		flags = 0;
	}
};

TEST_F(AllocFail, ReadersGiveTheirLines)
{
	Bytes b;
	gifgen::sdesc(b, 8, 8, 0x80);
	gifgen::colmap(b, 2);
	gifgen::ext(b, 254, {5});
	gifgen::idesc(b, 0, 0, 8, 8, 0x81);
	gifgen::colmap(b, 4);
	gifgen::chain(b, 2, {7});
	gifgen::term(b);
	put_file(t.at("A.GIF"), b);

	const std::string sum =
	    " G-      61    8 x    8 @   2 C1 P1 B0   A.GIF\n";
	const std::string ext =
	    "        Extension: func 254         5BY     1BL\n";
	/* In the order the listing allocates: the stream state of the open
	 * (a path that is its own host path is not copied), the global map,
	 * the local map. A chain steps over its data and allocates
	 * nothing. */
	const std::string want[] = {
	    "   A.GIF                : ERROR OPENING FILE\n",
	    sum + "        ERROR READING GLOBAL COLOR MAP\n",
	    sum + ext + "        ERROR IN LOCAL COLOR MAP\n",
	};
	ASSERT_EQ(b.size(), 61u);
	for (size_t n = 1; n <= std::size(want); n++) {
		SCOPED_TRACE(n);
		long before = live;
		int handles = open_handles();
		failat = (long)n;
		EXPECT_EQ(captured([] { gols("A.GIF"); }), want[n - 1]);
		EXPECT_EQ(failat, 0) << "the allocation was not made";
		EXPECT_EQ(live, before);
		/* The file's handle is closed, the stream's state or not. */
		EXPECT_EQ(open_handles(), handles);
	}
	failat = (long)std::size(want) + 1;
	EXPECT_EQ(captured([] { gols("A.GIF"); }),
	          sum + ext +
	              "        LS        7BY     1BL C2    8 x    8 @   4    "
	              "0L    0T\n"
	              "        GIF terminator\n");
	EXPECT_GT(failat, 0);
}

/* A path that the host must translate is copied first: that copy and the
 * stream state each fail the open alone. */
TEST_F(AllocFail, OpenOfATranslatedPath)
{
	Bytes b;
	gifgen::sdesc(b, 8, 8, 0x00);
	put_file(t.at("D/A.GIF"), b);
	flags = 0;
	for (long n = 1; n <= 3; n++) {
		SCOPED_TRACE(n);
		long before = live;
		int handles = open_handles();
		failat = n;
		EXPECT_EQ(
		    captured([] { gols("D\\A.GIF"); }),
		    n < 3 ? "   D\\A.GIF              : ERROR OPENING FILE\n"
		          : "         13    8 x    8 @   2 D\\A.GIF\n");
		EXPECT_EQ(failat == 0, n < 3);
		EXPECT_EQ(live, before);
		EXPECT_EQ(open_handles(), handles);
	}
}

/* A chain holds no memory however long it is: the same allocations, and
 * never more of them live, for 1 sub-block as for 100 000, and nothing
 * left behind. */
TEST_F(AllocFail, LongChainHoldsTheMemoryOfAShortOne)
{
	struct Run {
		long made, peak;
	};
	auto listing = [&](size_t n) {
		Bytes b;
		gifgen::sdesc(b, 8, 8, 0x00);
		gifgen::idesc(b, 0, 0, 8, 8, 0x00);
		gifgen::chain(b, 8, std::vector<unsigned>(n, 255));
		gifgen::term(b);
		put_file(t.at("A.GIF"), b);
		char want[256];
		snprintf(want, sizeof want,
		         "  -%8zu    8 x    8 @   2 C1 P1 B0   A.GIF\n"
		         "        GS %8zuBY %5zuBL C8    8 x    8 @   2    "
		         "0L    0T\n"
		         "        GIF terminator\n",
		         b.size(), 255 * n, n);
		long before = live;
		made = 0;
		peak = live;
		EXPECT_EQ(captured([] { gols("A.GIF"); }), want);
		EXPECT_EQ(live, before);
		return Run{made, peak - before};
	};
	Run one = listing(1), many = listing(100000);
	EXPECT_EQ(many.made, one.made);
	EXPECT_EQ(many.peak, one.peak);
	/* The open's one; the chain takes none. */
	EXPECT_EQ(one.made, 1);
}

TEST_F(AllocFail, ExpansionGivesBadTarget)
{
	Bytes b;
	gifgen::sdesc(b, 8, 8, 0x00);
	for (const char *n : {"D/A.GIF", "D/B.GIF", "D/C.GIF"})
		put_file(t.at(n), b);
	/* Beside the directory: a failure must never list it. */
	put_file(t.at("TOP.GIF"), b);

	const std::string ok = "         13    8 x    8 @   2 D/";
	int bad = 0, opens = 0, whole = 0;

	flags = 0;
	for (long n = 1;; n++) {
		SCOPED_TRACE(n);
		long before = live;
		failat = n;
		std::string out = captured([] { listtarget("D"); });
		bool failed = failat == 0;
		EXPECT_EQ(live, before);
		if (!failed) {
			/* Past every allocation: the whole list. */
			EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
			break;
		}
		EXPECT_EQ(out.find("TOP.GIF"), std::string::npos) << out;
		if (out == "BAD TARGET D\n") {
			bad++;
		} else if (std::count(out.begin(), out.end(), '\n') == 3 &&
		           out.find("ERROR") == std::string::npos) {
			/* A failure in the host's search of D as a plain
			 * name, which finds nothing for a directory either
			 * way: the whole list. */
			whole++;
		} else {
			/* A failure inside one file's open: its line, and the
			 * others listed as usual. */
			EXPECT_NE(out.find(": ERROR OPENING FILE\n"),
			          std::string::npos)
			    << out;
			EXPECT_NE(out.find(ok), std::string::npos) << out;
			opens++;
		}
		ASSERT_LT(n, 200);
	}
	EXPECT_GT(bad, 5);
	EXPECT_GE(opens, 3);
	EXPECT_EQ(whole, 1);
}

/* The last word of a line: the path of a summary line, or of an error
 * line its first. */
std::string
pathof(const std::string &l)
{
	size_t k = l.find(" : ");
	std::string p = k != std::string::npos ? l.substr(0, k) : l;
	while (!p.empty() && p.back() == ' ')
		p.pop_back();
	return p.substr(p.find_last_of(' ') + 1);
}

std::vector<std::string>
linesof(const std::string &s)
{
	std::vector<std::string> v;
	size_t at = 0, k;
	while ((k = s.find('\n', at)) != std::string::npos) {
		v.push_back(s.substr(at, k - at));
		at = k + 1;
	}
	return v;
}

/* The walk of a tree under -r: whatever allocation fails, nothing stays
 * allocated, and no file goes missing without a line that tells: the
 * files listed keep their lines in the walk's order; a file whose stream
 * could not be made gets its ERROR OPENING FILE line, a subdirectory that
 * could not be opened its BAD TARGET line in its place, and a walk cut
 * short the BAD TARGET line of the target at the end. */
TEST_F(AllocFail, TreeWalk)
{
	Bytes b;
	gifgen::sdesc(b, 8, 8, 0x00);
	for (const char *n :
	     {"D/A.GIF", "D/S/B.GIF", "D/S/U/C.GIF", "D/T/E.GIF"})
		put_file(t.at(n), b);

	flags = TREEFLAG;
	const std::vector<std::string> whole =
	    linesof(captured([] { listtree("D", 0); }));
	ASSERT_EQ(whole.size(), 4u);
	int cut = 0, dirs = 0, opens = 0;
	for (long n = 1;; n++) {
		SCOPED_TRACE(n);
		long before = live;
		failat = n;
		std::vector<std::string> out =
		    linesof(captured([] { listtree("D", 0); }));
		bool failed = failat == 0;
		EXPECT_EQ(live, before);
		if (!failed) {
			EXPECT_EQ(out, whole);
			break;
		}
		std::string baddir;
		size_t i = 0;
		bool ended = false;
		auto below = [&](size_t k) {
			return !baddir.empty() &&
			       pathof(whole[k]).rfind(baddir, 0) == 0;
		};
		for (const std::string &l : out) {
			EXPECT_FALSE(ended) << l;
			if (l == "BAD TARGET D") {
				ended = true;
				cut++;
				continue;
			}
			if (l.rfind("BAD TARGET D/", 0) == 0) {
				EXPECT_EQ(baddir, "");
				baddir = l.substr(11) + "/";
				dirs++;
				continue;
			}
			while (i < whole.size() &&
			       pathof(whole[i]) != pathof(l) && below(i))
				i++;
			ASSERT_LT(i, whole.size()) << l;
			if (l.find(": ERROR OPENING FILE") != std::string::npos)
				opens++;
			else
				EXPECT_EQ(l, whole[i]);
			EXPECT_EQ(pathof(l), pathof(whole[i]));
			i++;
		}
		while (i < whole.size() && below(i))
			i++;
		if (!ended) {
			EXPECT_EQ(i, whole.size());
		}
		ASSERT_LT(n, 300);
	}
	EXPECT_GT(cut, 10);
	EXPECT_GE(dirs, 3);
	EXPECT_GE(opens, 4);
}

} // namespace
