// SPDX-License-Identifier: ISC
/* End-to-end tests with the file system as an adversary: special files,
 * links, permissions, odd names, long paths, huge directories, files that
 * change while the program runs, output that cannot be written, and a
 * proof that nothing is ever written. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "testutil.h"

namespace fs = std::filesystem;
using gifgen::Bytes;
using Args = std::vector<std::string>;

namespace
{

const std::string kSep = "        ----------\n";

using gifgen::header;

Bytes
cat(Bytes a, const Bytes &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

/* The line a 13-byte header of 8 x 8 and 2 colors gives for path. */
std::string
line(const std::string &path)
{
	return "         13    8 x    8 @   2 " + path + "\n";
}

class Hostile : public testing::Test
{
      protected:
	TempDir t;

	void put(const std::string &name, const Bytes &b = header(8, 8, 0))
	{
		put_file(t.at(name), b);
	}
	Outcome run(const Args &args, StdoutKind kind = TO_FILE,
	            bool drop = false, const Args &env = {})
	{
		return run_in(t.path, program(TAVRO_BIN), args, kind, drop,
		              env);
	}
	/* A run with the fault library preloaded, its faults set by the
	 * variables faults (NAME=VALUE). */
	Outcome run_faulted(const Args &args, const Args &faults)
	{
		Args env = {"LD_PRELOAD=" FAULTS_LIB,
		            "ASAN_OPTIONS=verify_asan_link_order=0"};
		env.insert(env.end(), faults.begin(), faults.end());
		return run(args, TO_FILE, false, env);
	}
	/* s with each '|' the separator the program writes. */
	std::string w(const std::string &s)
	{
		return written(program(TAVRO_BIN), s);
	}
	void expect(const Args &args, const std::string &out, int status = 0)
	{
		Outcome o = run(args);
		EXPECT_EQ(o.out, out);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, status);
	}
	/* The lines for the names of dir, in the directory's own order. */
	std::string inorder(const std::string &dir,
	                    const std::map<std::string, std::string> &lines)
	{
		std::string s;
		for (const auto &e : fs::directory_iterator(t.at(dir))) {
			auto it = lines.find(e.path().filename().string());
			if (it != lines.end())
				s += it->second;
		}
		return s;
	}
	/* A bound UNIX socket left in the file system. */
	void socketfile(const std::string &name)
	{
		int s = socket(AF_UNIX, SOCK_STREAM, 0);
		struct sockaddr_un sa = {};
		std::string p = t.at(name);
		ASSERT_GE(s, 0);
		ASSERT_LT(p.size(), sizeof sa.sun_path);
		sa.sun_family = AF_UNIX;
		memcpy(sa.sun_path, p.c_str(), p.size() + 1);
		ASSERT_EQ(bind(s, (struct sockaddr *)&sa, sizeof sa), 0);
		close(s);
	}
	/* FIFO, socket, device, links of every kind, beside one real file. */
	void specials(const std::string &dir)
	{
		put(dir + "/REAL.GIF");
		ASSERT_EQ(mkfifo(t.at(dir + "/FIFO.GIF").c_str(), 0644), 0);
		socketfile(dir + "/SOCK.GIF");
		if (is_root()) {
			ASSERT_EQ(mknod(t.at(dir + "/DEV.GIF").c_str(),
			                S_IFCHR | 0666, makedev(1, 3)),
			          0);
		}
		fs::create_symlink("/dev/null", t.at(dir + "/NULL.GIF"));
		fs::create_symlink("gone", t.at(dir + "/DANGLE.GIF"));
		fs::create_symlink("LOOP.GIF", t.at(dir + "/LOOP.GIF"));
		fs::create_symlink("FIFO.GIF", t.at(dir + "/TOFIFO.GIF"));
		fs::create_symlink("REAL.GIF", t.at(dir + "/LINK.GIF"));
		fs::create_directories(t.at(dir + "/SUB.GIF"));
	}
};

const char *const kSpecials[] = {"FIFO.GIF",   "SOCK.GIF",   "DEV.GIF",
                                 "NULL.GIF",   "DANGLE.GIF", "LOOP.GIF",
                                 "TOFIFO.GIF", "SUB.GIF"};

TEST_F(Hostile, SpecialFilesAreNeverListed)
{
	specials("D");
	const std::map<std::string, std::string> lines = {
	    {"REAL.GIF", line(w("D|REAL.GIF"))},
	    {"LINK.GIF", line(w("D|LINK.GIF"))}};
	expect({"-s", "D"}, inorder("D", lines));
	Args args = {"-s"};
	std::string want;
	for (const char *n : kSpecials) {
		args.push_back(std::string("D\\") + n);
		want += "BAD TARGET D\\" + std::string(n) + "\n";
	}
	expect(args, want);
}

TEST_F(Hostile, PermissionsThatBite)
{
	Unprivileged u(TAVRO_BIN);
	if (u.prog.empty())
		GTEST_SKIP() << "the program cannot run unprivileged here";
	put("NOSEARCH/A.GIF");
	put("NOREAD/A.GIF");
	put("OPEN.GIF");
	ASSERT_EQ(chmod(t.path.c_str(), 0755), 0);
	ASSERT_EQ(chmod(t.at("NOSEARCH").c_str(), 0644), 0);
	ASSERT_EQ(chmod(t.at("NOREAD").c_str(), 0), 0);
	/* Root ignores permission bits: those runs drop to an ordinary user. */
	Outcome o = run_in(t.path, u.prog,
	                   {"NOSEARCH", "NOREAD", "NOREAD\\A.GIF", "OPEN.GIF"},
	                   TO_FILE, true);
	EXPECT_EQ(o.out, w("   NOSEARCH|A.GIF       : ERROR OPENING FILE\n"
	                   "BAD TARGET NOREAD\n"
	                   "BAD TARGET NOREAD\\A.GIF\n") +
	                     line("OPEN.GIF"));
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
}

/* A file named as it is spelled needs no read of its directory, only the
 * right to search it; the same name in another case needs the read. */
TEST_F(Hostile, NamedInADirectoryThatCannotBeRead)
{
	Unprivileged u(TAVRO_BIN);
	if (u.prog.empty())
		GTEST_SKIP() << "the program cannot run unprivileged here";
	put("XONLY/A.GIF");
	ASSERT_EQ(chmod(t.path.c_str(), 0755), 0);
	ASSERT_EQ(chmod(t.at("XONLY").c_str(), 0111), 0);
	Outcome o = run_in(t.path, u.prog, {"XONLY\\A.GIF", "XONLY\\a.gif"},
	                   TO_FILE, true);
	EXPECT_EQ(o.out, line("XONLY\\A.GIF") + "BAD TARGET XONLY\\a.gif\n");
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
}

TEST_F(Hostile, SizeThatCannotBeTaken)
{
	/* A kernel file is regular but has no end to seek to. */
	if (access("/proc/self/status", R_OK) != 0)
		GTEST_SKIP() << "no /proc here";
	put("A.GIF");
	expect({"/proc/self/status", "A.GIF", "-s"},
	       "   /proc/self/status    : ERROR READING SIZE\n" +
	           line("A.GIF"));
	expect({"-l", "/proc/self/status"},
	       "   /proc/self/status    : ERROR READING SIZE\n" + kSep);
	/* Unlisted under -f, unchecked under -t: the status tells. */
	expect({"-f", "/proc/self/status", "A.GIF"}, "A.GIF\n", 2);
	expect({"-t", "/proc/self/status"},
	       "   /proc/self/status    : ERROR READING SIZE\n", 2);
	expect({"-t", "-f", "/proc/self/status"}, "", 2);
}

