// SPDX-License-Identifier: ISC
/* Tests of the host layer's directory search on its own: findfirst and
 * findnext, the names DOS rules can name, the directory a search keeps for
 * the names it gave, the reading streams opened by the names found, and
 * findin's files and subdirectories. */
#include "dos.h"
#include "host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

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

#include "testutil.h"

namespace fs = std::filesystem;

namespace
{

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
	int before = open_handles();
	{
		dos::ffblk ff;
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
		EXPECT_EQ(open_handles(), before + 1);
		/* Reuse ends the first search, whose directory stays. */
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
		EXPECT_EQ(open_handles(), before + 2);
		while (dos::findnext(&ff) == 0)
			;
		EXPECT_EQ(dos::findnext(&ff), -1);
	}
	EXPECT_EQ(open_handles(), before + 1);
	for (int i = 0; i < 3; i++) {
		dos::ffblk ff;
		ASSERT_EQ(dos::findfirst((p + "\\*.*").c_str(), &ff, 0), 0);
		EXPECT_EQ(open_handles(), before + 2);
	}
	EXPECT_EQ(open_handles(), before + 1);
	dos::aheadend();
	EXPECT_EQ(open_handles(), before);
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
	FILE *scratch = tmpfile();
	ASSERT_NE(scratch, nullptr);
	FILE *w = dos::freopen((d + "A.GIF").c_str(), "rb+", scratch);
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
		FILE *fp = dos::fopenrd(path.c_str(), dos::RDWALK);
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
		FILE *fp = dos::fopenrd(path.c_str(), dos::RDWALK);
		ASSERT_NE(fp, nullptr);
		EXPECT_EQ(getc(fp), EOF);
		fclose(fp);
	}
	for (const std::string &path : std::vector<std::string>{
	         p + "\\SOCK.GIF", p + "\\DANGLE.GIF", p + "\\LOOP.GIF",
	         p + "\\none.gif", "D:" + p + "\\PIC.GIF", std::string("")}) {
		SCOPED_TRACE(path);
		EXPECT_EQ(dos::fopenrd(path.c_str(), dos::RDWALK), nullptr);
	}
}

/* The file TEN in dir (ten digits), opened as the name typed in DOS path p
 * and measured with a seek to its end; null unless all of it worked and
 * the size is 10. */
