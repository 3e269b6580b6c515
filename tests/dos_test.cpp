// SPDX-License-Identifier: ISC
/* Tests of the host layer on its own: paths, search, streams, handles. */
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
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "aheadseam.h"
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

/* Every name a search returns, sorted: the host's order is its own. */
std::vector<std::string>
found(const std::string &path)
{
	std::vector<std::string> v;
	dos::ffblk ff;

	if (dos::findfirst(path.c_str(), &ff, 0) == 0)
		do
			v.push_back(ff.ff_name);
		while (dos::findnext(&ff) == 0);
	std::sort(v.begin(), v.end());
	return v;
}

int
open_fds()
{
	int n = 0;
	for (const auto &e : fs::directory_iterator("/proc/self/fd")) {
		(void)e;
		n++;
	}
	return n;
}

class DosSearch : public testing::Test
{
      protected:
	TempDir t;
	std::string p; /* the directory, as a DOS path with backslashes */
	int sock = -1;

	void TearDown() override
	{
		if (sock >= 0)
			close(sock);
	}

	void SetUp() override
	{
		put_file(t.at("PIC.GIF"));
		put_file(t.at("README"));
		put_file(t.at("b.gif"));
		put_file(t.at(".hidden.gif"));
		put_file(t.at("SUB/INNER.GIF"));
		fs::create_symlink("PIC.GIF", t.at("LINK.GIF"));
		fs::create_symlink("nowhere", t.at("DANGLE.GIF"));
		fs::create_symlink("LOOP.GIF", t.at("LOOP.GIF"));
		fs::create_symlink("SUB", t.at("DIRLINK"));
		ASSERT_EQ(mkfifo(t.at("FIFO.GIF").c_str(), 0644), 0);
		sock = socket(AF_UNIX, SOCK_STREAM, 0);
		ASSERT_GE(sock, 0);
		struct sockaddr_un sa = {};
		sa.sun_family = AF_UNIX;
		std::string sp = t.at("SOCK.GIF");
		ASSERT_LT(sp.size(), sizeof sa.sun_path);
		memcpy(sa.sun_path, sp.c_str(), sp.size() + 1);
		ASSERT_EQ(bind(sock, (struct sockaddr *)&sa, sizeof sa), 0);
		p = t.path;
		std::replace(p.begin(), p.end(), '/', '\\');
	}
};

TEST_F(DosSearch, OrdinaryFilesOnly)
{
	std::vector<std::string> all = {"LINK.GIF", "PIC.GIF", "README",
	                                "b.gif"};
	EXPECT_EQ(found(p + "\\*.*"), all);
	EXPECT_EQ(found(p + "\\*"), all);
	EXPECT_EQ(found("C:" + p + "\\*.*"), all);
	EXPECT_EQ(found("c:" + t.path + "//\\*.*"), all);
}

/* Plain names are found ignoring case; a pattern, whatever it holds,
 * lists every ordinary file of its directory (also one typed in another
 * case), and its caller matches. */
TEST_F(DosSearch, PatternsIgnoreCase)
{
	using V = std::vector<std::string>;
	const V all = {"LINK.GIF", "PIC.GIF", "README", "b.gif"};
	for (const char *pat :
	     {"\\*.gif", "\\p?c.*", "\\?", "\\*e*", "\\Q*", "\\*.X", "/??"}) {
		SCOPED_TRACE(pat);
		EXPECT_EQ(found(p + pat), all);
	}
	EXPECT_EQ(found(p + "\\sub\\*.X"), V{"INNER.GIF"});
	EXPECT_EQ(found(p + "\\pic.gif"), V{"PIC.GIF"});
	EXPECT_EQ(found(p + "\\B.GIF"), V{"b.gif"});
	EXPECT_EQ(found(p + "\\sub\\inner.gif"), V{"INNER.GIF"});
}

