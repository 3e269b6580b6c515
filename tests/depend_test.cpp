// SPDX-License-Identifier: ISC
/* Tests of target expansion in real directories, and of the device and
 * disk queries over real handles. */
#include "depend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testutil.h"

namespace fs = std::filesystem;

namespace
{

using List = std::vector<std::string>;

/* The expansion of a target, sorted, or {"<null>"} for a null result. The
 * list is freed as its owner must: every path, then the array. */
List
expand(const std::string &target)
{
	List v = takelist(scand(target.c_str()));

	std::sort(v.begin(), v.end());
	return v;
}

/* A temporary directory that is also the working directory. */
class Scand : public testing::Test
{
      protected:
	WorkDir t;

	void touch(const std::string &name)
	{
		put_file(t.at(name));
	}
};

struct MatchCase {
	const char *pattern, *name;
	bool match;
};

/* The matcher's rules, each shown through a directory holding the name. */
const MatchCase kMatchCases[] = {
    {"*.*", "PIC.GIF", true},
    {"*.*", "README", false},
    {"*", "README", true},
    {"*.gif", "PIC.GIF", true},
    {"P*.GIF", "P.GIF", true},
    {"*.GIF", "PIC.GIFX", false},
    {"A?.GIF", "AB.GIF", false},
    {"A?.GIF", "A?.GIF", true},
    {"*A.GIF", "BANANA.GIF", false},
    {"A*B", "AXBXB", false},
    {"A*B", "AXB", true},
    {"*S.GIF", "BOSS.GIF", true},
    {"*SS.GIF", "BOSS.GIF", true},
    {"*SS.GIF", "BOS.GIF", false},
    {"**X", "AX", false},
    {"X**", "XABC", true},
    {"pic.*", "PIC.GIF", true},
    {"*x", "ABC", false},
    /* Case: only a-z and A-Z fold, and the star stops at the first
     * character equal to the one behind it in either case. */
    {"*z.gif", "YZ.GIF", true},
    {"Y*", "yz.gif", true},
    {"*z", "AZ", true},
    {"*Z", "az", true},
    {"A*", "a.gif", true},
    {"*zz.gif", "AZZ.GIF", true},
    {"*z.gif", "AZZ.GIF", true},
    {"*yz.GIF", "AYZ.GIF", true},
    {"`*", "@.GIF", false},
    {"@*", "`.GIF", false},
    {"*{.GIF", "[.GIF", false},
    {"*[.GIF", "{.GIF", false},
    {"*`Y", "X@Y", false},
    {"*@Y", "X`Y", false},
    {"y`*", "Y@Z", false},
    {"*{z", "Z[Z", false},
    {"[z{*", "[Z{", true},
    {"*y`", "@Y`", true},
    {"*sS.gif", "BOSS.GIF", true},
    {"*Ss.GIF", "BOSS.GIF", true},
    {"*sS.gif", "BOS.GIF", false},
};

TEST_F(Scand, WildcardsMatchedByOwnRules)
{
	int row = 0;
	for (const MatchCase &c : kMatchCases) {
		SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
		std::string dir = "row";
		dir += std::to_string(row++);
		touch(dir + "/" + c.name);
		List want;
		if (c.match)
			want.push_back(dir + "\\" + c.name);
		EXPECT_EQ(expand(dir + "\\" + c.pattern), want);
	}
}

TEST_F(Scand, CurrentDirectory)
{
	touch("PIC.GIF");
	touch("README");
	touch(".HIDDEN.GIF");
	touch("SUB/IN.GIF");
	EXPECT_EQ(expand("."), List{"./PIC.GIF"});
	EXPECT_EQ(expand("*"), (List{"PIC.GIF", "README"}));
	EXPECT_EQ(expand("C:"), List{"C:PIC.GIF"});
	EXPECT_EQ(expand("c:"), List{"c:PIC.GIF"});
	EXPECT_EQ(expand("D:"), List{"<null>"});
	EXPECT_EQ(expand("SUB"), List{"SUB/IN.GIF"});
	EXPECT_EQ(expand("c:sub"), List{"c:sub/IN.GIF"});
	fs::current_path("SUB");
	EXPECT_EQ(expand(".."), List{"../PIC.GIF"});
	EXPECT_EQ(expand("..\\SUB"), List{"..\\SUB/IN.GIF"});
}

TEST_F(Scand, Prefixes)
{
	touch("PICS/PIC.GIF");
	touch("PICS/B.GIF");
	touch("PICS/NOEXT");
	std::string abs = t.path + "/PICS";
	/* The separators the expansion adds are the host's own; those of
	 * the target stay as typed. */
	EXPECT_EQ(expand("PICS"), (List{"PICS/B.GIF", "PICS/PIC.GIF"}));
	EXPECT_EQ(expand("PICS\\*.GIF"),
	          (List{"PICS\\B.GIF", "PICS\\PIC.GIF"}));
	EXPECT_EQ(expand("pics\\*.gif"),
	          (List{"pics\\B.GIF", "pics\\PIC.GIF"}));
	EXPECT_EQ(expand("pics/*.gif"), (List{"pics/B.GIF", "pics/PIC.GIF"}));
	/* A trailing separator is joined as typed. */
	EXPECT_EQ(expand("PICS/"), (List{"PICS//B.GIF", "PICS//PIC.GIF"}));
	EXPECT_EQ(expand("PICS\\"), (List{"PICS\\/B.GIF", "PICS\\/PIC.GIF"}));
	EXPECT_EQ(expand(abs), (List{abs + "/B.GIF", abs + "/PIC.GIF"}));
	EXPECT_EQ(expand("C:" + abs),
	          (List{"C:" + abs + "/B.GIF", "C:" + abs + "/PIC.GIF"}));
	EXPECT_EQ(expand("pics\\pic.gif"), List{"pics\\PIC.GIF"});
	EXPECT_EQ(expand("Pics\\Noext"), List{"Pics\\NOEXT"});
	/* A directory matched by a wildcard is no file of the list. */
	EXPECT_EQ(expand("p*"), List{"<null>"});
}

TEST_F(Scand, NullAndEmpty)
{
	touch("PICS/PIC.GIF");
	fs::create_directories(t.at("EMPTY"));
	fs::create_directories(t.at("DIRS/ONLY/SUB"));
	touch("DIRS/ONLY/SUB/X.GIF");
	EXPECT_EQ(expand("nothing.gif"), List{"<null>"});
	EXPECT_EQ(expand("PICS\\nothing.gif"), List{"<null>"});
	EXPECT_EQ(expand("EMPTY"), List{"<null>"});
	EXPECT_EQ(expand("DIRS"), List{"<null>"});
	EXPECT_EQ(expand("EMPTY\\*.*"), List{"<null>"});
	EXPECT_EQ(expand("PICS\\*.JPG"), List{});
	EXPECT_EQ(expand("PICS\\PIC?.GIF"), List{});
	EXPECT_EQ(expand("EMPTY\\PIC?.GIF"), List{"<null>"});
	EXPECT_EQ(expand("P*\\PIC.GIF"), List{"<null>"});
	fs::current_path("EMPTY");
	EXPECT_EQ(expand("."), List{"<null>"});
}

TEST_F(Scand, OnlyOrdinaryFiles)
{
	touch("D/REAL.GIF");
	touch("D/.DOT.GIF");
	fs::create_directories(t.at("D/SUB.GIF"));
	fs::create_symlink("REAL.GIF", t.at("D/LINK.GIF"));
	fs::create_symlink("gone", t.at("D/DANGLE.GIF"));
	ASSERT_EQ(mkfifo(t.at("D/FIFO.GIF").c_str(), 0644), 0);
	EXPECT_EQ(expand("D"), (List{"D/LINK.GIF", "D/REAL.GIF"}));
	EXPECT_EQ(expand("D\\*"), (List{"D\\LINK.GIF", "D\\REAL.GIF"}));
	EXPECT_EQ(expand("D\\.DOT.GIF"), List{"<null>"});
	EXPECT_EQ(expand("D\\FIFO.GIF"), List{"<null>"});
	EXPECT_EQ(expand("D\\SUB.GIF"), List{"<null>"});
}

TEST_F(Scand, DirectoryOrderKept)
{
	const char *names[] = {"C.GIF", "A.GIF", "B.GIF", "E.GIF", "D.GIF"};
	for (const char *n : names)
		touch(std::string("O/") + n);
	char **list = scand("O");
	ASSERT_NE(list, nullptr);
	List got, host;
	for (size_t k = 0; list[k] != nullptr; k++)
		got.push_back(list[k]);
	freelist(list);
	for (const auto &e : fs::directory_iterator(t.at("O")))
		host.push_back("O/" + e.path().filename().string());
	EXPECT_EQ(got, host);
}

TEST_F(Scand, MoreThanSixteenBitsOfNames)
{
	fs::create_directories(t.at("MANY"));
	const int n = 33000;
	for (int i = 0; i < n; i++) {
		int fd =
		    open(t.at("MANY/F" + std::to_string(i) + ".GIF").c_str(),
		         O_WRONLY | O_CREAT, 0644);
		ASSERT_GE(fd, 0);
		close(fd);
	}
	char **list = scand("MANY");
	ASSERT_NE(list, nullptr);
	size_t k = 0;
	while (list[k] != nullptr)
		k++;
	freelist(list);
	EXPECT_EQ(k, (size_t)n);
}

/* A new path list of the names, as scand makes one. */
char **
newlist(const List &names)
{
	char **l = (char **)malloc((names.size() + 1) * sizeof *l);
	for (size_t k = 0; k < names.size(); k++)
		l[k] = strdup(names[k].c_str());
	l[names.size()] = nullptr;
	return l;
}

/* "<name>". */
std::string
bracketed(const std::string &name)
{
	std::string v = "<";
	v += name;
	v += '>';
	return v;
}

/* What a queue hands out, step by step, until its end: each file, and
 * "<name>" for a step without a list; *last, its last queuenext's
 * result. */
List
drain(queue *q, int *last)
{
	List v;
	qstep *s;
	const char *path;

	while ((*last = queuenext(q, &s)) == QUEUE_STEP) {
		if (s->list == nullptr)
			v.push_back(bracketed(s->name));
		while ((path = queuefile(q)) != nullptr)
			v.push_back(path);
		queuedrop(q);
	}
	return v;
}

/* Steps put by the caller come out in turn, each with its files in
 * order, across the ring's end, as many as it holds and no more. */
TEST(Queue, StepsInTurn)
{
	for (size_t before : {0, 5}) {
		SCOPED_TRACE(before);
		queue q;
		qstep *first, more = {};
		List want;
		int last;

		queueopen(&q, dos::RDHEAD, nullptr);
		/* Steps listed before: the ring begins past its start. */
		for (size_t k = 0; k < before; k++) {
			qstep s = {newlist({"X"}), nullptr, nullptr, 0};
			ASSERT_EQ(queueput(&q, &s), 0);
			ASSERT_EQ(queuenext(&q, &first), QUEUE_STEP);
			EXPECT_STREQ(queuefile(&q), "X");
			EXPECT_EQ(queuefile(&q), nullptr);
			queuedrop(&q);
		}
		for (size_t k = 0; k < QUEUESTEPS; k++) {
			std::string n = std::to_string(k);
			qstep s = {};
			if (k % 3 == 1) {
				s.name = strdup(n.c_str());
				want.push_back(bracketed(n));
			} else if (k % 3 == 2) {
				s.list = newlist({});
			} else {
				s.list = newlist({n + ".A", n + ".B"});
				want.push_back(n + ".A");
				want.push_back(n + ".B");
			}
			ASSERT_EQ(queueput(&q, &s), 0);
		}
		EXPECT_EQ(queueput(&q, &more), QUEUE_FULL);
		EXPECT_EQ(drain(&q, &last), want);
		EXPECT_EQ(last, QUEUE_END);
		EXPECT_EQ(q.n, 0u);
	}
}

/* A walk's queue: its directories read as they are listed, each one's
 * files in turn, top first. */
TEST_F(Scand, QueueOfAWalk)
{
	/* A path of the walk: its parts joined with the host's separator. */
	auto path = [](const List &parts) {
		std::string p;
		for (const std::string &n : parts) {
			if (!p.empty())
				p += dos::SEPARATOR;
			p += n;
		}
		return p;
	};
	touch("D/A.GIF");
	touch("D/S/B.GIF");
	touch("D/S/U/C.GIF");
	tree w;
	queue q;
	int last;

	ASSERT_EQ(treeopen("D", &w), 0);
	queueopen(&q, dos::RDWALK, &w);
	EXPECT_EQ(drain(&q, &last),
	          (List{path({"D", "A.GIF"}), path({"D", "S", "B.GIF"}),
	                path({"D", "S", "U", "C.GIF"})}));
	EXPECT_EQ(last, QUEUE_END);
	EXPECT_EQ(w.files, 3u);
	treeclose(&w);
}

TEST(DeviceQueries, Handles)
{
	Handles h;
	ASSERT_TRUE(h.ok());
	struct {
		const char *what;
		int fd;
		int16_t display, keybd;
	} cases[] = {
	    {"terminal", h.slave, 2, 1},      {"regular file", h.file, 0, 0},
	    {"pipe read end", h.rd, 0, 0},    {"pipe write end", h.wr, 0, 0},
	    {"discard device", h.null, 0, 0}, {"not open", 999, 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(isdisplay((int16_t)c.fd), c.display);
		EXPECT_EQ(iskeybd((int16_t)c.fd), c.keybd);
	}
	/* The console's bits belong to the device, whatever the direction. */
	int ro = open(ttyname(h.slave), O_RDONLY | O_NOCTTY);
	ASSERT_GE(ro, 0);
	EXPECT_EQ(isdisplay((int16_t)ro), 2);
	EXPECT_EQ(iskeybd((int16_t)ro), 1);
	close(ro);
	EXPECT_EQ(isdisplay((int16_t)h.closefile()), 0);
	EXPECT_EQ(iskeybd(-1), 0);
}

/* Every path without a drive, and C:, asks for the working file system.
 * Another process may write meanwhile: the answers are taken again until
 * they all agree. The product itself has a table of its own
 * over answers that a test gives. */
TEST(DeviceQueries, DfreeOnTheWorkingFileSystem)
{
	const char *const paths[] = {"x", "pics\\a.gif", "c:", "C:\\", ""};
	std::vector<int32_t> got;
	int32_t d = -1;

	for (int i = 0; i < 100; i++) {
		d = dfree("");
		got.clear();
		for (const char *path : paths)
			got.push_back(dfree(path));
		if (std::count(got.begin(), got.end(), d) == (long)got.size())
			break;
	}
	EXPECT_GE(d, 0);
	for (size_t i = 0; i < got.size(); i++) {
		SCOPED_TRACE(paths[i]);
		EXPECT_EQ(got[i], d);
	}
	for (const char *path : {"a:", "B:\\", "d:x", "z:"}) {
		SCOPED_TRACE(path);
		EXPECT_EQ(dfree(path), -1);
	}
}

} // namespace