TEST_F(Hostile, OddNames)
{
	const std::string longname = std::string(251, 'L') + ".GIF";
	const char *names[] = {"with space.gif", "\xc3\xa9t\xc3\xa9.gif",
	                       "\xff\xfe.gif", "-dash.gif", "--l.gif"};
	std::map<std::string, std::string> lines, plain;
	for (const char *n : names) {
		put(std::string("D/") + n);
		lines[n] = line(w("D|") + n);
		plain[n] = line(n);
	}
	put("D/" + longname);
	lines[longname] = line(w("D|") + longname);
	plain[longname] = line(longname);
	expect({"D"}, inorder("D", lines));
	Outcome o = run_in(t.at("D"), program(TAVRO_BIN), {"*"});
	EXPECT_EQ(o.out, inorder("D", plain));
	EXPECT_EQ(o.status, 0);
	expect({"D\\with space.gif", "d\\WITH SPACE.GIF"},
	       line("D\\with space.gif") + line("d\\with space.gif"));
}

/* A name with a control character, which no DOS name holds, could forge
 * a line of a -f list or drive the terminal: such a name is never listed,
 * and named as a target it is a bad target. Other bytes print as they
 * stand. */
TEST_F(Hostile, ControlCharactersInNames)
{
	const std::string evil[] = {
	    "OK.GIF\nEVIL.GIF", "ESC\x1b[2J.GIF", "CR\rX.GIF",   "TAB\t.GIF",
	    "DEL\x7f.GIF",      "\x01.GIF",       "END.GIF\x1f",
	};
	const std::string fine[] = {"OK.GIF", "EVIL.GIF",
	                            "\xc3\xa9t\xc3\xa9.GIF", "\xff\x80~.GIF",
	                            " !.GIF"};
	std::map<std::string, std::string> plain, lines, paths;
	for (const std::string &n : evil)
		put("D/" + n);
	for (const std::string &n : fine) {
		put("D/" + n);
		plain[n] = line(n);
		lines[n] = line("D\\" + n);
		paths[n] = "D\\" + n + "\n";
	}
	Outcome o = run_in(t.at("D"), program(TAVRO_BIN), {"*"});
	EXPECT_EQ(o.out, inorder("D", plain));
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
	expect({"-s", "D\\*.GIF"}, inorder("D", lines));
	o = run({"-f", "D\\*"}, TO_PIPE);
	EXPECT_EQ(o.out, inorder("D", paths));
	EXPECT_EQ(o.status, 0);
	for (const std::string &n : evil) {
		SCOPED_TRACE(testing::PrintToString(n));
		std::string lower = n;
		for (char &ch : lower)
			ch = (char)tolower((unsigned char)ch);
		expect({"D\\" + n, "d\\" + lower, "D\\OK.GIF"},
		       "BAD TARGET D\\" + n + "\nBAD TARGET d\\" + lower +
		           "\n" + line("D\\OK.GIF"));
	}
}

/* Every name the listing takes from a directory opens as that file.
 * Names that DOS rules cannot name, with a backslash or beginning with a
 * drive, are skipped as names with control characters are; a file named
 * NUL is that file, not the discard device. */
TEST_F(Hostile, ListedNamesOpenAsListed)
{
	const Bytes big = header(16, 16, 0);
	for (const char *n : {"D/back\\slash.gif", "D/c:x.gif", "D/q:y.gif",
	                      "D/NUL", "D/nul.gif", "D/ab:c.gif", "D/OK.GIF"})
		put(n);
	put("D/x.gif", big);
	const std::string x = "         13   16 x   16 @   2 ";
	const std::map<std::string, std::string> plain = {
	    {"NUL", line("NUL")},         {"nul.gif", line("nul.gif")},
	    {"ab:c.gif", line("ab:c.gif")}, {"OK.GIF", line("OK.GIF")},
	    {"x.gif", x + "x.gif\n"}};
	std::map<std::string, std::string> lines;
	for (const auto &e : plain)
		if (e.first != "NUL")
			lines[e.first] = line(w("D|") + e.first);
	lines["x.gif"] = x + w("D|x.gif\n");
	for (const Args &a : {Args{"*"}, Args{"-s", "*"}, Args{"-s", "*.gif"},
	                      Args{"-s", "*:*"}}) {
		SCOPED_TRACE(testing::PrintToString(a));
		std::map<std::string, std::string> want;
		for (const auto &e : plain)
			if (a.back() == "*" ||
			    (a.back() == "*.gif" && e.first.find('.') !=
			                                std::string::npos) ||
			    (a.back() == "*:*" && e.first == "ab:c.gif"))
				want.insert(e);
		Outcome o = run_in(t.at("D"), program(TAVRO_BIN), a);
		EXPECT_EQ(o.out, inorder("D", want));
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 0);
	}
	expect({"-s", "D"}, inorder("D", lines));
	Outcome o = run_in(t.at("D"), program(TAVRO_BIN),
	                   {"-s", "NUL", "nul", "c:x.gif", "D:\\x.gif"});
	/* As DOS reads them: c:x.gif is x.gif on drive C:, and D: names no
	 * drive. */
	EXPECT_EQ(o.out, line("NUL") + line("NUL") + x +
	                     "c:x.gif\nBAD TARGET D:\\x.gif\n");
	EXPECT_EQ(o.status, 0);
	expect({"-s", "D\\c:x.gif", "D\\NUL", "D\\back\\slash.gif"},
	       "BAD TARGET D\\c:x.gif\n" + line("D\\NUL") +
	           "BAD TARGET D\\back\\slash.gif\n");
}

/* Directories n deep, each named comp, below base, made one level at a
 * time: their whole path is longer than the host takes at once. */
void
mkdeep(const std::string &base, const std::string &comp, int n,
       const char *file)
{
	int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY), next;
	ASSERT_GE(fd, 0);
	for (int i = 0; i < n; i++) {
		ASSERT_EQ(mkdirat(fd, comp.c_str(), 0755), 0);
		next = openat(fd, comp.c_str(), O_RDONLY | O_DIRECTORY);
		close(fd);
		ASSERT_GE(fd = next, 0);
	}
	if (file != nullptr) {
		Bytes b = header(8, 8, 0);
		int f = openat(fd, file, O_WRONLY | O_CREAT, 0644);
		ASSERT_GE(f, 0);
		ASSERT_EQ(write(f, b.data(), b.size()), (ssize_t)b.size());
		close(f);
	}
	close(fd);
}

/* Removes what mkdeep made below base, again one level at a time. */
void
rmdeep(int dirfd, const std::string &name, const std::string &comp)
{
	int fd = openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY);
	if (fd < 0)
		return;
	rmdeep(fd, comp, comp);
	unlinkat(fd, "N.GIF", 0);
	close(fd);
	unlinkat(dirfd, name.c_str(), AT_REMOVEDIR);
}

TEST_F(Hostile, PathsNearTheHostLimit)
{
	/* Components of 200 bytes: 20 of them come near PATH_MAX (4096),
	 * 21 pass it. */
	const std::string comp(200, 'p');
	std::string near;
	for (int i = 0; i < 20; i++)
		near += (i ? "\\" : "") + comp;
	std::string over = near + "\\" + comp;
	mkdeep(t.path, comp, 21, nullptr);
	rmdeep(AT_FDCWD, t.at(comp), comp);
	mkdeep(t.path, comp, 20, "N.GIF");
	ASSERT_LT(near.size() + 6, (size_t)PATH_MAX);
	ASSERT_GT(near.size() + 6, (size_t)PATH_MAX - 250);
	expect({near, near + "\\n.gif"},
	       line(near + w("|N.GIF")) + line(near + "\\N.GIF"));
	/* The host refuses the longer path: nothing to list. */
	expect({over + "\\N.GIF", over},
	       "BAD TARGET " + over + "\\N.GIF\nBAD TARGET " + over + "\n");
	rmdeep(AT_FDCWD, t.at(comp), comp);
}