TEST_F(DosSearch, FindsNothing)
{
	for (const std::string &path : std::vector<std::string>{
	         p + "\\SUB", p + "\\DANGLE.GIF", p + "\\LOOP.GIF",
	         p + "\\FIFO.GIF", p + "\\SOCK.GIF", p + "\\DIRLINK",
	         p + "\\.hidden.gif", p + "\\none.gif", p + "\\",
	         p + "\\S*\\INNER.GIF", "D:" + p + "\\*.*", "q:*.*",
	         "C:", std::string("")}) {
		SCOPED_TRACE(path);
		EXPECT_EQ(found(path), std::vector<std::string>{});
	}
}

TEST_F(DosSearch, ExactSpellingWins)
{
	put_file(t.at("pic.gif"), text("lower"));
	dos::ffblk ff;
	ASSERT_EQ(dos::findfirst((p + "\\pic.gif").c_str(), &ff, 0), 0);
	EXPECT_STREQ(ff.ff_name, "pic.gif");
	EXPECT_EQ(dos::findnext(&ff), -1);
	ASSERT_EQ(dos::findfirst((p + "\\PIC.GIF").c_str(), &ff, 0), 0);
	EXPECT_STREQ(ff.ff_name, "PIC.GIF");
}

/* A search's directory stays open once the search is done, for the names
 * it gave to open in it, until the next search takes its place or the
 * list ends: never more than one, whatever the searches. */
TEST_F(DosSearch, RecordReleasesItsSearch)
{
	dos::aheadend();
	int before = open_fds();
	{
		dos::ffblk ff;
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
		EXPECT_EQ(open_fds(), before + 1);
		/* Reuse ends the first search, whose directory stays. */
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
		EXPECT_EQ(open_fds(), before + 2);
		while (dos::findnext(&ff) == 0)
			;
		EXPECT_EQ(dos::findnext(&ff), -1);
	}
	EXPECT_EQ(open_fds(), before + 1);
	for (int i = 0; i < 3; i++) {
		dos::ffblk ff;
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
		EXPECT_EQ(open_fds(), before + 2);
	}
	EXPECT_EQ(open_fds(), before + 1);
	dos::aheadend();
	EXPECT_EQ(open_fds(), before);
}

TEST_F(DosSearch, LongNamesWhole)
{
	std::string name(250, 'L');
	name += ".GIF";
	put_file(t.at(name));
	dos::ffblk ff;
	ASSERT_EQ(dos::findfirst((p + "\\" + name).c_str(), &ff, 0), 0);
	EXPECT_EQ(std::string(ff.ff_name), name);
}

/* No DOS name holds a control character or a backslash, nor begins with
 * a drive: the search neither lists such a name nor finds it as a plain
 * name, whatever its case. A colon elsewhere is no drive. */
TEST_F(DosSearch, NamesDosCannotName)
{
	using V = std::vector<std::string>;
	const std::string evil[] = {"A\nB.GIF",  "\x1b[2J.GIF", "C\r.GIF",
	                            "D\x7f.GIF", "E.GIF\x01",   "F\x1f.GIF",
	                            "G\\H.GIF",  "\\I.GIF",     "c:J.GIF",
	                            "Q:K.GIF",   "z:"};
	for (const std::string &n : evil)
		put_file(t.at(n));
	for (const char *n :
	     {"\xc3\xa9.GIF", " \x80.GIF", "AB:C.GIF", ":D.GIF"})
		put_file(t.at(n));
	V all = {" \x80.GIF", ":D.GIF", "AB:C.GIF", "LINK.GIF",
	         "PIC.GIF",   "README", "b.gif",    "\xc3\xa9.GIF"};
	std::sort(all.begin(), all.end());
	EXPECT_EQ(found(p + "\\*"), all);
	EXPECT_EQ(found(p + "\\*.GIF"), all);
	EXPECT_EQ(found(p + "\\ab:c.gif"), V{"AB:C.GIF"});
	for (const std::string &n : evil) {
		SCOPED_TRACE(testing::PrintToString(n));
		EXPECT_EQ(found(p + "\\" + n), V{});
		std::string lower = n;
		for (char &c : lower)
			c = (char)tolower((unsigned char)c);
		EXPECT_EQ(found(p + "\\" + lower), V{});
	}
	EXPECT_EQ(found(p + "\\\xc3\xa9.gif"), V{"\xc3\xa9.GIF"});
}

