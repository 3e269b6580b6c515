// SPDX-License-Identifier: ISC
/* Tests of the host layer on its own: paths, streams, the discard device,
 * handles and the device and disk queries. The directory search has its
 * own tests (dossearch_test.cpp). */
#include "dos.h"
#include "host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testutil.h"

namespace fs = std::filesystem;

namespace
{

struct SplitCase {
	std::string path, drive, dir, name, ext;
	int bits;
};

const std::string kLong(300, 'n');

const SplitCase kSplitCases[] = {
    {"C:\\DIR\\NAME.EXT", "C:", "\\DIR\\", "NAME", ".EXT",
     dos::DRIVE | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"c:x", "c:", "", "x", "", dos::DRIVE | dos::FILENAME},
    {"pics/sub\\a.b.gif", "", "pics/sub\\", "a.b", ".gif",
     dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"a.d/name", "", "a.d/", "name", "", dos::DIRECTORY | dos::FILENAME},
    {".", "", ".", "", "", dos::DIRECTORY},
    {"..", "", "..", "", "", dos::DIRECTORY},
    {"sub\\..", "", "sub\\..", "", "", dos::DIRECTORY},
    {"*.*", "", "", "*", ".*", dos::WILDCARDS | dos::FILENAME | dos::EXTENSION},
    {"x\\PIC?.GIF", "", "x\\", "PIC?", ".GIF",
     dos::WILDCARDS | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"d*r\\name", "", "d*r\\", "name", "", dos::DIRECTORY | dos::FILENAME},
    {".hidden", "", "", "", ".hidden", dos::EXTENSION},
    {"NAME.", "", "", "NAME", ".", dos::FILENAME | dos::EXTENSION},
    {"", "", "", "", "", 0},
    {"1:x", "", "", "1:x", "", dos::FILENAME},
    {" lead.gif", "", "", "lead", ".gif", dos::FILENAME | dos::EXTENSION},
    {"  C:\\ x.gif", "C:", "\\", " x", ".gif",
     dos::DRIVE | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"   ", "", "", "", "", 0},
    {" \t.gif", "", "", "\t", ".gif", dos::FILENAME | dos::EXTENSION},
    {"averyverylongname.jpeg", "", "", "averyverylongname", ".jpeg",
     dos::FILENAME | dos::EXTENSION},
    {"deep\\" + kLong + "\\" + kLong + ".gif", "", "deep\\" + kLong + "\\",
     kLong, ".gif", dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    /* at the root and at the edges of the drive letters */
    {"\\", "", "\\", "", "", dos::DIRECTORY},
    {"/", "", "/", "", "", dos::DIRECTORY},
    {"C:\\", "C:", "\\", "", "", dos::DRIVE | dos::DIRECTORY},
    {"c:/", "c:", "/", "", "", dos::DRIVE | dos::DIRECTORY},
    {"\\*.*", "", "\\", "*", ".*",
     dos::WILDCARDS | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"\\\\*.*", "", "\\\\", "*", ".*",
     dos::WILDCARDS | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"C:\\\\*.*", "C:", "\\\\", "*", ".*",
     dos::WILDCARDS | dos::DRIVE | dos::DIRECTORY | dos::FILENAME |
         dos::EXTENSION},
    {"/\\*.*", "", "/\\", "*", ".*",
     dos::WILDCARDS | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"\\.", "", "\\.", "", "", dos::DIRECTORY},
    {"C:..", "C:", "..", "", "", dos::DRIVE | dos::DIRECTORY},
    {"\\PIC.GIF", "", "\\", "PIC", ".GIF",
     dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"Z:\\Y.Z", "Z:", "\\", "Y", ".Z",
     dos::DRIVE | dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
    {"z:y", "z:", "", "y", "", dos::DRIVE | dos::FILENAME},
    {"y:", "y:", "", "", "", dos::DRIVE},
    {"[:x", "", "", "[:x", "", dos::FILENAME},
    {"{:x", "", "", "{:x", "", dos::FILENAME},
    {"@:x", "", "", "@:x", "", dos::FILENAME},
    {"`:x", "", "", "`:x", "", dos::FILENAME},
    {"z:?", "z:", "", "?", "", dos::DRIVE | dos::FILENAME | dos::WILDCARDS},
    {"\\*\\x", "", "\\*\\", "x", "", dos::DIRECTORY | dos::FILENAME},
};

TEST(Fnsplit, Cases)
{
	for (const SplitCase &c : kSplitCases) {
		SCOPED_TRACE(c.path.substr(0, 40));
		size_t n = c.path.size() + 1;
		std::vector<char> d(n), di(n), na(n), ex(n);
		EXPECT_EQ(dos::fnsplit(c.path.c_str(), d.data(), di.data(),
		                       na.data(), ex.data()),
		          c.bits);
		EXPECT_EQ(std::string(d.data()), c.drive);
		EXPECT_EQ(std::string(di.data()), c.dir);
		EXPECT_EQ(std::string(na.data()), c.name);
		EXPECT_EQ(std::string(ex.data()), c.ext);
	}
}

/* The fold of every case-blind comparison: a-z alone become upper case;
 * the bytes beside them and every byte above 0x7F, which a locale could
 * fold, stay as they are. */
TEST(Dos, UpperFoldsAsciiLettersAlone)
{
	const std::pair<char, char> cases[] = {
	    {'a', 'A'},       {'m', 'M'},       {'z', 'Z'},
	    {'A', 'A'},       {'Z', 'Z'},       {'`', '`'},
	    {'{', '{'},       {'@', '@'},       {'[', '['},
	    {'1', '1'},       {'\0', '\0'},     {'\xE9', '\xE9'},
	    {'\xC9', '\xC9'}, {'\xFF', '\xFF'}, {'\x80', '\x80'},
	};
	for (const auto &c : cases)
		EXPECT_EQ(dos::upper(c.first), c.second) << (int)c.first;
}

/* Read, "nul" is the file of that name, as a name the listing took from a
 * directory must be; written, it is the discard device, and nothing of
 * that name is made. */
TEST(Dos, NulIsTheDiscardDeviceOnlyForWriting)
{
	WorkDir t;
	for (const char *name : {"nul", "NUL", "Nul"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(dos::fopenrd(name, dos::RDWALK), nullptr);
	}
	put_file(t.at("NUL"), text("GIF"));
	for (const char *name : {"nul", "NUL", "Nul"}) {
		SCOPED_TRACE(name);
		FILE *fp = dos::fopenrd(name, dos::RDWALK);
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(contents(fp), "GIF");
		fclose(fp);
		FILE *scratch = tmpfile();
		ASSERT_NE(scratch, nullptr);
		fp = dos::freopen(name, "w", scratch);
		ASSERT_NE(fp, nullptr);
		EXPECT_GT(fprintf(fp, "gone\n"), 0);
		EXPECT_EQ(fflush(fp), 0);
		fclose(fp);
	}
	EXPECT_EQ(fs::file_size(t.at("NUL")), 3u);
	EXPECT_FALSE(fs::exists(t.at("nul")));
}

TEST(Dos, FreopenOnNul)
{
	FILE *fp = tmpfile();
	ASSERT_NE(fp, nullptr);
	ASSERT_EQ(dos::freopen("NUL", "w", fp), fp);
	EXPECT_GT(fprintf(fp, "discarded\n"), 0);
	EXPECT_EQ(fflush(fp), 0);
	EXPECT_FALSE(ferror(fp));
	fclose(fp);

	/* What was buffered goes where the stream wrote before, and the
	 * stream's handle is the device afterwards. */
	TempDir t;
	int before = open_handles();
	fp = fopen(t.at("out").c_str(), "w");
	ASSERT_NE(fp, nullptr);
	fprintf(fp, "before");
	ASSERT_EQ(dos::freopen("nul", "w", fp), fp);
	fprintf(fp, "after");
	struct stat st;
	ASSERT_EQ(fstat(fileno(fp), &st), 0);
	EXPECT_TRUE(S_ISCHR(st.st_mode));
	fclose(fp);
	EXPECT_EQ(open_handles(), before);
	FILE *in = fopen(t.at("out").c_str(), "r");
	ASSERT_NE(in, nullptr);
	EXPECT_EQ(contents(in), "before");
	fclose(in);
}

/* The discard device is only opened: "nul", written, is the device
 * itself, with the access the mode asks for, and its handle blocks as
 * usual. Where anything else stands at the device's path,
 * NulWhereTheHostHasNone. */
TEST(Dos, DiscardDeviceIsOnlyOpened)
{
	const struct {
		const char *mode;
		int access;
	} cases[] = {
	    {"w", O_WRONLY}, {"wb", O_WRONLY}, {"a", O_WRONLY},
	    {"r+", O_RDWR},  {"w+", O_RDWR},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.mode);
		FILE *scratch = tmpfile();
		ASSERT_NE(scratch, nullptr);
		FILE *fp = dos::freopen("nul", c.mode, scratch);
		ASSERT_NE(fp, nullptr);
		int fl = fcntl(fileno(fp), F_GETFL);
		EXPECT_EQ(fl & O_NONBLOCK, 0);
		EXPECT_EQ(fl & O_ACCMODE, c.access);
		fclose(fp);
	}
}

/* Writes the text to the file at path: whether it was written whole. */
bool
writeto(const char *path, const std::string &text)
{
	int fd = open(path, O_WRONLY);
	bool ok = fd >= 0 &&
	          write(fd, text.data(), text.size()) == (ssize_t)text.size();
	if (fd >= 0)
		close(fd);
	return ok;
}

/* fn run in a child with a user and mount namespace of its own: the
 * child's exit status, fn's result, or 99 when no such namespace can be
 * made here. */
int
innamespace(const std::function<int()> &fn)
{
	std::string uid = "0 " + std::to_string(getuid()) + " 1";
	std::string gid = "0 " + std::to_string(getgid()) + " 1";
	int st;
	pid_t pid = fork();

	if (pid == 0) {
		if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
		    !writeto("/proc/self/setgroups", "deny") ||
		    !writeto("/proc/self/uid_map", uid) ||
		    !writeto("/proc/self/gid_map", gid) ||
		    mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) !=
		        0)
			_exit(99);
		_exit(fn());
	}
	if (pid < 0 || waitpid(pid, &st, 0) != pid)
		return 99;
	return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

/* fn run as innamespace runs it, with an empty /dev. */
int
withemptydev(const std::function<int()> &fn)
{
	return innamespace([&]() {
		if (mount("none", "/dev", "tmpfs", 0, nullptr) != 0)
			return 99;
		return fn();
	});
}

/* The names in /dev, sorted. */
std::vector<std::string>
devnames()
{
	std::vector<std::string> names;
	for (const auto &e : fs::directory_iterator("/dev"))
		names.push_back(e.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

/* Whether the file at path holds the text. */
bool
holds(const char *path, const std::string &text)
{
	FILE *in = fopen(path, "r");
	bool ok = in != nullptr && contents(in) == text;
	if (in != nullptr)
		fclose(in);
	return ok;
}

/* In an empty /dev, makes /dev/null a thing of the given kind, then tries
 * "nul" in the mode: 0 when it could neither be opened nor reopened and
 * /dev was left as it was made, else the number of the check that
 * failed. out is a file outside /dev for the stream that is reopened. */
int
nulfails(int kind, const char *mode, const std::string &out)
{
	const std::vector<std::string> made[] = {
	    {}, {"null"}, {"null"}, {"null"}, {"null"}, {"file", "null"}};
	FILE *fp;
	int before;

	if ((kind == 1 && (close(creat("/dev/null", 0644)) != 0 ||
	                   !writeto("/dev/null", "keep"))) ||
	    (kind == 2 && mkfifo("/dev/null", 0644) != 0) ||
	    (kind == 3 && mkdir("/dev/null", 0755) != 0) ||
	    (kind == 4 && symlink("gone", "/dev/null") != 0) ||
	    (kind == 5 && (close(creat("/dev/file", 0644)) != 0 ||
	                   !writeto("/dev/file", "keep") ||
	                   symlink("file", "/dev/null") != 0)))
		return 1;
	before = open_handles();
	if ((fp = fopen(out.c_str(), "w")) == nullptr || fprintf(fp, "x") != 1)
		return 4;
	if (dos::freopen("NUL", mode, fp) != nullptr)
		return 5;
	if (open_handles() != before + 1)
		return 6;
	if (fprintf(fp, "y") != 1 || fclose(fp) != 0 ||
	    !holds(out.c_str(), "xy"))
		return 7;
	if (devnames() != made[kind])
		return 8;
	if ((kind == 1 && !holds("/dev/null", "keep")) ||
	    (kind == 5 && !holds("/dev/file", "keep")))
		return 9;
	return 0;
}

/* Where /dev/null is missing or is no character device, "nul" cannot be
 * opened or reopened in any mode, nothing there is made or changed and no
 * handle is left open, and the stream that failed to be reopened still
 * writes where it did. */
TEST(Dos, NulWhereTheHostHasNone)
{
	TempDir t;
	const std::string out = t.at("out");
	const char *kinds[] = {"missing",   "file",          "fifo",
	                       "directory", "dangling link", "link to a file"};
	for (int k = 0; k < 6; k++) {
		for (const char *mode : {"w", "wb", "a", "r+", "rb", "w+"}) {
			SCOPED_TRACE(std::string(kinds[k]) + ", " + mode);
			int r = withemptydev(
			    [&]() { return nulfails(k, mode, out); });
			if (r == 99)
				GTEST_SKIP()
				    << "no mount namespace can be made here";
			EXPECT_EQ(r, 0) << "check " << r;
		}
	}
}

/* What was written on a pipe's read end. */
std::string
readall(int fd)
{
	std::string s;
	char buf[256];
	ssize_t n;
	while ((n = read(fd, buf, sizeof buf)) > 0)
		s.append(buf, (size_t)n);
	return s;
}

TEST(Dos, FdopenAppendOnAnyWritableHandle)
{
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	int h = dos::dup(fds[1]);
	ASSERT_GE(h, 0);
	close(fds[1]);
	FILE *fp = dos::fdopen(h, "a+"); /* a write-only pipe end */
	ASSERT_NE(fp, nullptr);
	fprintf(fp, "PIC.GIF\n");
	fclose(fp);
	EXPECT_EQ(readall(fds[0]), "PIC.GIF\n");
	close(fds[0]);

	TempDir t;
	int fd = open(t.at("list").c_str(), O_RDWR | O_CREAT, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(write(fd, "ab", 2), 2);
	fp = dos::fdopen(fd, "a+");
	ASSERT_NE(fp, nullptr);
	fprintf(fp, "cd");
	fclose(fp);
	FILE *in = fopen(t.at("list").c_str(), "r");
	ASSERT_NE(in, nullptr);
	EXPECT_EQ(contents(in), "abcd");
	fclose(in);

	fd = open(t.at("list").c_str(), O_RDONLY);
	ASSERT_GE(fd, 0);
	EXPECT_EQ(dos::fdopen(fd, "a+"), nullptr);
	close(fd);
	EXPECT_EQ(dos::fdopen(-1, "a+"), nullptr);
	EXPECT_EQ(dos::dup(-1), -1);
}

TEST(Dos, IoctlDeviceWord)
{
	Handles h;
	ASSERT_TRUE(h.ok());

	EXPECT_EQ(dos::ioctl(h.slave, 0), 0x83);
	EXPECT_EQ(dos::ioctl(h.null, 0), 0x80);
	EXPECT_EQ(dos::ioctl(h.file, 0), 0x02);
	EXPECT_EQ(dos::ioctl(h.rd, 0), 0x02);
	EXPECT_EQ(dos::ioctl(h.wr, 0), 0x02);
	EXPECT_EQ(dos::ioctl(h.file, 1), -1);
	EXPECT_EQ(dos::ioctl(h.closefile(), 0), -1);
}

/* The 16-bit expression of free space: 512-byte sectors, the smallest
 * cluster of a power of two sectors (at most 32768) that holds the free
 * space in 65535 clusters, and both counts capped at 65535. */
/* The terminal's width is its window's columns, asked each time, so a
 * window resized between two asks is seen; a handle that is no terminal,
 * or a terminal that does not tell (no columns set), gives 0. */
TEST(Dos, TermwidthIsTheWindowsColumns)
{
	Handles h;
	ASSERT_TRUE(h.ok());
	struct winsize ws = {24, 57, 0, 0};
	ASSERT_EQ(ioctl(h.slave, TIOCSWINSZ, &ws), 0);
	EXPECT_EQ(dos::termwidth(h.slave), 57);
	ws.ws_col = 132;
	ASSERT_EQ(ioctl(h.slave, TIOCSWINSZ, &ws), 0);
	EXPECT_EQ(dos::termwidth(h.slave), 132);
	ws.ws_col = 0;
	ASSERT_EQ(ioctl(h.slave, TIOCSWINSZ, &ws), 0);
	EXPECT_EQ(dos::termwidth(h.slave), 0);
	for (int fd : {h.null, h.file, h.rd, h.wr})
		EXPECT_EQ(dos::termwidth(fd), 0) << fd;
	EXPECT_EQ(dos::termwidth(h.closefile()), 0);
}

/* The clock is the host's monotonic one in milliseconds: read between two
 * reads of CLOCK_MONOTONIC, it falls between them, and it never goes
 * back. */
TEST(Dos, ClockmsIsTheMonotonicClock)
{
	auto ms = [] {
		struct timespec ts;
		clock_gettime(CLOCK_MONOTONIC, &ts);
		return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
	};
	int64_t last = 0;
	for (int k = 0; k < 1000; k++) {
		int64_t before = ms(), got = dos::clockms(), after = ms();
		EXPECT_LE(before, got);
		EXPECT_LE(got, after);
		EXPECT_GE(got, last);
		last = got;
	}
	/* A wait of 20 ms moves it by 20 at least. */
	struct timespec wait = {0, 20000000};
	int64_t start = dos::clockms();
	while (nanosleep(&wait, &wait) != 0 && errno == EINTR)
		;
	EXPECT_GE(dos::clockms() - start, 20);
}

TEST(Dos, DfexpressCases)
{
	const uint64_t S = 512, K = 65535;
	const struct {
		const char *what;
		uint64_t avail, total; /* bytes */
		dos::dfree want;
	} cases[] = {
	    {"nothing", 0, 0, {0, 0, 512, 1}},
	    {"part of a sector", 511, 1023, {0, 1, 512, 1}},
	    {"less than a sector", 511, 511, {0, 0, 512, 1}},
	    {"one sector", 512, 1023, {1, 1, 512, 1}},
	    {"small", 1048576, 10485760, {2048, 20480, 512, 1}},
	    {"65535 sectors", 33553920, 33553920, {65535, 65535, 512, 1}},
	    {"65536 sectors", 33554432, 104857600, {32768, 65535, 512, 2}},
	    {"one sector more",
	     (K + 1) * S,
	     (K + 1) * S,
	     {32768, 32768, 512, 2}},
	    {"total larger", 100 * S, 300000 * S, {100, 65535, 512, 1}},
	    {"65535 clusters of two",
	     67107840,
	     67107840,
	     {65535, 65535, 512, 2}},
	    {"a sector short of 65536 clusters",
	     67108352,
	     67108352,
	     {65535, 65535, 512, 2}},
	    {"65536 clusters of two",
	     67108864,
	     67108864,
	     {32768, 32768, 512, 4}},
	    {"four per cluster", 4 * K * S, 4 * K * S, {65535, 65535, 512, 4}},
	    {"rounds down to four",
	     (4 * K + 3) * S,
	     (4 * K + 3) * S,
	     {65535, 65535, 512, 4}},
	    {"just past four",
	     (4 * K + 4) * S,
	     (4 * K + 4) * S,
	     {32768, 32768, 512, 8}},
	    {"total plays no part in the cluster",
	     0,
	     1ULL << 40,
	     {0, 65535, 512, 1}},
	    {"largest cluster",
	     1ULL << 39,
	     1ULL << 40,
	     {32768, 65535, 512, 32768}},
	    {"largest cluster, full",
	     32768 * K * S,
	     32768 * K * S,
	     {65535, 65535, 512, 32768}},
	    {"past the largest",
	     32768 * K * S + 32768 * S,
	     1ULL << 50,
	     {65535, 65535, 512, 32768}},
	    {"beyond the largest cluster",
	     1ULL << 41,
	     1ULL << 42,
	     {65535, 65535, 512, 32768}},
	    {"a petabyte", 1ULL << 50, 1ULL << 51, {65535, 65535, 512, 32768}},
	    {"widest numbers",
	     UINT64_MAX,
	     UINT64_MAX,
	     {65535, 65535, 512, 32768}},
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

/* getdfree(drive) in a child whose working directory is a file system of
 * its own, a tmpfs of the given size with a file of used bytes on it: 0
 * with the record in *df, 99 when no such file system can be made here,
 * else the child's failure. */
int
dfreeon(const char *size, size_t used, unsigned char drive, dos::dfree *df)
{
	TempDir t;
	const char *dir = t.path.c_str();
	const std::string opt = std::string("size=") + size;
	int fds[2], r;

	if (pipe(fds) != 0)
		return 98;
	r = innamespace([&]() {
		dos::dfree got;
		if (mount("none", dir, "tmpfs", 0, opt.c_str()) != 0 ||
		    chdir(dir) != 0)
			return 99;
		if (used > 0)
			put_file("used", gifgen::Bytes(used));
		dos::getdfree(drive, &got);
		if (write(fds[1], &got, sizeof got) != (ssize_t)sizeof got)
			return 98;
		return 0;
	});
	close(fds[1]);
	if (r == 0 && read(fds[0], df, sizeof *df) != (ssize_t)sizeof *df)
		r = 98;
	close(fds[0]);
	return r;
}

/* The four counts of a free-space record, for a message. */
std::string
counts(const dos::dfree &df)
{
	return std::to_string(df.df_avail) + " " + std::to_string(df.df_total) +
	       " " + std::to_string(df.df_bsec) + " " +
	       std::to_string(df.df_sclus);
}

/* Drive 0 (the current one) and C: are the working file system: here
 * file systems of known sizes, a tmpfs counting 4096-byte pages. Any other
 * drive is invalid. */
TEST(Dos, GetdfreeExpressesTheWorkingFileSystem)
{
	const size_t M = 1 << 20;
	const struct {
		const char *size;
		size_t used; /* bytes */
		dos::dfree want;
	} cases[] = {
	    {"1m", 0, {2048, 2048, 512, 1}},
	    {"32m", 0, {32768, 32768, 512, 2}},
	    {"64m", M, {64512, 65535, 512, 2}},
	    {"268431360", 0, {65535, 65535, 512, 8}},
	    {"256m", 0, {32768, 32768, 512, 16}},
	    {"1g", M, {65472, 65535, 512, 32}},
	    {"512g", 0, {32768, 32768, 512, 32768}},
	    {"16t", 0, {65535, 65535, 512, 32768}},
	};
	for (unsigned char drive : {1, 2, 4, 26, 255}) {
		SCOPED_TRACE((int)drive);
		dos::dfree df = {};
		dos::getdfree(drive, &df);
		EXPECT_EQ(df.df_sclus, 0xFFFF);
	}
	for (const auto &c : cases) {
		for (unsigned char drive : {0, 3}) {
			SCOPED_TRACE(std::string(c.size) + ", drive " +
			             std::to_string(drive));
			dos::dfree df = {};
			int r = dfreeon(c.size, c.used, drive, &df);
			if (r == 99)
				GTEST_SKIP()
				    << "no file system can be made here";
			ASSERT_EQ(r, 0);
			EXPECT_EQ(counts(df), counts(c.want));
		}
	}
}

/* On the file system the tests run on, which may keep blocks back for the
 * superuser: the record counts the space that statvfs leaves to everyone
 * (f_bavail) and the whole size, each in whole clusters rounded down. Another
 * process may write meanwhile: the query is taken again until the file
 * system's numbers were the same before and after it. */
TEST(Dos, GetdfreeOnTheHostFileSystem)
{
	struct statvfs before, after;
	dos::dfree df = {};
	bool still = false;

	for (int i = 0; i < 100 && !still; i++) {
		ASSERT_EQ(statvfs(".", &before), 0);
		dos::getdfree(0, &df);
		ASSERT_EQ(statvfs(".", &after), 0);
		still = before.f_bavail == after.f_bavail &&
		        before.f_blocks == after.f_blocks;
	}
	ASSERT_TRUE(still) << "free space never still";
	EXPECT_EQ(df.df_bsec, 512);
	const uint64_t cluster = (uint64_t)df.df_sclus * 512;
	const struct {
		const char *what;
		uint16_t count;
		uint64_t bytes;
	} parts[] = {
	    {"free", df.df_avail, (uint64_t)before.f_bavail * before.f_frsize},
	    {"total", df.df_total, (uint64_t)before.f_blocks * before.f_frsize},
	};
	for (const auto &p : parts) {
		SCOPED_TRACE(p.what);
		EXPECT_LE(p.count * cluster, p.bytes);
		if (p.count < 65535) {
			EXPECT_LT(p.bytes, (p.count + 1) * cluster);
		}
	}
}

TEST(Dos, SeekAndTellAreSixtyFourBit)
{
	FILE *fp = tmpfile();
	ASSERT_NE(fp, nullptr);
	/* A sparse file of 5 GiB costs no disk space. */
	ASSERT_EQ(ftruncate(fileno(fp), 5LL << 30), 0);
	ASSERT_EQ(dos::fseek(fp, 0, SEEK_END), 0);
	EXPECT_EQ(dos::ftell(fp), 5LL << 30);
	fclose(fp);
}

} // namespace
