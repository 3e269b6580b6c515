// SPDX-License-Identifier: ISC
/* Tests of the look-ahead in the process, through the host layer. This
 * file is built twice. With AHEAD_NOWAIT_FAILS, on a page cache that holds
 * nothing (the read that does not wait, defined here, always finds its
 * bytes missing), the table of files opened ahead (AheadTable): each case
 * runs in a child process of its own, which starts the look-ahead afresh
 * as a cold run does (startcold), with the handles of its own moment, and
 * it never rests. Without, on the host's page cache, how the look-ahead
 * starts (AheadIdle). */
#include "dos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testutil.h"

namespace fs = std::filesystem;

#if AHEAD_NOWAIT_FAILS
/* The host layer's question to the page cache: none of the bytes is
 * there. A read that waits is the C library's. */
extern "C" ssize_t
preadv2(int fd, const struct iovec *v, int n, off_t off, int flags)
{
	if (flags & RWF_NOWAIT) {
		errno = EAGAIN;
		return -1;
	}
	return preadv(fd, v, n, off);
}
#endif

namespace
{

class AheadFiles : public testing::Test
{
      protected:
	TempDir t;
	struct rlimit saved = {};

	void SetUp() override
	{
		ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
	}
	void TearDown() override
	{
		setrlimit(RLIMIT_NOFILE, &saved);
	}
	/* fn in a child process, whose look-ahead is as at the start of a
	 * run: the child's failures are its own, its status tells them. */
	static void fresh(const std::function<void()> &fn)
	{
		int st;
		fflush(nullptr);
		pid_t pid = fork();
		if (pid == 0) {
			fn();
			fflush(nullptr);
			_exit(testing::Test::HasFailure() ? 1 : 0);
		}
		ASSERT_GT(pid, 0);
		ASSERT_EQ(waitpid(pid, &st, 0), pid);
		EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
		    << "the child's failures are above";
	}
	/* The name of the i-th file, N0.GIF, N1.GIF ... */
	static std::string nth(size_t i)
	{
		char b[32];
		snprintf(b, sizeof b, "N%zu.GIF", i);
		return b;
	}
	/* n files N0.GIF ... holding their own names; their paths. */
	std::vector<std::string> files(int n)
	{
		std::vector<std::string> v;
		for (int i = 0; i < n; i++) {
			std::string name = nth((size_t)i);
			put_file(t.at(name), text(name));
			v.push_back(t.at(name));
		}
		return v;
	}
	/* The file opened at its turn, read whole; "<none>" when it cannot
	 * be opened. */
	static std::string turn(const std::string &path)
	{
		FILE *fp = dos::fopenrd(path.c_str(), dos::RDWALK);
		if (fp == nullptr)
			return "<none>";
		/* Measured first, as the front end does. */
		dos::fseek(fp, 0, SEEK_END);
		dos::fseek(fp, 0, SEEK_SET);
		std::string s = contents(fp);
		fclose(fp);
		return s;
	}
	/* Starts the look-ahead as a cold run does: the 16th reading stream
	 * asks the page cache first, and finds its bytes missing. The handles
	 * open at that moment, which bound the files held ahead. */
	int startcold()
	{
		const std::string warm = t.at("WARM");
		int atstart = -1;
		put_file(warm, text("warm"));
		for (int i = 0; i < 16; i++) {
			FILE *fp = dos::fopenrd(warm.c_str(), dos::RDHEAD);
			if (fp == nullptr)
				break;
			dos::fseek(fp, 0, SEEK_END);
			dos::fseek(fp, 0, SEEK_SET);
			atstart = open_handles();
			EXPECT_EQ(getc(fp), 'w');
			fclose(fp);
		}
		return atstart;
	}
	/* Hints as the front end gives them: as many as are taken. */
	static size_t hint(const std::vector<std::string> &v, size_t from)
	{
		while (from < v.size() &&
		       dos::willread(v[from].c_str(), dos::RDHEAD))
			from++;
		return from;
	}
};

using AheadTable = AheadFiles;
using AheadIdle = AheadFiles;

#if AHEAD_NOWAIT_FAILS

/* A file opened ahead is read as it was when opened: removed or replaced
 * afterwards, it still gives its bytes; what was not kept is opened at its
 * turn, as without the look-ahead. No handle stays once the list ends. */
TEST_F(AheadTable, TurnTakesTheHandleKept)
{
	fresh([&] {
		startcold();
		std::vector<std::string> v = files(4);
		int before = open_handles();
		EXPECT_EQ(hint(v, 0), v.size());
		EXPECT_EQ(open_handles(), before + 4);
		ASSERT_EQ(unlink(v[1].c_str()), 0);
		put_file(t.at("NEW"), text("replaced"));
		ASSERT_EQ(rename(t.at("NEW").c_str(), v[2].c_str()), 0);
		EXPECT_EQ(turn(v[0]), "N0.GIF");
		EXPECT_EQ(turn(v[1]), "N1.GIF");
		EXPECT_EQ(turn(v[2]), "N2.GIF");
		EXPECT_EQ(open_handles(), before + 1);
		/* Opened again, the path is the file as it is now. */
		EXPECT_EQ(turn(v[2]), "replaced");
		dos::aheadend();
		EXPECT_EQ(open_handles(), before);
		EXPECT_EQ(turn(v[3]), "N3.GIF");
		EXPECT_EQ(turn(v[1]), "<none>");
	});
}

/* The paths the listing makes take the handle whatever their form: a run
 * of separators, backslashes, a directory typed in another case. Each
 * turn gives back the handle kept for it, and opens nothing of its own. */
TEST_F(AheadTable, TakenWhateverTheFormOfThePath)
{
	fresh([&] {
		startcold();
		ASSERT_EQ(mkdir(t.at("SUB").c_str(), 0755), 0);
		const std::vector<std::string> names = {"A.GIF", "B.GIF",
		                                        "C.GIF"};
		for (const std::string &n : names)
			put_file(t.at("SUB/" + n), text(n));
		const std::vector<std::string> v = {t.path + "/SUB//A.GIF",
		                                    t.path + "\\SUB\\B.GIF",
		                                    t.path + "/sub/C.GIF"};
		int before = open_handles();
		EXPECT_EQ(hint(v, 0), v.size());
		EXPECT_EQ(open_handles(), before + 3);
		for (size_t i = 0; i < v.size(); i++) {
			EXPECT_EQ(turn(v[i]), names[i]) << v[i];
			EXPECT_EQ(open_handles(), before + 2 - (int)i) << v[i];
		}
		dos::aheadend();
	});
}

/* A FIFO named like a GIF, a directory, a missing file: the hint returns
 * at once and keeps none of them; the turn opens each as it does without
 * the look-ahead, and the files around them still come from the table. A
 * file whose turn passed without its handle gives it back. */
TEST_F(AheadTable, KeepsRegularFilesOnly)
{
	fresh([&] {
		startcold();
		std::vector<std::string> v = files(3);
		ASSERT_EQ(mkfifo(t.at("FIFO.GIF").c_str(), 0644), 0);
		fs::create_directory(t.at("DIR.GIF"));
		std::vector<std::string> list = {v[0],
		                                 t.at("FIFO.GIF"),
		                                 t.at("DIR.GIF"),
		                                 t.at("GONE.GIF"),
		                                 v[1],
		                                 v[2]};
		int before = open_handles();
		EXPECT_EQ(hint(list, 0), list.size());
		EXPECT_EQ(open_handles(), before + 3);
		EXPECT_EQ(turn(list[0]), "N0.GIF");
		for (size_t i = 1; i <= 3; i++) {
			SCOPED_TRACE(list[i]);
			FILE *fp = dos::fopenrd(list[i].c_str(), dos::RDWALK);
			EXPECT_EQ(fp != nullptr, i != 3);
			if (fp != nullptr) {
				EXPECT_EQ(getc(fp), EOF);
				fclose(fp);
			}
		}
		EXPECT_EQ(open_handles(), before + 2);
		/* N1.GIF skipped: its turn passed, N2.GIF takes its own. */
		EXPECT_EQ(turn(list[5]), "N2.GIF");
		EXPECT_EQ(open_handles(), before);
	});
}

/* No more files ahead than the handles the process may still open allow,
 * less a margin that the files' own opens and the rest of the run keep. */
TEST_F(AheadTable, BoundedByTheHandlesLeft)
{
	std::vector<std::string> v = files(60);
	for (rlim_t limit :
	     {(rlim_t)1024, (rlim_t)48, (rlim_t)32, (rlim_t)20}) {
		SCOPED_TRACE(limit);
		fresh([&] {
			struct rlimit rl = {limit, saved.rlim_max};
			ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
			int atstart = startcold();
			int before = open_handles();
			size_t held = hint(v, 0);
			EXPECT_EQ(open_handles(), before + (int)held);
			EXPECT_EQ(
			    (long)held,
			    std::clamp((long)limit - atstart - 16, 0L, 32L));
			for (size_t i = 0; i < v.size(); i++)
				EXPECT_EQ(turn(v[i]), nth(i));
			dos::aheadend();
			EXPECT_EQ(open_handles(), before);
		});
	}
}

/* When the handles run out under the look-ahead, the open that failed is
 * not kept, a margin is given back at once and the look-ahead stays that
 * small: every file still opens at its turn. */
TEST_F(AheadTable, HandlesRunningOut)
{
	fresh([&] {
		std::vector<std::string> v = files(40);
		std::vector<int> filler;
		int fd;
		struct rlimit rl = {128, saved.rlim_max};
		ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
		/* Leave 20 handles, then ask for 32 files ahead. */
		while ((fd = open("/dev/null", O_RDONLY)) >= 0)
			filler.push_back(fd);
		ASSERT_EQ(errno, EMFILE);
		ASSERT_GT(filler.size(), 20u);
		for (int i = 0; i < 20; i++) {
			close(filler.back());
			filler.pop_back();
		}
		startcold();
		int before = open_handles();
		size_t next = hint(v, 1);
		int held = open_handles() - before;
		EXPECT_LE(held, 4);
		for (size_t i = 0; i < v.size(); i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(turn(v[i]), nth(i));
			next = hint(v, std::max(next, i + 2));
			EXPECT_LE(open_handles() - before, 4);
		}
		dos::aheadend();
		EXPECT_EQ(open_handles(), before);
		for (int h : filler)
			close(h);
	});
}

/* A hint asks for a file's first page whatever its use and size: files
 * to be walked are held ahead up to the handles' bound as files whose
 * header alone is read, the bytes past their first page waiting for their
 * walk. Files of 40 MiB whose last page alone is written: the kernel
 * fills the hole before it with zeros. */
TEST_F(AheadTable, WalkedFilesHeldAsHeaders)
{
	std::vector<std::string> v;
	for (int i = 0; i < 10; i++) {
		v.push_back(t.at(nth((size_t)i)));
		put_file(v.back());
		int fd = open(v.back().c_str(), O_WRONLY);
		std::string page(4096, 'x');
		ASSERT_EQ(
		    pwrite(fd, page.data(), page.size(), (40 << 20) - 4096),
		    4096);
		close(fd);
	}
	for (dos::rduse use : {dos::RDWALK, dos::RDHEAD})
		fresh([&] {
			startcold();
			int before = open_handles();
			size_t held = 0;
			while (held < v.size() &&
			       dos::willread(v[held].c_str(), use))
				held++;
			EXPECT_EQ(held, v.size());
			EXPECT_EQ(open_handles(), before + (int)v.size());
			for (size_t i = 0; i < v.size(); i++) {
				SCOPED_TRACE(i);
				FILE *fp = dos::fopenrd(v[i].c_str(), use);
				ASSERT_NE(fp, nullptr);
				ASSERT_EQ(dos::fseek(fp, 0, SEEK_END), 0);
				EXPECT_EQ(dos::ftell(fp), 40 << 20);
				fclose(fp);
			}
			EXPECT_EQ(open_handles(), before);
			dos::aheadend();
		});
}

#else

/* With the host's own page cache: idle while every file is cached, and at
 * work from the first header read that finds its page missing. The probe
 * is a read like the others: the bytes come all the same. */
TEST_F(AheadIdle, StartsWhenAPageIsMissing)
{
	std::vector<std::string> v = files(80);
	for (size_t i = 0; i < 40; i++) {
		EXPECT_EQ(turn(v[i]), nth(i));
		EXPECT_EQ(dos::willread(v[i + 1].c_str(), dos::RDHEAD), 0);
	}
	for (size_t i = 40; i < v.size(); i++)
		if (!evict(v[i]))
			GTEST_SKIP() << "the page cache cannot be dropped here";
	size_t i = 40;
	while (i < 60 && dos::willread(v[i + 1].c_str(), dos::RDHEAD) == 0) {
		EXPECT_EQ(turn(v[i]), nth(i));
		i++;
	}
	/* One header read in 16 asks the cache. */
	EXPECT_LT(i, 57u);
	size_t next = hint(v, i + 2);
	EXPECT_GT(next, i + 2);
	for (; i < v.size(); i++) {
		EXPECT_EQ(turn(v[i]), nth(i));
		next = hint(v, std::max(next, i + 2));
	}
}

#endif

} // namespace