TEST_F(Hostile, TwoHundredThousandFiles)
{
	const int n = 200000;
	/* Names of a few files, so that the test needs directory entries,
	 * not a block and an inode for each name; a file takes some 65 000
	 * names at most. */
	const int sources = 8;
	for (int k = 0; k < sources; k++)
		put("ONE" + std::to_string(k) + ".GIF");
	fs::create_directories(t.at("BIG"));
	for (int i = 0; i < n; i++) {
		std::string src =
		    t.at("ONE" + std::to_string(i % sources) + ".GIF");
		std::string name = t.at("BIG/F" + std::to_string(i) + ".GIF");
		ASSERT_EQ(link(src.c_str(), name.c_str()), 0);
	}
	std::string want;
	for (const auto &e : fs::directory_iterator(t.at("BIG")))
		want += line(w("BIG|") + e.path().filename().string());
	Outcome o = run({"BIG"});
	EXPECT_EQ(o.status, 0);
	EXPECT_EQ(o.err, "");
	EXPECT_TRUE(o.out == want) << "the listing differs";
	/* The list of 200 000 short paths and little else; a sanitizer's
	 * shadow memory would not fit the bound. */
	if (!TAVRO_SANITIZED) {
		EXPECT_LT(o.maxrss, 4096 + n * 100 / 1024);
	}
}

TEST_F(Hostile, FileShrinksAfterItsSizeWasTaken)
{
	Bytes b = header(8, 8, 0x80);
	gifgen::colmap(b, 2);
	gifgen::idesc(b, 0, 0, 8, 8, 0);
	gifgen::chain(b, 2, {255, 255, 255, 255});
	gifgen::term(b);
	ASSERT_EQ(b.size(), 1056u);
	put("A.GIF", b);
	Outcome o = run_faulted(
	    {"-l", "A.GIF"}, {"TAVRO_FAULT_SHRINK=" + t.at("A.GIF") + ":500"});
	EXPECT_EQ(o.out, " G-    1056    8 x    8 @   2 C1 P1 B0   A.GIF\n"
	                 "        ERROR IN IMAGE\n" +
	                     kSep);
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
	EXPECT_EQ(fs::file_size(t.at("A.GIF")), 500u);
}

/* A file that grows after its size was taken is walked as it was
 * measured: the bytes added count as the end of the file, so the summary
 * line, the walk and the extra count agree. */
TEST_F(Hostile, FileGrowsAfterItsSizeWasTaken)
{
	Bytes img = header(8, 8, 0x80);
	gifgen::colmap(img, 2);
	gifgen::idesc(img, 0, 0, 8, 8, 0);
	gifgen::chain(img, 2, {255, 10});
	Bytes tail;
	gifgen::idesc(tail, 0, 0, 4, 4, 0);
	gifgen::chain(tail, 2, {3});
	gifgen::term(tail);
	tail.insert(tail.end(), {1, 2, 3, 4});
	Bytes term = img;
	gifgen::term(term);
	const std::string sum = " G-%8zu    8 x    8 @   2 C1 P1 B0   A.GIF\n";
	const std::string gs = "        GS      265BY     2BL C2    8 x    8 @ "
	                       "  2    0L    0T\n";
	struct Case {
		const char *what;
		Bytes first, added;
		Args args;
		std::string walk;
	} cases[] = {
	    {"ends at the terminator",
	     term,
	     {'x', 'y', 'z'},
	     {"-l"},
	     gs + "        GIF terminator\n"},
	    {"one byte behind the terminator",
	     cat(term, {7}),
	     {8, 9},
	     {"-l"},
	     gs + "        GIF terminator and 1 extra characters\n"},
	    {"no terminator yet",
	     img,
	     tail,
	     {"-l"},
	     gs + "        UNEXPECTED EOF!\n"},
	    {"cut inside the chain",
	     Bytes(img.begin(), img.end() - 5),
	     Bytes(img.end() - 5, img.end()),
	     {"-l"},
	     "        ERROR IN IMAGE\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		put("A.GIF", c.first);
		put("ADD", c.added);
		Args args = c.args;
		args.push_back("A.GIF");
		Outcome o =
		    run_faulted(args, {"TAVRO_FAULT_GROW=" + t.at("A.GIF") +
		                       ":" + t.at("ADD")});
		char s[128];
		snprintf(s, sizeof s, sum.c_str(), c.first.size());
		EXPECT_EQ(o.out, s + c.walk + kSep);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 0);
		EXPECT_EQ(fs::file_size(t.at("A.GIF")),
		          c.first.size() + c.added.size());
	}
}

/* Too short for a header when it was measured: not a GIF, even if the
 * header is whole by the time it would be read. */
TEST_F(Hostile, FileTooShortWhenMeasured)
{
	Bytes h = header(8, 8, 0);
	put("A.GIF", Bytes(h.begin(), h.begin() + 10));
	put("ADD", Bytes(h.begin() + 10, h.end()));
	Outcome o =
	    run_faulted({"-s", "A.GIF"}, {"TAVRO_FAULT_GROW=" + t.at("A.GIF") +
	                                  ":" + t.at("ADD")});
	EXPECT_EQ(o.out, "   A.GIF                : NOT A GIF FILE\n");
	EXPECT_EQ(o.status, 0);
	EXPECT_EQ(fs::file_size(t.at("A.GIF")), 13u);
}

/* The lines of a text, each with its line end. */
std::vector<std::string>
lines_of(const std::string &s)
{
	std::vector<std::string> v;
	std::istringstream in(s);
	std::string l;

	while (std::getline(in, l))
		v.push_back(l + "\n");
	return v;
}

/* A directory that changes while it is read loses no file that stays in
 * it: a file that goes away or comes meanwhile may be listed or not. The
 * fault strikes right after the first entry that the expansion's read of
 * D gives, the probe of D\*.* having opened the directory first. */
TEST_F(Hostile, DirectoryChangesWhileItIsRead)
{
	const struct {
		const char *what, *var, *arg;
	} cases[] = {
	    {"removed", "TAVRO_FAULT_UNLINK", "D/B.GIF"},
	    {"renamed", "TAVRO_FAULT_RENAME", "D/B.GIF:D/E.GIF"},
	    {"made a directory", "TAVRO_FAULT_MKDIR", "D/B.GIF"},
	    {"made a FIFO", "TAVRO_FAULT_MKFIFO", "D/B.GIF"},
	    {"created", "TAVRO_FAULT_CREATE", "D/Z.GIF"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		fs::remove_all(t.at("D"));
		for (const char *n : {"A.GIF", "B.GIF", "C.GIF"})
			put(std::string("D/") + n);
		std::string arg = c.arg;
		size_t colon = arg.find(':');
		arg = colon == std::string::npos
		          ? t.at(arg)
		          : t.at(arg.substr(0, colon)) + ":" +
		                t.at(arg.substr(colon + 1));
		Outcome o =
		    run_faulted({"-s", "D"}, {"TAVRO_FAULT_READ=2",
		                              std::string(c.var) + "=" + arg});
		EXPECT_EQ(o.err, "");
		/* A name read as a file once it was none is a read error. */
		EXPECT_EQ(o.status, o.out.find(": ERROR READING FILE\n") ==
		                            std::string::npos
		                        ? 0
		                        : 2);
		/* The two that stay, once each; any other line is of a name
		 * that came or went. */
		int stayed = 0;
		for (const std::string &l : lines_of(o.out)) {
			if (l == line(w("D|A.GIF")) || l == line(w("D|C.GIF")))
				stayed++;
			else
				EXPECT_TRUE(
				    l.find(w("D|B.GIF")) != std::string::npos ||
				    l.find(w("D|E.GIF")) != std::string::npos ||
				    l.find(w("D|Z.GIF")) != std::string::npos)
				    << l;
		}
		EXPECT_EQ(stayed, 2) << o.out;
	}
}

/* What a target names is decided once, when the expansion first looks at
 * it: a directory that held no ordinary file then is a bad target, even
 * if a file comes into it right after, and never lists the directory
 * around it. The fault creates the file before the second opendir, the
 * first being the look at the target. */
TEST_F(Hostile, FileArrivesAfterTheTargetWasLookedAt)
{
	put("TOP.GIF");
	fs::create_directories(t.at("PICS"));
	fs::create_directories(t.at("E/SUB"));
	put("E/SUB/IN.GIF");
	const struct {
		const char *dir; /* where the program runs */
		const char *target;
		const char *created;
	} cases[] = {
	    {"", "PICS", "PICS/NEW.GIF"},
	    {"E/SUB", "..", "E/NEW.GIF"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.target);
		Outcome o = run_in(
		    t.at(c.dir), program(TAVRO_BIN), {"-s", c.target}, TO_FILE,
		    false,
		    {"LD_PRELOAD=" FAULTS_LIB,
		     "ASAN_OPTIONS=verify_asan_link_order=0",
		     "TAVRO_FAULT_DIRS=2",
		     std::string("TAVRO_FAULT_CREATE=") + t.at(c.created)});
		EXPECT_EQ(o.out, std::string("BAD TARGET ") + c.target + "\n");
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 0);
		fs::remove(t.at(c.created));
	}
}