FILE *
ten_at_end(const TempDir &dir, const std::string &p, const char *typed)
{
	put_file(dir.at("TEN"), text("0123456789"));
	FILE *fp = dos::fopenrd((p + "\\" + typed).c_str(), dos::RDWALK);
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

/* What a findin of dir gives, sorted, each name marked "/" when it came
 * as a directory; or the result when it gives nothing. */
/* What a search that started with result r gives, sorted, each name
 * marked "/" when it came as a directory; or r when it gives nothing. */
std::vector<std::string>
searched(dos::ffblk *ff, int r)
{
	std::vector<std::string> v;

	if (r != 0)
		return {std::to_string(r)};
	do
		v.push_back(std::string(ff->ff_name) +
		            (ff->ff_attrib & dos::FA_DIREC ? "/" : ""));
	while ((r = dos::findnext(ff)) == 0);
	v.push_back(std::to_string(r));
	std::sort(v.begin(), v.end());
	return v;
}

std::vector<std::string>
foundin(const std::string &dir, int attrib, dos::dirid *id = nullptr)
{
	dos::ffblk ff;

	return searched(&ff, dos::findin(dir.c_str(), &ff, attrib, id));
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

/* The directory d read with FA_DIREC and held: each subdirectory's name
 * with the identity its entry gave. Its names open in it behind d as
 * given, a separator at its end, as a walk gives it. */
dos::dirh *
readheld(const std::string &d, std::map<std::string, dos::dirid> *subs)
{
	dos::ffblk ff;
	int r = dos::findin(d.c_str(), &ff, dos::FA_DIREC, nullptr);

	for (; r == 0; r = dos::findnext(&ff))
		if (ff.ff_attrib & dos::FA_DIREC)
			(*subs)[ff.ff_name] = ff.ff_id;
	return dos::dirtake(&ff);
}

/* What a findsub of name in parent gives, as foundin tells it. */
std::vector<std::string>
foundsub(const dos::dirh *parent, const std::string &name,
         const dos::dirid &was, const std::string &prefix)
{
	dos::ffblk ff;

	return searched(&ff,
	                dos::findsub(parent, name.c_str(), &was, prefix.c_str(),
	                             &ff, dos::FA_DIREC, nullptr));
}

/* findsub opens a subdirectory in the directory held, never through a
 * link and only while it is the directory that was listed there: after
 * the parent is renamed away it still finds its own subdirectories, and
 * a subdirectory removed, made a link (to itself moved away too) or
 * replaced by another directory gives NODIR. The files of a held
 * directory open in it, whatever searches came since. */
TEST(Findsub, OnlyTheDirectoryRead)
{
	TempDir t;
	for (const char *n :
	     {"P/A/IN.GIF", "P/B/IN.GIF", "P/C/IN.GIF", "P/D/IN.GIF",
	      "P/E/IN.GIF", "P/F.GIF", "OTHER/X.GIF", "Q/P.GIF"})
		put_file(t.at(n), text(n));
	std::map<std::string, dos::dirid> subs;
	dos::dirh *p = readheld(t.at("P") + "/", &subs);
	ASSERT_NE(p, nullptr);
	ASSERT_EQ(subs.size(), 5u);
	EXPECT_NE(subs["A"].ino, 0u);
	/* Another search, and the parent renamed and replaced. */
	EXPECT_EQ(foundin(t.at("Q"), 0).size(), 2u);
	fs::rename(t.at("P"), t.at("P.OLD"));
	put_file(t.at("P/F.GIF"), text("new"));
	const std::string pre = t.at("P") + "/";
	fs::remove_all(t.at("P.OLD/B"));
	fs::rename(t.at("P.OLD/C"), t.at("C.OUT"));
	fs::create_directory_symlink(t.at("C.OUT"), t.at("P.OLD/C"));
	fs::rename(t.at("P.OLD/D"), t.at("D.OLD"));
	fs::rename(t.at("OTHER"), t.at("P.OLD/D"));
	const std::string end = std::to_string(-1);
	const std::vector<std::string> nodir = {std::to_string(dos::NODIR)};
	EXPECT_EQ(foundsub(p, "A", subs["A"], pre + "A/"),
	          (std::vector<std::string>{end, "IN.GIF"}));
	EXPECT_EQ(foundsub(p, "B", subs["B"], pre + "B/"), nodir);
	EXPECT_EQ(foundsub(p, "C", subs["C"], pre + "C/"), nodir);
	EXPECT_EQ(foundsub(p, "D", subs["D"], pre + "D/"), nodir);
	/* Without an identity to compare, any directory there. */
	EXPECT_EQ(foundsub(p, "D", {0, 0}, pre + "D/"),
	          (std::vector<std::string>{end, "X.GIF"}));
	EXPECT_EQ(foundsub(p, "C", {0, 0}, pre + "C/"), nodir);
	EXPECT_EQ(foundsub(p, "F.GIF", {0, 0}, pre + "F.GIF/"), nodir);
	/* Its files by the prefix it was searched with. */
	const std::string f = t.at("P") + "/F.GIF";
	FILE *fp = dos::fopenrd(f.c_str(), dos::RDWALK, p);
	ASSERT_NE(fp, nullptr);
	EXPECT_EQ(contents(fp), "P/F.GIF");
	fclose(fp);
	fp = dos::fopenrd(f.c_str(), dos::RDWALK);
	ASSERT_NE(fp, nullptr);
	EXPECT_EQ(contents(fp), "new");
	fclose(fp);
	/* Two holds: the directory stays open until the last goes. */
	EXPECT_EQ(dos::dirhold(p), p);
	dos::dirclose(p);
	EXPECT_EQ(foundsub(p, "E", subs["E"], pre + "E/"),
	          (std::vector<std::string>{end, "IN.GIF"}));
	dos::dirclose(p);
	dos::aheadend();
}

} // namespace