std::string
contents(FILE *fp)
{
	std::string s;
	int c;
	while ((c = getc(fp)) != EOF)
		s += (char)c;
	return s;
}

/* A name the search gave opens in the directory that was searched, as it
 * was when searched: replaced since by another directory of that name, the
 * path still opens the file of the first, until the list ends. A path not
 * of that directory, or a name not there as spelled, opens by its path. */
TEST_F(DosSearch, NamesOpenInTheDirectorySearched)
{
	fs::create_directory(t.at("D"));
	fs::create_directory(t.at("D/SUB"));
	put_file(t.at("D/A.GIF"), text("first A"));
	put_file(t.at("D/SUB/S.GIF"), text("first S"));
	const std::string d = t.path + "/D/";
	{
		dos::ffblk ff;
		ASSERT_EQ(dos::findfirst((d + "*.*").c_str(), &ff, 0), 0);
	}
	fs::rename(t.at("D"), t.at("OLD"));
	fs::create_directory(t.at("D"));
	fs::create_directory(t.at("D/SUB"));
	put_file(t.at("D/A.GIF"), text("second A"));
	put_file(t.at("D/a.gif"), text("second a"));
	put_file(t.at("D/SUB/S.GIF"), text("second S"));
	put_file(t.at("D/B.GIF"), text("second B"));
	auto read = [](const std::string &path) {
		FILE *fp = dos::fopenrd(path.c_str(), dos::RDWALK);
		if (fp == nullptr)
			return std::string("<none>");
		std::string s = contents(fp);
		fclose(fp);
		return s;
	};
	EXPECT_EQ(read(d + "A.GIF"), "first A");
	/* The same directory written another way is another path. */
	EXPECT_EQ(read(t.path + "//D/A.GIF"), "second A");
	EXPECT_EQ(read(d + "SUB/S.GIF"), "second S");
	EXPECT_EQ(read(d + "a.gif"), "second a");
	/* Not in the directory searched: found as the path finds it. */
	EXPECT_EQ(read(d + "B.GIF"), "second B");
	/* Writing never goes through the directory kept. */
	FILE *w = dos::fopen((d + "A.GIF").c_str(), "rb+");
	ASSERT_NE(w, nullptr);
	EXPECT_EQ(contents(w), "second A");
	fclose(w);
	dos::aheadend();
	EXPECT_EQ(read(d + "A.GIF"), "second A");
}

TEST_F(DosSearch, FopenResolvesCase)
{
	put_file(t.at("SUB/DATA.BIN"), text("inner"));
	for (const std::string &path : std::vector<std::string>{
	         p + "\\sub\\data.bin", p + "/Sub//Data.Bin",
	         "C:" + p + "\\SUB\\DATA.BIN",
	         "c:" + t.path + "/sub/data.BIN"}) {
		SCOPED_TRACE(path);
		FILE *fp = dos::fopen(path.c_str(), "rb");
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(contents(fp), "inner");
		fclose(fp);
	}
}

TEST_F(DosSearch, FopenNeverWaits)
{
	/* A FIFO without a writer would block an ordinary open; a FIFO and
	 * a directory give nothing to read, at once. */
	for (const std::string &path :
	     std::vector<std::string>{p + "\\FIFO.GIF", p + "\\SUB"}) {
		SCOPED_TRACE(path);
		FILE *fp = dos::fopen(path.c_str(), "rb");
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(getc(fp), EOF);
		fclose(fp);
	}
	for (const std::string &path : std::vector<std::string>{
	         p + "\\SOCK.GIF", p + "\\DANGLE.GIF", p + "\\LOOP.GIF",
	         p + "\\none.gif", "D:" + p + "\\PIC.GIF", std::string("")}) {
		SCOPED_TRACE(path);
		EXPECT_EQ(dos::fopen(path.c_str(), "rb"), nullptr);
	}
}