/* An I/O error while a file is read is the system's failure, not the
 * file's: the file gets its ERROR READING FILE line, with or without -s,
 * in place of the line that would blame its structure; the walk's lines
 * before it stay; and the run ends with status 2, which alone tells of it
 * under -f. Each file is cut by the error at every offset. */
TEST_F(Hostile, ReadErrorsOfFiles)
{
	const std::string err = "   A.GIF                : ERROR READING FILE\n";
	/* Every closing line has its offsets: the global map, an extension,
	 * an image with a map of its own and one without, the terminator,
	 * and bytes behind it or none. */
	Bytes a = header(8, 8, 0x80);
	gifgen::colmap(a, 2);
	gifgen::ext(a, 254, {5});
	gifgen::idesc(a, 0, 0, 8, 8, 0x81);
	gifgen::colmap(a, 4);
	gifgen::chain(a, 2, {7});
	gifgen::idesc(a, 0, 0, 8, 8, 0);
	gifgen::chain(a, 2, {3, 2});
	gifgen::term(a);
	for (const Bytes &b : {a, cat(a, {1, 2})}) {
		put("A.GIF", b);
		const Outcome whole = run({"-l", "A.GIF"});
		ASSERT_EQ(whole.status, 0);
		const std::vector<std::string> lines = lines_of(whole.out);
		ASSERT_GE(lines.size(), 3u);
		const Outcome plain = run({"A.GIF"});
		size_t kept = 1;   /* lines of the walk before the error */
		bool clean = false; /* the error came after the last read */
		for (size_t n = 0; n <= b.size(); n++) {
			SCOPED_TRACE(n);
			const Args eio = {"TAVRO_FAULT_EIO=" + t.at("A.GIF") +
			                  ":" + std::to_string(n)};
			Outcome o = run_faulted({"-l", "A.GIF"}, eio);
			EXPECT_EQ(o.err, "");
			if (clean || o.status == 0) {
				/* Bytes behind the terminator's next one are
				 * never read; once every byte the walk reads
				 * was given, no error at all. */
				EXPECT_GE(n, 13u);
				EXPECT_EQ(o.out, whole.out);
				EXPECT_EQ(o.status, 0);
				EXPECT_EQ(kept, lines.size() - 2);
				clean = true;
				continue;
			}
			EXPECT_NE(n, b.size());
			EXPECT_EQ(o.status, 2);
			/* The other options at a few offsets. */
			const bool few = n % 100 == 0 || (n > 10 && n < 15);
			if (n < 13) {
				EXPECT_EQ(o.out, err + kSep);
				for (const Args &a :
				     {Args{"A.GIF"}, Args{"-s", "A.GIF"}}) {
					Outcome p = run_faulted(a, eio);
					EXPECT_EQ(p.out, err);
					EXPECT_EQ(p.status, 2);
				}
			} else {
				/* The walk's own lines up to the error, in
				 * order, never fewer as more is read. */
				std::vector<std::string> got =
				    lines_of(o.out);
				ASSERT_GE(got.size(), 3u) << o.out;
				EXPECT_EQ(got[got.size() - 2], err);
				EXPECT_EQ(got.back(), kSep);
				size_t k = got.size() - 2;
				EXPECT_LE(k, lines.size() - 2) << o.out;
				EXPECT_GE(k, kept) << o.out;
				kept = std::max(kept, k);
				EXPECT_TRUE(std::equal(got.begin(),
				                       got.begin() + (long)k,
				                       lines.begin()))
				    << o.out;
				/* The header read whole: no error without
				 * -l, which reads nothing more. */
				if (few) {
					Outcome p = run_faulted({"A.GIF"}, eio);
					EXPECT_EQ(p.out, plain.out);
					EXPECT_EQ(p.status, 0);
				}
			}
			if (few) {
				Outcome f =
				    run_faulted({"-f", "-l", "A.GIF"}, eio);
				EXPECT_EQ(f.out, n < 13 ? "" : "A.GIF\n");
				EXPECT_EQ(f.status, n < 13 ? 2 : 0);
			}
		}
		EXPECT_TRUE(clean);
	}
	/* Status 5 for a listing that cannot be written comes first. */
	put("A.GIF", example_a());
	Outcome o = run_in(
	    t.path, "/bin/sh",
	    {"-c", "exec \"$0\" -l A.GIF >/dev/full", TAVRO_BIN}, TO_FILE,
	    false,
	    {"LD_PRELOAD=" FAULTS_LIB, "ASAN_OPTIONS=verify_asan_link_order=0",
	     "TAVRO_FAULT_EIO=" + t.at("A.GIF") + ":20"});
	EXPECT_EQ(o.err, "ERROR WRITING STDOUT\n");
	EXPECT_EQ(o.status, 5);
}

/* Under -t a read error is no verdict on the file: the file gets its
 * ERROR READING FILE line and no damage line, -f lists it neither way, and
 * the run ends with 2, not 1. Damage found before the error still counts:
 * the file's line, then the error line, and status 2 over 1. */
TEST_F(Hostile, ReadErrorsUnderTest)
{
	const std::string err = "   A.GIF                : ERROR READING FILE\n";
	Bytes a = header(40, 30, 0x81);
	gifgen::colmap(a, 4);
	gifgen::image(a, 0, 0, 40, 30, 2, false, false);
	gifgen::image(a, 0, 0, 40, 30, 2, true, true, 1);
	gifgen::term(a);
	put("A.GIF", a);
	const Outcome whole = run({"-t", "A.GIF"});
	ASSERT_EQ(whole.status, 0) << whole.out;
	for (size_t n : {(size_t)13, a.size() / 2, a.size() - 2}) {
		SCOPED_TRACE(n);
		const Args eio = {"TAVRO_FAULT_EIO=" + t.at("A.GIF") + ":" +
		                  std::to_string(n)};
		const Outcome l = run_faulted({"-l", "A.GIF"}, eio);
		ASSERT_EQ(l.status, 2) << l.out;
		Outcome o = run_faulted({"-t", "-l", "A.GIF"}, eio);
		EXPECT_EQ(o.out, l.out);
		EXPECT_EQ(o.status, 2);
		o = run_faulted({"-t", "A.GIF"}, eio);
		EXPECT_EQ(o.out, whole.out + err);
		EXPECT_EQ(o.status, 2);
		o = run_faulted({"-t", "-f", "A.GIF"}, eio);
		EXPECT_EQ(o.out, "");
		EXPECT_EQ(o.status, 2);
	}
	/* The first image's data cut short, then the file fails to read. */
	Bytes b = header(8, 8, 0);
	gifgen::idesc(b, 0, 0, 8, 8, 0);
	gifgen::chain(b, 2, {3, 2});
	gifgen::idesc(b, 0, 0, 8, 8, 0);
	gifgen::chain(b, 2, {3, 2});
	gifgen::term(b);
	put("B.GIF", b);
	const Outcome damaged = run({"-t", "B.GIF"});
	ASSERT_EQ(damaged.status, 1) << damaged.out;
	const Args eio = {"TAVRO_FAULT_EIO=" + t.at("B.GIF") + ":" +
	                  std::to_string(b.size() - 3)};
	const Outcome o = run_faulted({"-t", "B.GIF"}, eio);
	const std::vector<std::string> lines = lines_of(damaged.out);
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_EQ(o.out, lines[0] + "   B.GIF                : ERROR READING "
	                            "FILE\n" + lines[1]);
	EXPECT_EQ(o.status, 2);
}

