// SPDX-License-Identifier: ISC
/* The file system as an adversary, its shapes: special files, permissions,
 * sizes that cannot be taken, odd names and control characters, paths
 * near the host's limit, a directory of 200 000 files, and every file
 * of the sweep cut at every offset. */
#include "hostile.h"

namespace
{

TEST_F(Hostile, SpecialFilesAreNeverListed)
{
	SKIP_WRAPPED("the POSIX file kinds: FIFOs, sockets, devices, links");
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
	SKIP_WRAPPED("POSIX permissions");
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
	SKIP_WRAPPED("POSIX permissions");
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
	SKIP_WRAPPED("the POSIX host's file kinds and sizes");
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
	SKIP_WRAPPED("names the Windows host cannot hold");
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
 * and named as a target it is a bad target, whose line shows each control
 * character as '?'. Other bytes print as they stand. */
TEST_F(Hostile, ControlCharactersInNames)
{
	SKIP_WRAPPED("names the Windows host cannot hold");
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
		std::string lower = n, shown = n, shownlower;
		for (char &ch : lower)
			ch = (char)tolower((unsigned char)ch);
		for (char &ch : shown)
			if ((unsigned char)ch < 0x20 || ch == 0x7f)
				ch = '?';
		shownlower = shown;
		for (char &ch : shownlower)
			ch = (char)tolower((unsigned char)ch);
		expect({"D\\" + n, "d\\" + lower, "D\\OK.GIF"},
		       "BAD TARGET D\\" + shown + "\nBAD TARGET d\\" +
		           shownlower + "\n" + line("D\\OK.GIF"));
		expect_json_in(t.path, {"D\\" + n, "d\\" + lower});
	}
}

/* No line can be forged by what the user typed: a control character of a
 * target, or of a directory part in front of a name found, shows as '?'
 * in every line of the listing (BAD TARGET, the summary line, message and
 * damage lines), while the -j record keeps the exact bytes. The -f list,
 * each line of which must open as the path it is, leaves such a path out
 * and ends with status 2, its list short. */
TEST_F(Hostile, TypedControlCharactersForgeNoLine)
{
	SKIP_WRAPPED("names the Windows host cannot hold");
	const std::string forged = "x\n G 1796   64 x   40 @  16 FORGED.GIF";
	const std::string dir = "P\nQ", esc = "E\x1b[2J";
	put(dir + "/A.GIF", cat(header(8, 8, 0), {';'}));
	put(dir + "/B.GIF", text("\x89PNG\r\n\x1a\n"));
	put(dir + "/C.GIF", header(8, 8, 0));
	put(esc + "/A.GIF", cat(header(8, 8, 0), {';'}));
	put("OK.GIF", cat(header(8, 8, 0), {';'}));
	const std::string ok = "         14    8 x    8 @   2 OK.GIF\n";
	const struct {
		Args args;
		std::string out;
		int status;
	} cases[] = {
	    {{forged},
	     "BAD TARGET x? G 1796   64 x   40 @  16 FORGED.GIF\n",
	     0},
	    {{"-t", forged},
	     "BAD TARGET x? G 1796   64 x   40 @  16 FORGED.GIF\n",
	     1},
	    {{"-l", forged},
	     "BAD TARGET x? G 1796   64 x   40 @  16 FORGED.GIF\n" + kSep,
	     0},
	    {{dir + "/A.GIF", esc + "/A.GIF"},
	     "         14    8 x    8 @   2 P?Q/A.GIF\n"
	     "         14    8 x    8 @   2 E?[2J/A.GIF\n",
	     0},
	    {{"-l", dir + "/A.GIF"},
	     "  -      14    8 x    8 @   2 C1 P1 B0   P?Q/A.GIF\n"
	     "        GIF terminator\n" +
	         kSep,
	     0},
	    {{"-s", dir + "/B.GIF"},
	     "   P?Q/B.GIF            : NOT A GIF FILE\n",
	     0},
	    {{"-t", dir + "/B.GIF", "OK.GIF"},
	     "   P?Q/B.GIF            : NOT A GIF FILE\n" + ok,
	     1},
	    {{"-t", dir + "/C.GIF"},
	     "         13    8 x    8 @   2 P?Q/C.GIF\n"
	     "   P?Q/C.GIF            : DAMAGED AFTER 0 IMAGES: UNEXPECTED "
	     "EOF\n",
	     1},
	    {{dir + "/NONE.GIF"}, "BAD TARGET P?Q/NONE.GIF\n", 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect(c.args, c.out, c.status);
		expect_json_in(t.path, c.args);
	}
	/* The record keeps the bytes, escaped as JSON escapes them. */
	Outcome o = run({"-j", dir + "/A.GIF", forged});
	EXPECT_EQ(o.out.substr(0, o.out.find(',')),
	          "{\"path\":\"P\\u000aQ/A.GIF\"");
	EXPECT_NE(o.out.find("{\"target\":\"x\\u000a G 1796"),
	          std::string::npos)
	    << o.out;
	/* The -f list. */
	const struct {
		Args args;
		const char *out;
	} lists[] = {
	    {{"-f", dir + "/A.GIF", "OK.GIF"}, "OK.GIF\n"},
	    {{"-t", "-f", dir + "/B.GIF", dir + "/C.GIF", "OK.GIF"}, ""},
	};
	for (const auto &l : lists) {
		SCOPED_TRACE(testing::PrintToString(l.args));
		o = run(l.args, TO_PIPE);
		EXPECT_EQ(o.out, l.out);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 2);
	}
}

/* Every name the listing takes from a directory opens as that file.
 * Names that DOS rules cannot name, with a backslash or beginning with a
 * drive, are skipped as names with control characters are; a file named
 * NUL is that file, not the discard device. */
TEST_F(Hostile, ListedNamesOpenAsListed)
{
	SKIP_WRAPPED("names the Windows host cannot hold");
	const Bytes big = header(16, 16, 0);
	for (const char *n : {"D/back\\slash.gif", "D/c:x.gif", "D/q:y.gif",
	                      "D/NUL", "D/nul.gif", "D/ab:c.gif", "D/OK.GIF"})
		put(n);
	put("D/x.gif", big);
	const std::string x = "         13   16 x   16 @   2 ";
	const std::map<std::string, std::string> plain = {
	    {"NUL", line("NUL")},
	    {"nul.gif", line("nul.gif")},
	    {"ab:c.gif", line("ab:c.gif")},
	    {"OK.GIF", line("OK.GIF")},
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
			    (a.back() == "*.gif" &&
			     e.first.find('.') != std::string::npos) ||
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
	SKIP_WRAPPED("the POSIX host's limit of a path");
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
	SKIP_WRAPPED("the POSIX host's memory measure of a run");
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

} // namespace