/* The file TEN in dir (ten digits), opened as the name typed in DOS path p
 * and measured with a seek to its end; null unless all of it worked and
 * the size is 10. */
FILE *
ten_at_end(const TempDir &dir, const std::string &p, const char *typed)
{
	put_file(dir.at("TEN"), text("0123456789"));
	FILE *fp = dos::fopen((p + "\\" + typed).c_str(), "rb");
	if (fp != nullptr &&
	    (dos::fseek(fp, 0, SEEK_END) != 0 || dos::ftell(fp) != 10)) {
		fclose(fp);
		fp = nullptr;
	}
	return fp;
}

TEST_F(DosSearch, ReadStreamSeeksAndTells)
{
	FILE *fp = ten_at_end(t, p, "ten");
	ASSERT_NE(fp, nullptr);
	ASSERT_EQ(dos::fseek(fp, 0, SEEK_SET), 0);
	EXPECT_EQ(getc(fp), '0');
	char b[4];
	EXPECT_EQ(fread(b, 1, 4, fp), 4u);
	EXPECT_EQ(dos::ftell(fp), 5);
	EXPECT_EQ(contents(fp), "56789");
	EXPECT_EQ(fclose(fp), 0);
}

/* Bytes added behind the measured end are not read; the next seek to
 * the end takes them in. */
TEST_F(DosSearch, ReadStreamEndsAtTheMeasuredSize)
{
	FILE *fp = ten_at_end(t, p, "TEN");
	ASSERT_NE(fp, nullptr);
	FILE *w = ::fopen(t.at("TEN").c_str(), "ab");
	ASSERT_NE(w, nullptr);
	fputs("abcde", w);
	ASSERT_EQ(fclose(w), 0);
	ASSERT_EQ(dos::fseek(fp, 0, SEEK_SET), 0);
	EXPECT_EQ(contents(fp), "0123456789");
	EXPECT_EQ(dos::ftell(fp), 10);
	ASSERT_EQ(dos::fseek(fp, 0, SEEK_END), 0);
	EXPECT_EQ(dos::ftell(fp), 15);
	ASSERT_EQ(dos::fseek(fp, 8, SEEK_SET), 0);
	EXPECT_EQ(contents(fp), "89abcde");
	EXPECT_EQ(fclose(fp), 0);
}

/* Read, "nul" is the file of that name, as a name the listing took from a
 * directory must be; written, it is the discard device, and nothing of
 * that name is made. */