/* A directory whose reading fails midway lists nothing: it is a bad
 * target, as a directory that cannot be read at all, and the run ends with
 * status 2, so that a consumer of -f never takes a part for the whole. */
TEST_F(Hostile, ReadErrorsOfDirectories)
{
	for (int i = 0; i < 30; i++)
		put("D/F" + std::to_string(i) + ".GIF");
	put("OK.GIF");
	const struct {
		Args args;
		std::string out;
		int status;
	} cases[] = {
	    {{"D"}, "BAD TARGET D\n", 2},
	    {{"D\\*.GIF"}, "BAD TARGET D\\*.GIF\n", 2},
	    {{"d\\f1.gif"}, "BAD TARGET d\\f1.gif\n", 2},
	    {{"-l", "D", "OK.GIF"},
	     "BAD TARGET D\n" + kSep +
	         "  -      13    8 x    8 @   2 C1 P1 B0   OK.GIF\n"
	         "        UNEXPECTED EOF!\n" +
	         kSep,
	     2},
	    {{"-f", "D", "OK.GIF"}, "OK.GIF\n", 2},
	    /* A file of the directory named exactly is found without
	     * reading it. */
	    {{"D\\F1.GIF"}, line("D\\F1.GIF"), 0},
	};
	for (int n : {0, 1, 10, 29}) {
		const Args eio = {"TAVRO_FAULT_EIODIR=" + t.at("D") + ":" +
		                  std::to_string(n)};
		for (const auto &c : cases) {
			SCOPED_TRACE(std::to_string(n) + " " +
			             testing::PrintToString(c.args));
			Outcome o = run_faulted(c.args, eio);
			EXPECT_EQ(o.out, c.out);
			EXPECT_EQ(o.err, "");
			EXPECT_EQ(o.status, c.status);
		}
		/* The current directory: its own message, and 3 first. */
		Outcome o = run_in(t.at("D"), program(TAVRO_BIN), {}, TO_FILE,
		                   false,
		                   {"LD_PRELOAD=" FAULTS_LIB,
		                    "ASAN_OPTIONS=verify_asan_link_order=0",
		                    eio[0]});
		EXPECT_EQ(o.out, "ERROR READING CURRENT DIRECTORY\n");
		EXPECT_EQ(o.status, 3);
	}
	/* Read to its end, the directory lists whole. */
	Outcome o = run_faulted({"-f", "D"},
	                        {"TAVRO_FAULT_EIODIR=" + t.at("D") + ":40"});
	EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 30);
	EXPECT_EQ(o.status, 0);
}

/* A directory that the system could not open or look up (an I/O error,
 * no handle left) could not be read: a bad target, and status 2. A name
 * that names nothing stays a bad target of status 0, and a file named as
 * typed needs no directory opened. */
TEST_F(Hostile, DirectoryTheSystemCannotOpen)
{
	put("D/A.GIF");
	put("B.GIF");
	const std::string bad = "BAD TARGET ";
	for (const char *err : {"EIO", "EMFILE"}) {
		const std::string dir =
		    "TAVRO_FAULT_DIRERR=" + t.at("D") + ":" + err;
		const std::string st =
		    "TAVRO_FAULT_STATERR=" + t.at("D/A.GIF") + ":" + err;
		const struct {
			Args args;
			std::string fault, out;
			int status;
		} cases[] = {
		    {{"D", "B.GIF"}, dir, bad + "D\n" + line("B.GIF"), 2},
		    {{"D\\*.GIF"}, dir, bad + "D\\*.GIF\n", 2},
		    {{"D\\a.gif"}, dir, bad + "D\\a.gif\n", 2},
		    {{"-f", "D", "B.GIF"}, dir, "B.GIF\n", 2},
		    {{"-t", "-f", "D"}, dir, "", 2},
		    {{"D\\A.GIF"}, dir, line("D\\A.GIF"), 0},
		    {{"D\\A.GIF"}, st, bad + "D\\A.GIF\n", 2},
		    {{"NONE", "B.GIF\\X", "B.GIF"},
		     dir,
		     bad + "NONE\n" + bad + "B.GIF\\X\n" + line("B.GIF"),
		     0},
		};
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(err) + " " +
			             testing::PrintToString(c.args));
			Outcome o = run_faulted(c.args, {c.fault});
			EXPECT_EQ(o.out, c.out);
			EXPECT_EQ(o.err, "");
			EXPECT_EQ(o.status, c.status);
		}
	}
}

/* A file that cannot be opened gets its line, and the plain listing's
 * status stays 0; under -f, where no line reaches anyone, and under -t,
 * where the file goes unchecked, the status is 2. */
TEST_F(Hostile, FileRemovedBeforeItIsOpened)
{
	Bytes whole = cat(header(8, 8, 0), {';'});
	for (const char *n : {"A.GIF", "B.GIF", "C.GIF"})
		put(std::string("D/") + n, whole);
	const std::string la = "         14    8 x    8 @   2 D\\A.GIF\n",
	                  lc = "         14    8 x    8 @   2 D\\C.GIF\n",
	                  lb =
	                      "   D\\B.GIF              : ERROR OPENING FILE\n";
	const struct {
		Args opts;
		std::string out;
		int status;
	} cases[] = {
	    {{}, la + lb + lc, 0},
	    {{"-s"}, la + lb + lc, 0},
	    {{"-f"}, "D\\A.GIF\nD\\C.GIF\n", 2},
	    {{"-t"}, la + lb + lc, 2},
	    {{"-t", "-f"}, "", 2},
	    {{"-l", "-f"}, "D\\A.GIF\nD\\C.GIF\n", 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.opts));
		Args args = c.opts;
		for (const char *n : {"D\\A.GIF", "D\\B.GIF", "D\\C.GIF"})
			args.push_back(n);
		Outcome o = run_faulted(args, {"TAVRO_FAULT_OPEN=D/B.GIF"});
		EXPECT_EQ(o.out, c.out);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, c.status);
		put("D/B.GIF", whole);
	}
}

/* A reading stream that cannot be made gives its file the line of a file
 * that cannot be opened, closes the file's handle and keeps nothing of
 * it (the sanitizers' leak check tells), at each file of a run. */
TEST_F(Hostile, ReadingStreamThatCannotBeMade)
{
	Bytes whole = cat(header(8, 8, 0), {';'});
	for (const char *n : {"A.GIF", "B.GIF", "C.GIF"})
		put(n, whole);
	const char *names[] = {"A.GIF", "B.GIF", "C.GIF"};
	for (int k = 1; k <= 3; k++) {
		for (const char *opt : {"-s", "-l"}) {
			SCOPED_TRACE(std::to_string(k) + " " + opt);
			std::string want;
			for (int i = 0; i < 3; i++) {
				char l[80];
				if (i == k - 1)
					snprintf(
					    l, sizeof l,
					    "   %-20s : ERROR OPENING FILE\n",
					    names[i]);
				else
					snprintf(l, sizeof l,
					         opt[1] == 'l'
					             ? "  -      14    8 x    "
					               "8 @   2 "
					               "C1 P1 B0   %s\n"
					             : "         14    8 x    "
					               "8 @   2 "
					               "%s\n",
					         names[i]);
				want += l;
				if (opt[1] == 'l' && i != k - 1)
					want += "        GIF terminator\n";
				if (opt[1] == 'l')
					want += kSep;
			}
			Outcome o = run_faulted(
			    {opt, "A.GIF", "B.GIF", "C.GIF"},
			    {"TAVRO_FAULT_COOKIE=" + std::to_string(k)});
			EXPECT_EQ(o.out, want);
			EXPECT_EQ(o.err, "");
			EXPECT_EQ(o.status, 0);
		}
	}
}

