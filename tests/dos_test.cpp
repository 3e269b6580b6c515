// SPDX-License-Identifier: ISC
/* Tests of the host layer on its own: paths, search, streams, handles. */
#include "dos.h"
#include "dosio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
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
    {" lead.gif", "", "", " lead", ".gif", dos::FILENAME | dos::EXTENSION},
    {"averyverylongname.jpeg", "", "", "averyverylongname", ".jpeg",
     dos::FILENAME | dos::EXTENSION},
    {"deep\\" + kLong + "\\" + kLong + ".gif", "", "deep\\" + kLong + "\\",
     kLong, ".gif", dos::DIRECTORY | dos::FILENAME | dos::EXTENSION},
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

TEST_F(DosSearch, PatternsIgnoreCase)
{
	using V = std::vector<std::string>;
	EXPECT_EQ(found(p + "\\*.gif"), (V{"LINK.GIF", "PIC.GIF", "b.gif"}));
	EXPECT_EQ(found(p + "\\p?c.*"), V{"PIC.GIF"});
	EXPECT_EQ(found(p + "\\?"), V{});
	EXPECT_EQ(found(p + "\\*e*"), V{"README"});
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

TEST_F(DosSearch, RecordReleasesItsSearch)
{
	int before = open_fds();
	{
		dos::ffblk ff;
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
		EXPECT_EQ(open_fds(), before + 1);
		/* Reuse releases the first search. */
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
		EXPECT_EQ(open_fds(), before + 1);
		while (dos::findnext(&ff) == 0)
			;
		EXPECT_EQ(dos::findnext(&ff), -1);
	}
	EXPECT_EQ(open_fds(), before);
	{
		dos::ffblk ff;
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
	}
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

std::string
contents(FILE *fp)
{
	std::string s;
	int c;
	while ((c = getc(fp)) != EOF)
		s += (char)c;
	return s;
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

TEST_F(DosSearch, ReadStreamSeeksAndTells)
{
	put_file(t.at("TEN"), text("0123456789"));
	FILE *fp = dos::fopen((p + "\\ten").c_str(), "rb");
	ASSERT_NE(fp, nullptr);
	ASSERT_EQ(dos::fseek(fp, 0, SEEK_END), 0);
	EXPECT_EQ(dos::ftell(fp), 10);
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
	put_file(t.at("TEN"), text("0123456789"));
	FILE *fp = dos::fopen((p + "\\TEN").c_str(), "rb");
	ASSERT_NE(fp, nullptr);
	ASSERT_EQ(dos::fseek(fp, 0, SEEK_END), 0);
	ASSERT_EQ(dos::ftell(fp), 10);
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

/* Runs of every length up to a sub-block's, mixed with single bytes,
 * through a small stream buffer: each byte once and in order, whether the
 * buffer holds the whole run or not, and a short count at the end. */
TEST_F(DosSearch, RunsAcrossTheStreamBuffer)
{
	gifgen::Bytes b;
	for (unsigned i = 0; i < 5000; i++)
		b.push_back((unsigned char)(i * 31 + i / 256));
	put_file(t.at("RUNS"), b);
	for (size_t bufsize : {16, 255, 256, 4096}) {
		SCOPED_TRACE(bufsize);
		FILE *fp = dos::fopen((p + "\\RUNS").c_str(), "rb");
		ASSERT_NE(fp, nullptr);
		std::vector<char> sbuf(bufsize);
		setvbuf(fp, sbuf.data(), _IOFBF, bufsize);
		gifgen::Bytes got;
		unsigned char run[255];
		size_t n = 0, r;
		for (;;) {
			int c = dos::getcu(fp);
			if (c == EOF)
				break;
			got.push_back((unsigned char)c);
			n = (n + 37) % 256;
			r = dos::freadrun(run, n, fp);
			got.insert(got.end(), run, run + r);
			if (r < n)
				break;
		}
		EXPECT_EQ(got, b);
		EXPECT_EQ(dos::getcu(fp), EOF);
		fclose(fp);
	}
}

TEST(Dos, NulIsTheDiscardDevice)
{
	for (const char *name : {"nul", "NUL", "Nul"}) {
		SCOPED_TRACE(name);
		FILE *fp = dos::fopen(name, "rb");
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(getc(fp), EOF);
		fclose(fp);
		fp = dos::fopen(name, "w");
		ASSERT_NE(fp, nullptr);
		EXPECT_GT(fprintf(fp, "gone\n"), 0);
		EXPECT_EQ(fflush(fp), 0);
		fclose(fp);
	}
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
	TempDir t;
	int fds[2], master, slave;
	ASSERT_EQ(pipe(fds), 0);
	ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
	int file = open(t.at("f").c_str(), O_RDWR | O_CREAT, 0644);
	int null = open("/dev/null", O_WRONLY);
	ASSERT_GE(file, 0);
	ASSERT_GE(null, 0);

	EXPECT_EQ(dos::ioctl(slave, 0), 0x83);
	EXPECT_EQ(dos::ioctl(null, 0), 0x80);
	EXPECT_EQ(dos::ioctl(file, 0), 0x02);
	EXPECT_EQ(dos::ioctl(fds[0], 0), 0x02);
	EXPECT_EQ(dos::ioctl(fds[1], 0), 0x02);
	EXPECT_EQ(dos::ioctl(file, 1), -1);
	close(file);
	EXPECT_EQ(dos::ioctl(file, 0), -1);
	for (int fd : {fds[0], fds[1], master, slave, null})
		close(fd);
}

TEST(Dos, GetdfreeExpressesTheWorkingFileSystem)
{
	struct statvfs vfs;
	ASSERT_EQ(statvfs(".", &vfs), 0);
	uint64_t sectors = (uint64_t)vfs.f_bavail * vfs.f_frsize / 512;

	for (unsigned char drive : {0, 3}) {
		SCOPED_TRACE((int)drive);
		dos::dfree df = {};
		dos::getdfree(drive, &df);
		EXPECT_EQ(df.df_bsec, 512);
		ASSERT_NE(df.df_sclus, 0xFFFF);
		/* A power of two, and the smallest that fits 65535. */
		EXPECT_EQ(df.df_sclus & (df.df_sclus - 1), 0);
		EXPECT_LE(df.df_sclus, 32768);
		if (df.df_sclus > 1) {
			EXPECT_GT(sectors / (df.df_sclus / 2), 65535u);
		}
		if (sectors / df.df_sclus <= 65535) {
			EXPECT_NEAR((double)df.df_avail,
			            (double)(sectors / df.df_sclus), 64);
		} else {
			EXPECT_EQ(df.df_avail, 65535);
		}
		EXPECT_GE(df.df_total, df.df_avail);
	}
	for (unsigned char drive : {1, 2, 4, 26, 255}) {
		SCOPED_TRACE((int)drive);
		dos::dfree df = {};
		dos::getdfree(drive, &df);
		EXPECT_EQ(df.df_sclus, 0xFFFF);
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