TEST(Dos, NulIsTheDiscardDeviceOnlyForWriting)
{
	WorkDir t;
	for (const char *name : {"nul", "NUL", "Nul"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(dos::fopen(name, "rb"), nullptr);
	}
	put_file(t.at("NUL"), text("GIF"));
	for (const char *name : {"nul", "NUL", "Nul"}) {
		SCOPED_TRACE(name);
		FILE *fp = dos::fopen(name, "rb");
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(contents(fp), "GIF");
		fclose(fp);
		fp = dos::fopen(name, "w");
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
	int before = open_fds();
	fp = fopen(t.at("out").c_str(), "w");
	ASSERT_NE(fp, nullptr);
	fprintf(fp, "before");
	ASSERT_EQ(dos::freopen("nul", "w", fp), fp);
	fprintf(fp, "after");
	struct stat st;
	ASSERT_EQ(fstat(fileno(fp), &st), 0);
	EXPECT_TRUE(S_ISCHR(st.st_mode));
	fclose(fp);
	EXPECT_EQ(open_fds(), before);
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
		FILE *fp = dos::fopen("nul", c.mode);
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
	before = open_fds();
	if (dos::fopen("nul", mode) != nullptr)
		return 2;
	if (open_fds() != before)
		return 3;
	if ((fp = fopen(out.c_str(), "w")) == nullptr || fprintf(fp, "x") != 1)
		return 4;
	if (dos::freopen("NUL", mode, fp) != nullptr)
		return 5;
	if (open_fds() != before + 1)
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

/* The look-ahead, at work from the start as in a run over files missing
 * from the page cache. */
class Ahead : public testing::Test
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
		dos::aheadtest(0);
		setrlimit(RLIMIT_NOFILE, &saved);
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
		FILE *fp = dos::fopen(path.c_str(), "rb");
		if (fp == nullptr)
			return "<none>";
		/* Measured first, as the front end does. */
		dos::fseek(fp, 0, SEEK_END);
		dos::fseek(fp, 0, SEEK_SET);
		std::string s = contents(fp);
		fclose(fp);
		return s;
	}
	/* Hints as the front end gives them: as many as are taken. */
	static size_t hint(const std::vector<std::string> &v, size_t from)
	{
		while (from < v.size() && dos::willread(v[from].c_str()))
			from++;
		return from;
	}
};

/* A file opened ahead is read as it was when opened: removed or replaced
 * afterwards, it still gives its bytes; what was not kept is opened at its
 * turn, as without the look-ahead. No handle stays once the list ends. */
TEST_F(Ahead, TurnTakesTheHandleKept)
{
	std::vector<std::string> v = files(4);
	int before = open_handles();
	dos::aheadtest(1);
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
}

/* The paths the listing makes take the handle whatever their form: a run
 * of separators, backslashes, a directory typed in another case. Each
 * turn gives back the handle kept for it, and opens nothing of its own. */
TEST_F(Ahead, TakenWhateverTheFormOfThePath)
{
	ASSERT_EQ(mkdir(t.at("SUB").c_str(), 0755), 0);
	const std::vector<std::string> names = {"A.GIF", "B.GIF", "C.GIF"};
	for (const std::string &n : names)
		put_file(t.at("SUB/" + n), text(n));
	const std::vector<std::string> v = {t.path + "/SUB//A.GIF",
	                                    t.path + "\\SUB\\B.GIF",
	                                    t.path + "/sub/C.GIF"};
	dos::aheadtest(1);
	int before = open_handles();
	EXPECT_EQ(hint(v, 0), v.size());
	EXPECT_EQ(open_handles(), before + 3);
	for (size_t i = 0; i < v.size(); i++) {
		EXPECT_EQ(turn(v[i]), names[i]) << v[i];
		EXPECT_EQ(open_handles(), before + 2 - (int)i) << v[i];
	}
	dos::aheadend();
}

/* A FIFO named like a GIF, a directory, a missing file: the hint returns
 * at once and keeps none of them; the turn opens each as it does without
 * the look-ahead, and the files around them still come from the table. A
 * file whose turn passed without its handle gives it back. */
TEST_F(Ahead, KeepsRegularFilesOnly)
{
	std::vector<std::string> v = files(3);
	ASSERT_EQ(mkfifo(t.at("FIFO.GIF").c_str(), 0644), 0);
	fs::create_directory(t.at("DIR.GIF"));
	std::vector<std::string> list = {
	    v[0], t.at("FIFO.GIF"), t.at("DIR.GIF"), t.at("GONE.GIF"), v[1],
	    v[2]};
	int before = open_handles();
	dos::aheadtest(1);
	EXPECT_EQ(hint(list, 0), list.size());
	EXPECT_EQ(open_handles(), before + 3);
	EXPECT_EQ(turn(list[0]), "N0.GIF");
	for (size_t i = 1; i <= 3; i++) {
		SCOPED_TRACE(list[i]);
		FILE *fp = dos::fopen(list[i].c_str(), "rb");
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
}

/* No more files ahead than the handles the process may still open allow,
 * less a margin that the files' own opens and the rest of the run keep. */
TEST_F(Ahead, BoundedByTheHandlesLeft)
{
	std::vector<std::string> v = files(60);
	for (rlim_t limit :
	     {(rlim_t)1024, (rlim_t)48, (rlim_t)32, (rlim_t)20}) {
		SCOPED_TRACE(limit);
		struct rlimit rl = {limit, saved.rlim_max};
		ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
		int before = open_handles();
		dos::aheadtest(1);
		size_t held = hint(v, 0);
		EXPECT_EQ(open_handles(), before + (int)held);
		EXPECT_EQ((long)held,
		          std::clamp((long)limit - before - 16, 0L, 32L));
		for (size_t i = 0; i < v.size(); i++)
			EXPECT_EQ(turn(v[i]), nth(i));
		dos::aheadend();
		EXPECT_EQ(open_handles(), before);
	}
}

/* When the handles run out under the look-ahead, the open that failed is
 * not kept, a margin is given back at once and the look-ahead stays that
 * small: every file still opens at its turn. */
TEST_F(Ahead, HandlesRunningOut)
{
	std::vector<std::string> v = files(40);
	std::vector<int> filler;
	int fd;
	struct rlimit rl = {128, saved.rlim_max};
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
	dos::aheadtest(1);
	/* Leave 20 handles, then ask for 32 files ahead. */
	while ((fd = open("/dev/null", O_RDONLY)) >= 0)
		filler.push_back(fd);
	ASSERT_EQ(errno, EMFILE);
	ASSERT_GT(filler.size(), 20u);
	for (int i = 0; i < 20; i++) {
		close(filler.back());
		filler.pop_back();
	}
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
}

/* Files to be walked are asked for whole, and no more bytes are asked
 * ahead than the bound (64 MiB, less where memory is short): the hints
 * stop while the files held fill it, and go on as files have their turn.
 * Files whose header alone is read ask a page each, and are held up to
 * the handles' bound whatever their size. Files of 40 MiB whose last page
 * alone is written: the kernel fills the hole before it with zeros, and
 * only that page is read from the disk. Two such files fill the bound; a
 * file whose last page the kernel read before it was checked counts as
 * cached and is asked nothing, so one or two more may be held. */
TEST_F(Ahead, WalkedFilesBoundedInBytes)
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
		if (!evict(v.back()))
			GTEST_SKIP() << "the page cache cannot be dropped here";
	}
	dos::aheadtest(1);
	size_t held = 0;
	while (held < v.size() && dos::willread(v[held].c_str(), dos::RDWALK))
		held++;
	/* The first file is taken whatever the bound; more only while the
	 * bytes asked stay below it. */
	EXPECT_GE(held, 1u);
	EXPECT_LE(held, 4u);
	size_t next = held, most = 0;
	for (size_t i = 0; i < v.size(); i++) {
		SCOPED_TRACE(i);
		FILE *fp = dos::fopenrd(v[i].c_str(), dos::RDWALK);
		ASSERT_NE(fp, nullptr);
		ASSERT_EQ(dos::fseek(fp, 0, SEEK_END), 0);
		EXPECT_EQ(dos::ftell(fp), 40 << 20);
		fclose(fp);
		if (next < i + 1)
			next = i + 1;
		while (next < v.size() &&
		       dos::willread(v[next].c_str(), dos::RDWALK))
			next++;
		/* A turn frees its share: files are held again. */
		EXPECT_GE(next - (i + 1),
		          std::min<size_t>(1, v.size() - i - 1));
		EXPECT_LE(next - (i + 1), 4u);
		most = std::max(most, next - (i + 1));
	}
	EXPECT_GE(most, 2u);
	dos::aheadend();
	for (const std::string &f : v)
		evict(f);
	dos::aheadtest(1);
	held = 0;
	while (held < v.size() && dos::willread(v[held].c_str(), dos::RDHEAD))
		held++;
	EXPECT_EQ(held, v.size());
}