/* Every failure of the -f redirection ends with its one message and
 * status 5, with nothing on standard output, and the duplicate handle is
 * closed when no stream could be made on it. */
TEST_F(Hostile, RedirectionThatFails)
{
	put("A.GIF");
	const struct {
		const char *redir; /* of the program's standard output */
		Args args;
		const char *fault; /* the fdopen that fails; 0: none */
	} cases[] = {
	    {"", {"-f", "A.GIF"}, "1"}, /* no memory for the stream */
	    {"", {"-l", "-f", "-s", "A.GIF"}, "1"},
	    {"", {"-f", "-f", "A.GIF"}, "2"},      /* only the second fails */
	    {"1</dev/null", {"-f", "A.GIF"}, "0"}, /* open for reading */
	    {"1</dev/null", {"-f", "-f", "A.GIF"}, "0"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args) + c.redir + " " +
		             c.fault);
		Args a = {"-c", std::string("exec \"$0\" \"$@\" ") + c.redir,
		          TAVRO_BIN};
		a.insert(a.end(), c.args.begin(), c.args.end());
		Outcome o =
		    run_in(t.path, "/bin/sh", a, TO_FILE, false,
		           {"LD_PRELOAD=" FAULTS_LIB,
		            "ASAN_OPTIONS=verify_asan_link_order=0",
		            std::string("TAVRO_FAULT_FDOPEN=") + c.fault});
		EXPECT_EQ(o.out, "");
		EXPECT_EQ(o.err, "ERROR MODIFYING STDOUT\n");
		EXPECT_EQ(o.status, 5);
	}
}

/* -f opens the discard device and never makes one: where /dev/null is
 * missing or not a character device, the redirection fails and nothing
 * is created, truncated or written. Each case runs in a mount namespace
 * of its own, with an empty /dev. */
TEST_F(Hostile, DiscardDeviceIsNeverMade)
{
	put("A.GIF");
	TempDir keep;
	const std::string real = keep.at("null");
	put_file(real);
	const std::string prologue =
	    "mount --bind /dev/null \"$1\" && mount -t tmpfs none /dev || "
	    "exit 99\n";
	if (access(UNSHARE_BIN, X_OK) != 0)
		GTEST_SKIP() << "unshare is not installed";
	Outcome o = run_in(t.path, UNSHARE_BIN,
	                   {"-rm", "sh", "-c", prologue, TAVRO_BIN, real});
	if (o.status != 0)
		GTEST_SKIP() << "no mount namespace here: " << o.err;
	const struct {
		const char *setup, *out;
		int status;
	} cases[] = {
	    {"", "", 5},
	    {"echo keep >/dev/null", "null\nkeep\n", 5},
	    {"ln -s gone /dev/null", "null\n", 5},
	    {"mkfifo /dev/null", "null\n", 5},
	    {"mkdir /dev/null", "null\n", 5},
	    /* The real device, for comparison. */
	    {"touch /dev/null && mount --bind \"$1\" /dev/null",
	     "A.GIF\nnull\n", 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.setup);
		const std::string sh =
		    prologue + c.setup +
		    "\ntimeout 20 \"$0\" -f A.GIF; s=$?\n"
		    "ls -A /dev; [ -f /dev/null ] && cat /dev/null\nexit $s\n";
		o = run_in(t.path, UNSHARE_BIN,
		           {"-rm", "sh", "-c", sh, TAVRO_BIN, real});
		EXPECT_EQ(o.out, c.out);
		EXPECT_EQ(o.err,
		          c.status == 0 ? "" : "ERROR MODIFYING STDOUT\n");
		EXPECT_EQ(o.status, c.status);
	}
}

TEST_F(Hostile, OutputThatCannotBeWritten)
{
	put("A.GIF");
	const struct {
		const char *args;
		int status;
		const char *err;
	} cases[] = {
	    {"A.GIF", 5, "ERROR WRITING STDOUT\n"},
	    {"-l A.GIF", 5, "ERROR WRITING STDOUT\n"},
	    {"-f A.GIF", 5, "ERROR WRITING STDOUT\n"},
	    {"-x", 5, "ERROR WRITING STDOUT\n"},
	    {"NONE.GIF", 5, "ERROR WRITING STDOUT\n"},
	    /* After a second -f everything goes to the discard device. */
	    {"-f -f A.GIF", 0, ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args);
		std::string sh = "exec '" + std::string(TAVRO_BIN) + "' " +
		                 c.args + " > /dev/full";
		Outcome o = run_in(t.path, "/bin/sh", {"-c", sh});
		EXPECT_EQ(o.err, c.err);
		EXPECT_EQ(o.status, c.status);
		sh = "exec '" + std::string(TAVRO_BIN) + "' " + c.args +
		     " > /dev/null";
		o = run_in(t.path, "/bin/sh", {"-c", sh});
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, std::string(c.args) == "-x" ? 3 : 0);
	}
}

TEST_F(Hostile, ClosedPipeEndsQuietly)
{
	put("A.GIF");
	for (const Args &a : {Args{"A.GIF"}, Args{"-f", "A.GIF"}}) {
		SCOPED_TRACE(testing::PrintToString(a));
		Outcome o = run(a, TO_NOWHERE);
		EXPECT_EQ(o.status, 128 + SIGPIPE);
		EXPECT_EQ(o.err, "");
	}
}

/* The fixtures of the truncation sweep: both worked examples, an image
 * with its own map and an extension, and two images on a global map. */
std::vector<Bytes>
sweep_fixtures()
{
	std::vector<Bytes> fixtures(4);

	fixtures[0] = example_a();
	fixtures[1] = example_b();
	gifgen::sdesc(fixtures[2], 32, 32, 0x00);
	gifgen::image(fixtures[2], 0, 0, 32, 32, 1, true, false);
	gifgen::ext(fixtures[2], 1, {});
	gifgen::term(fixtures[2]);
	gifgen::sdesc(fixtures[3], 48, 32, 0xF2);
	gifgen::colmap(fixtures[3], 8);
	gifgen::image(fixtures[3], 8, 4, 24, 16, 8, true, true);
	gifgen::image(fixtures[3], 0, 0, 48, 32, 3, false, false);
	gifgen::term(fixtures[3]);
	return fixtures;
}

bool
starts(const std::string &l, const std::string &p)
{
	return l.compare(0, p.size(), p) == 0;
}

/* Whether l is a line of the walk: an extension, or an image. */
bool
walk_line(const std::string &l)
{
	return (starts(l, "        Extension: func ") ||
	        (l.size() > 11 && starts(l, "        ") &&
	         (l[8] == 'L' || l[8] == 'G') && (l[9] == 'I' || l[9] == 'S') &&
	         l[10] == ' ')) &&
	       l.find("BL") != std::string::npos;
}