/* Without the test's start: idle while every file is cached, and at work
 * from the first header read that finds its page missing. The probe is a
 * read like the others: the bytes come all the same. */
TEST_F(Ahead, StartsWhenAPageIsMissing)
{
	std::vector<std::string> v = files(80);
	for (size_t i = 0; i < 40; i++) {
		EXPECT_EQ(turn(v[i]), nth(i));
		EXPECT_EQ(dos::willread(v[i + 1].c_str()), 0);
	}
	for (size_t i = 40; i < v.size(); i++)
		if (!evict(v[i]))
			GTEST_SKIP() << "the page cache cannot be dropped here";
	size_t i = 40;
	while (i < 60 && dos::willread(v[i + 1].c_str()) == 0) {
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

} // namespace

namespace
{

/* What a findin of dir gives, sorted, each name marked "/" when it came
 * as a directory; or the result when it gives nothing. */
std::vector<std::string>
foundin(const std::string &dir, int attrib, dos::dirid *id = nullptr)
{
	std::vector<std::string> v;
	dos::ffblk ff;
	int r = dos::findin(dir.c_str(), &ff, attrib, id);

	if (r != 0)
		return {std::to_string(r)};
	do
		v.push_back(std::string(ff.ff_name) +
		            (ff.ff_attrib & dos::FA_DIREC ? "/" : ""));
	while ((r = dos::findnext(&ff)) == 0);
	v.push_back(std::to_string(r));
	std::sort(v.begin(), v.end());
	return v;
}

/* findin takes the directory as it stands, wildcards in its name
 * included, and with FA_DIREC gives its subdirectories too: directories
 * themselves, never a link to one, nor a name with a dot in front. A
 * path that names no directory gives NODIR; one that cannot be opened,
 * READFAIL. The identity is the directory's, whatever the path. */
TEST(Findin, FilesAndSubdirectories)
{
	TempDir t;
	const std::string d = t.at("a*b?");
	put_file(d + "/A.GIF");
	put_file(d + "/README");
	put_file(d + "/S/B.GIF");
	put_file(d + "/.H/C.GIF");
	put_file(d + "/SUB.GIF/D.GIF");
	fs::create_directory_symlink("S", d + "/L");
	fs::create_symlink("A.GIF", d + "/F.GIF");
	ASSERT_EQ(mkfifo((d + "/P.GIF").c_str(), 0644), 0);
	const std::string end = std::to_string(-1);
	EXPECT_EQ(foundin(d, dos::FA_DIREC),
	          (std::vector<std::string>{end, "A.GIF", "F.GIF", "README",
	                                    "S/", "SUB.GIF/"}));
	EXPECT_EQ(foundin(d + "\\", 0),
	          (std::vector<std::string>{end, "A.GIF", "F.GIF", "README"}));
	EXPECT_EQ(foundin(d + "/S", dos::FA_DIREC),
	          (std::vector<std::string>{end, "B.GIF"}));
	/* Case resolved, as findfirst resolves it. */
	EXPECT_EQ(foundin(d + "/s", dos::FA_DIREC),
	          (std::vector<std::string>{end, "B.GIF"}));
	EXPECT_EQ(foundin(t.at("a*b?/SUB.GIF/"), dos::FA_DIREC),
	          (std::vector<std::string>{end, "D.GIF"}));
	const std::vector<std::string> nodir = {std::to_string(dos::NODIR)};
	EXPECT_EQ(foundin(d + "/A.GIF", dos::FA_DIREC), nodir);
	EXPECT_EQ(foundin(d + "/NONE", dos::FA_DIREC), nodir);
	EXPECT_EQ(foundin("Q:", dos::FA_DIREC), nodir);
	EXPECT_EQ(foundin(d + "/.H", dos::FA_DIREC),
	          (std::vector<std::string>{end, "C.GIF"}));
	/* An empty directory holds nothing: no failure. */
	fs::create_directories(t.at("E"));
	EXPECT_EQ(foundin(t.at("E"), dos::FA_DIREC),
	          (std::vector<std::string>{end}));
	dos::dirid a, b, c;
	foundin(d + "/S", 0, &a);
	foundin(d + "/L/", 0, &b);
	foundin(d, 0, &c);
	EXPECT_TRUE(a.dev == b.dev && a.ino == b.ino);
	EXPECT_FALSE(a.dev == c.dev && a.ino == c.ino);
	EXPECT_NE(a.ino, 0u);
	/* The current directory, as an empty path and as drive C: alone. */
	WorkDir w;
	put_file(w.at("X.GIF"));
	EXPECT_EQ(foundin("", 0), (std::vector<std::string>{end, "X.GIF"}));
	EXPECT_EQ(foundin("C:", 0), (std::vector<std::string>{end, "X.GIF"}));
}

} // namespace