/* Whether l is a line that closes a file's block. */
bool
closing_line(const std::string &l)
{
	static const char *const fixed[] = {"GIF terminator",
	                                    "UNEXPECTED EOF!",
	                                    "ERROR READING GLOBAL COLOR MAP",
	                                    "ERROR IN IMAGE DESCRIPTOR",
	                                    "ERROR IN LOCAL COLOR MAP",
	                                    "ERROR IN IMAGE",
	                                    "ERROR IN EXTENSION BLOCK"};
	for (const char *f : fixed)
		if (l == std::string("        ") + f)
			return true;
	const std::string pre = "        GIF terminator and ",
	                  post = " extra characters";
	if (!starts(l, pre) || l.size() <= pre.size() + post.size() ||
	    l.compare(l.size() - post.size(), post.size(), post) != 0)
		return false;
	std::string n =
	    l.substr(pre.size(), l.size() - pre.size() - post.size());
	return n.find_first_not_of("0123456789") == std::string::npos;
}

/* Every fixture cut at every offset: under -l each file that is still a
 * GIF gets its summary line, any number of image and extension lines,
 * and exactly one closing line before its separator. */
TEST_F(Hostile, TruncationSweep)
{
	std::vector<Bytes> fixtures = sweep_fixtures();

	fs::create_directories(t.at("CUT"));
	size_t gifs = 0, files = 0;
	for (size_t f = 0; f < fixtures.size(); f++)
		for (size_t k = 0; k <= fixtures[f].size(); k++) {
			Bytes b(fixtures[f].begin(),
			        fixtures[f].begin() + (long)k);
			put("CUT/F" + std::to_string(f) + "_" +
			        std::to_string(k) + ".GIF",
			    b);
			gifs += k >= 13;
			files++;
		}
	Outcome o = run({"-l", "CUT"});
	EXPECT_EQ(o.status, 0);
	EXPECT_EQ(o.err, "");

	auto summary = [&](const std::string &l) {
		return (starts(l, " G-") || starts(l, "  -")) &&
		       l.find(w(" CUT|F")) != std::string::npos &&
		       l.size() > 4 && l.compare(l.size() - 4, 4, ".GIF") == 0;
	};
	std::istringstream in(o.out);
	std::string l;
	std::vector<std::string> cur;
	size_t blocks = 0, listed = 0, whole = 0;
	while (std::getline(in, l)) {
		if (l + "\n" != kSep) {
			cur.push_back(l);
			continue;
		}
		blocks++;
		if (cur.empty())
			continue; /* not a GIF: only the separator */
		SCOPED_TRACE(cur[0]);
		ASSERT_GE(cur.size(), 2u);
		EXPECT_TRUE(summary(cur[0]));
		for (size_t i = 1; i + 1 < cur.size(); i++)
			EXPECT_TRUE(walk_line(cur[i])) << cur[i];
		EXPECT_TRUE(closing_line(cur.back())) << cur.back();
		whole += cur.back().rfind("        GIF terminator", 0) == 0;
		listed++;
		cur.clear();
	}
	EXPECT_TRUE(cur.empty());
	EXPECT_EQ(blocks, files);
	EXPECT_EQ(listed, gifs);
	EXPECT_GE(whole, fixtures.size());
}

/* The calls of an strace log of a run are opens only, none that creates
 * or truncates, none for writing but of the discard device with f set, none
 * of a special file; *opens counts them. */
void
expect_only_reads(const std::string &log, bool f, int *opens)
{
	std::ifstream in(log);
	std::string l;

	while (std::getline(in, l)) {
		/* "PID name(args) = result"; exits and signals are "+++ ..."
		 * and "--- ..." lines. */
		size_t b = l.find_first_not_of("0123456789 ");
		size_t e = l.find('(');
		if (b == std::string::npos || e == std::string::npos ||
		    l[b] == '+' || l[b] == '-')
			continue;
		std::string name = l.substr(b, e - b);
		ASSERT_TRUE(name == "open" || name == "openat" ||
		            name == "openat2")
		    << l;
		(*opens)++;
		/* The path is the one quoted argument; the flags stand behind
		 * it. Words of the path never count as flags. */
		size_t q = l.find('"', e), q2 = l.rfind('"');
		ASSERT_NE(q, std::string::npos) << l;
		std::string path = l.substr(q + 1, q2 - q - 1);
		std::string flags = l.substr(q2 + 1, l.rfind(" = ") - q2 - 1);
		/* Not even the discard device is made. */
		EXPECT_EQ(flags.find("O_CREAT"), std::string::npos) << l;
		EXPECT_EQ(flags.find("O_TRUNC"), std::string::npos) << l;
		bool writes = flags.find("O_WRONLY") != std::string::npos ||
		              flags.find("O_RDWR") != std::string::npos;
		EXPECT_TRUE(!writes || (path == "/dev/null" && f)) << l;
		const std::string base = path.substr(path.rfind('/') + 1);
		for (const char *n : kSpecials)
			EXPECT_NE(base, n) << l;
	}
}

/* Only reading: under every option nothing is created, renamed or
 * removed, nothing is opened for writing except the discard device under
 * -f, and the special files are never opened at all. */
TEST_F(Hostile, NothingIsEverWritten)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	specials("D");
	put("A.GIF", header(8, 8, 0x80));
	put("T.TXT", text("text"));
	put("S/B.GIF");
	put("N.GIF", [] {
		Bytes b;
		gifgen::sdesc(b, 8, 8, 0x00, 0, 49, "GIF89a");
		gifgen::gce(b, 0, 0, true, 1);
		gifgen::image(b, 0, 0, 8, 8, 1, true, false);
		gifgen::term(b);
		return b;
	}());
	const Args combos[] = {
	    {},
	    {"-l"},
	    {"-s"},
	    {"-l", "-s"},
	    {"-f"},
	    {"-f", "-l", "-s"},
	    {"-l", "-s", "-f"},
	    {"-c2", "-l"},
	    {"-wg1", "-hl100", "-s"},
	    {"-f", "-f"},
	    {"-x"},
	    {"-f", "-x"},
	    {"-9"},
	    {"-9", "-l", "-s"},
	    {"-f", "-9"},
	};
	TempDir logs;
	const std::string calls =
	    "open,openat,openat2,creat,rename,renameat,renameat2,unlink,"
	    "unlinkat,mkdir,mkdirat,rmdir,link,linkat,symlink,symlinkat,"
	    "truncate,ftruncate,chmod,fchmod,fchmodat,chown,fchown,fchownat,"
	    "lchown,utimensat,mknod,mknodat";
	for (const Args &c : combos) {
		SCOPED_TRACE(testing::PrintToString(c));
		std::string log = logs.at("trace");
		Args args = {"-f", "-qq", "-e",     "trace=" + calls,
		             "-o", log,   TAVRO_BIN};
		args.insert(args.end(), c.begin(), c.end());
		args.insert(args.end(), {".", "D", "S\\*", "D\\REAL.GIF"});
		/* Leak checking cannot work under ptrace; other runs do it. */
		Outcome o = run_in(t.path, STRACE_BIN, args, TO_FILE, false,
		                   {"ASAN_OPTIONS=detect_leaks=0"});
		if (o.status != 0 && o.status != 3 &&
		    o.err.find("ptrace") != std::string::npos)
			GTEST_SKIP() << "strace cannot trace here: " << o.err;
		int opens = 0;
		expect_only_reads(
		    log, std::find(c.begin(), c.end(), "-f") != c.end(),
		    &opens);
		EXPECT_GT(opens, 0);
	}
}

/* One line of an strace log: "name(first, ..., last) = result ...". */
struct Traced {
	std::string name, first, last, result;
	std::string path;   /* the first quoted argument, or empty */
	std::string behind; /* the arguments behind the first */
};

bool
traced(const std::string &l, Traced *t)
{
	size_t paren = l.find('('), eq = l.rfind(" = ");
	if (paren == std::string::npos || eq == std::string::npos)
		return false;
	t->name = l.substr(0, paren);
	t->first =
	    l.substr(paren + 1, l.find_first_of(",)", paren) - paren - 1);
	t->result = l.substr(eq + 3);
	t->result = t->result.substr(0, t->result.find(' '));
	size_t close = l.rfind(')', eq);
	size_t comma = l.rfind(", ", close);
	t->last = comma == std::string::npos
	              ? ""
	              : l.substr(comma + 2, close - comma - 2);
	size_t q = l.find('"');
	t->path = q == std::string::npos
	              ? ""
	              : l.substr(q + 1, l.find('"', q + 1) - q - 1);
	/* buffers are shown as ""... */
	size_t a = paren + 1 + t->first.size();
	a += l.compare(a, 2, ", ") == 0 ? 2 : 0;
	t->behind = l.substr(a, close - a);
	return true;
}

/* A call as "name(arguments)". The look-ahead's check of the page cache,
 * made by one reading stream in 16 while everything is cached, is a read
 * like any other: a read that takes only what the cache holds of the
 * same bytes at the same place ("preadv2([{iov_base=...,
 * iov_len=N}], 1, OFF, RWF_NOWAIT)" with abbrev=none) reads as pread64. */
std::string
asread(const std::string &name, const std::string &behind)
{
	const std::string len = "iov_len=";
	size_t at = behind.find(len), end, off;
	if (name != "preadv2" || at == std::string::npos ||
	    (end = behind.find("}], 1, ", at)) == std::string::npos ||
	    (off = behind.find(", RWF_NOWAIT", end)) == std::string::npos)
		return name + "(" + behind + ")";
	const size_t from = end + 7;
	return "pread64(\"\"..., " +
	       behind.substr(at + len.size(), end - at - len.size()) + ", " +
	       behind.substr(from, off - from) + ")";
}

/* The calls on each named file's descriptor in an strace log, from its
 * open to its close: "open", then each call with the arguments behind the
 * descriptor and its result. */
std::map<std::string, std::vector<std::string>>
calls_per_file(const std::string &log,
               const std::map<std::string, size_t> &names)
{
	std::ifstream in(log);
	std::string l, file, fd;
	std::map<std::string, std::vector<std::string>> calls;
	Traced t;

	while (std::getline(in, l)) {
		if (!traced(l, &t))
			continue;
		if (file.empty()) {
			if (t.name == "openat" && names.count(t.path) &&
			    t.last.find("O_DIRECTORY") == std::string::npos) {
				file = t.path;
				fd = t.result;
				calls[file].push_back("open");
			}
		} else if (t.first == fd) {
			calls[file].push_back(asread(t.name, t.behind) +
			                      " = " + t.result);
			if (t.name == "close")
				file.clear();
		}
	}
	return calls;
}

/* What a file costs, proved by strace: one read of the 13 header bytes,
 * a file too short for the header no read at all, and under -l or -t, for
 * a GIF that the selection takes only, a read of the rest of its measured
 * size and never one past it; the position and the way back to the start
 * cost no call. Per file: open, the seek that measures it, the reads,
 * close. */
TEST_F(Hostile, ReadsStopAtWhatIsNeeded)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	Bytes big = header(8, 8, 0x80);
	gifgen::colmap(big, 2);
	gifgen::idesc(big, 0, 0, 8, 8, 0);
	gifgen::chain(big, 2, std::vector<unsigned>(40, 255));
	gifgen::term(big);
	put("A.GIF", big);
	put("H.GIF");
	put("T.TXT", text(std::string(600, 't')));
	std::map<std::string, size_t> sizes = {
	    {"A.GIF", big.size()}, {"H.GIF", 13}, {"T.TXT", 600}};
	/* The start of a valid header at every size too short for it. */
	const Bytes h = header(8, 8, 0);
	for (size_t n = 0; n < h.size(); n++) {
		const std::string name = "S" + std::to_string(n) + ".GIF";
		put(name, Bytes(h.begin(), h.begin() + (long)n));
		sizes[name] = n;
	}
	struct Case {
		Args args;
		bool walk;
	} cases[] = {{{"-s"}, false},         {{"-f"}, false},
	             {{"-l", "-s"}, true},    {{"-t"}, true},
	             {{"-t", "-cg4"}, false}, {{"-l", "-s", "-wl8"}, false}};
	TempDir logs;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		std::string log = logs.at("trace");
		Args args = {"-qq", "-s",         "0", "-e", "trace=desc,lseek",
		             "-e",  "abbrev=none", "-o", log,  TAVRO_BIN};
		args.insert(args.end(), c.args.begin(), c.args.end());
		for (const auto &f : sizes)
			args.push_back(f.first);
		Outcome o = run_in(t.path, STRACE_BIN, args, TO_FILE, false,
		                   {"ASAN_OPTIONS=detect_leaks=0"});
		if (o.status != 0 && o.err.find("ptrace") != std::string::npos)
			GTEST_SKIP() << "strace cannot trace here: " << o.err;
		/* The walk finds the files damaged. */
		ASSERT_EQ(o.status, c.walk && c.args[0] == "-t") << o.err;
		std::map<std::string, std::vector<std::string>> calls =
		    calls_per_file(log, sizes);
		for (const auto &f : sizes) {
			SCOPED_TRACE(f.first);
			std::string n = std::to_string(f.second);
			std::string rest = std::to_string(f.second - 13);
			std::vector<std::string> want = {
			    "open", "lseek(0, SEEK_END) = " + n};
			if (f.second >= 13)
				want.push_back("pread64(\"\"..., 13, 0) = 13");
			if (c.walk && f.first == "A.GIF")
				want.push_back("pread64(\"\"..., " + rest +
				               ", 13) = " + rest);
			want.push_back("close() = 0");
			EXPECT_EQ(calls[f.first], want);
		}
	}
}

} // namespace

namespace
{

/* A file named as it is spelled costs what the file costs: before its
 * open one call that asks what the name is, and never a directory opened
 * or read, nor a call made twice. A name spelled in another case is
 * looked for case-blind, and only then is its directory read. */
TEST_F(Hostile, NamedFileCostsItsFile)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	put("A.GIF");
	put("D/B.GIF");
	const struct {
		Args targets;
		std::vector<std::string> paths; /* as the host names them */
		bool dirread;
	} cases[] = {
	    {{"A.GIF", "D\\B.GIF", "-9"}, {"A.GIF", "D/B.GIF"}, false},
	    {{"d\\b.gif"}, {}, true},
	};
	TempDir logs;
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.targets));
		std::string log = logs.at("trace");
		Args args = {"-qq", "-s", "0", "-o", log, TAVRO_BIN};
		args.insert(args.end(), c.targets.begin(), c.targets.end());
		Outcome o = run_in(t.path, STRACE_BIN, args, TO_FILE, false,
		                   {"ASAN_OPTIONS=detect_leaks=0"});
		if (o.status != 0 && o.err.find("ptrace") != std::string::npos)
			GTEST_SKIP() << "strace cannot trace here: " << o.err;
		ASSERT_EQ(o.status, 0) << o.err;
		EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'),
		          c.dirread ? 1 : 2);
		std::ifstream in(log);
		std::string l;
		std::map<std::string, std::vector<std::string>> calls;
		std::vector<std::string> all;
		bool dirs = false;
		Traced tr;
		while (std::getline(in, l)) {
			if (!traced(l, &tr))
				continue;
			dirs =
			    dirs || tr.name == "getdents64" ||
			    (tr.name == "openat" &&
			     tr.last.find("O_DIRECTORY") != std::string::npos);
			if (std::find(c.paths.begin(), c.paths.end(),
			              tr.path) != c.paths.end()) {
				calls[tr.path].push_back(tr.name);
				all.push_back(l.substr(0, l.rfind(" = ")));
			}
		}
		EXPECT_EQ(dirs, c.dirread);
		for (const std::string &p : c.paths) {
			SCOPED_TRACE(p);
			ASSERT_EQ(calls[p].size(), 2u);
			EXPECT_NE(calls[p][0].find("stat"), std::string::npos);
			EXPECT_EQ(calls[p][1], "openat");
		}
		std::sort(all.begin(), all.end());
		EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
	}
}

} // namespace
