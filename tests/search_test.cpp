// SPDX-License-Identifier: ISC
/* The host's search and case rules where a small fault hides: the fold at
 * both ends of the alphabet, which of several entries equal ignoring case
 * a name reaches, links spelled as typed, and searches at the host root.
 * Every expectation is worked out from the file system itself (its own
 * directory order, its own file types), never from the code under test. */
#include "depend.h"
#include "dos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include <dirent.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testutil.h"

namespace fs = std::filesystem;

namespace
{

/* prefix followed by the number n. (A literal joined to a temporary string
 * makes GCC 12 warn of an overlap that cannot happen.) */
std::string
numbered(const char *prefix, int n)
{
	std::string s = prefix;

	s += std::to_string(n);
	return s;
}

using List = std::vector<std::string>;

/* Entry names of a directory in the order readdir gives them. */
List
dirorder(const std::string &dir)
{
	List v;
	DIR *d = opendir(dir.c_str());
	struct dirent *e;

	if (d == nullptr)
		return v;
	while ((e = readdir(d)) != nullptr)
		if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
			v.push_back(e->d_name);
	closedir(d);
	return v;
}

/* Whether path is a regular file once links are followed. */
bool
regular(const std::string &path)
{
	struct stat st;

	return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/* Equal once a-z and A-Z are folded together, and nothing else. */
bool
sameascii(const std::string &a, const std::string &b)
{
	if (a.size() != b.size())
		return false;
	for (size_t k = 0; k < a.size(); k++) {
		char x = a[k], y = b[k];
		if (x >= 'a' && x <= 'z')
			x = (char)(x - 32);
		if (y >= 'a' && y <= 'z')
			y = (char)(y - 32);
		if (x != y)
			return false;
	}
	return true;
}

/* Every name a search returns, in the order it returns them. */
List
found(const std::string &path)
{
	List v;
	dos::ffblk ff;

	if (dos::findfirst(path.c_str(), &ff, 0) == 0)
		do
			v.push_back(ff.ff_name);
		while (dos::findnext(&ff) == 0);
	return v;
}

/* The expansion of a target in its own order, or {"<null>"}. */
List
expand(const std::string &target)
{
	return takelist(scand(target.c_str()));
}

/* What a stream opened through the host layer reads, or "<null>". */
std::string
readvia(const std::string &path)
{
	FILE *fp = dos::fopenrd(path.c_str(), dos::RDWALK);
	std::string s;
	int c;

	if (fp == nullptr)
		return "<null>";
	while ((c = getc(fp)) != EOF)
		s += (char)c;
	fclose(fp);
	return s;
}

/* The DOS spelling of a host path. */
std::string
dospath(std::string p)
{
	for (char &c : p)
		if (c == '/')
			c = '\\';
	return p;
}

/* A directory of its own in t for row n of a table (named prefix and n),
 * holding the entry (with the directories on its way) with contents b:
 * its DOS path, a backslash behind it. */
std::string
rowdir(const TempDir &t, const char *prefix, int n, const std::string &entry,
       const gifgen::Bytes &b = {})
{
	std::string sub = numbered(prefix, n);

	put_file(t.at(sub + "/" + entry), b);
	return dospath(t.path) + "\\" + sub + "\\";
}

struct FoldCase {
	const char *entry, *typed;
	bool match;
};

/* Names typed without wildcards. Only a-z and A-Z fold; the characters
 * next to them ('@' '[' '`' '{') stay what they are. */
const FoldCase kPlain[] = {
    {"YZ.GIF", "yz.gif", true}, {"yz.gif", "YZ.GIF", true},
    {"Zy.Gif", "zY.gIF", true}, {"AZ", "az", true},
    {"a.gif", "A.GIF", true},   {"@.GIF", "`.GIF", false},
    {"`.GIF", "@.GIF", false},  {"[.GIF", "{.GIF", false},
    {"{.GIF", "[.GIF", false},  {"A@", "a`", false},
    {"ZZ[", "zz{", false},      {"Y{", "y[", false},
    {"@[`{", "@[`{", true},     {"Z", "Y", false},
};

TEST(SearchFold, PlainNames)
{
	TempDir t;
	int row = 0;
	for (const FoldCase &c : kPlain) {
		SCOPED_TRACE(std::string(c.entry) + " typed " + c.typed);
		std::string dir = rowdir(t, "r", row, c.entry, text(c.entry));
		EXPECT_EQ(found(dir + c.typed),
		          c.match ? List{c.entry} : List{});
		EXPECT_EQ(readvia(dir + c.typed), c.match ? c.entry : "<null>");
		EXPECT_EQ(expand(dir + c.typed),
		          c.match ? List{dir + c.entry} : List{"<null>"});
		/* The same rule for a directory on the way. */
		std::string via =
		    rowdir(t, "d", row++, std::string(c.entry) + "/IN.GIF",
		           text("in")) +
		    c.typed + "\\in.gif";
		EXPECT_EQ(found(via), c.match ? List{"IN.GIF"} : List{});
		EXPECT_EQ(readvia(via), c.match ? "in" : "<null>");
	}
}

/* Names typed with wildcards. The host matches no pattern: its search
 * lists the one file of the row's directory, whatever the pattern. The
 * expansion keeps what its own rules take (match): '?' is an ordinary
 * character, a star stops at the first of the character behind it, and
 * only a-z and A-Z fold. */
const FoldCase kHostWild[] = {
    {"YZ.GIF", "*z.gif", true}, {"yz.gif", "Y*", true},
    {"AZ", "?z", false},        {"az", "?Z", false},
    {"z", "*Z", true},          {"Z", "z*", true},
    {"a", "A*", true},          {"@.GIF", "`*", false},
    {"`.GIF", "@*", false},     {"[.GIF", "*{.GIF", false},
    {"{X", "[?", false},        {"Y@", "?`", false},
    {"Z[Z", "z{*", false},      {"ZZ", "z?", false},
    {"A?.GIF", "a?.gif", true}, {"AB.GIF", "a?.gif", false},
    {"ZAZ", "*z", false},       {"AZ.GIF", "*.*", true},
};

TEST(SearchFold, HostWildcards)
{
	TempDir t;
	int row = 0;
	for (const FoldCase &c : kHostWild) {
		SCOPED_TRACE(std::string(c.entry) + " / " + c.typed);
		std::string dir = rowdir(t, "w", row++, c.entry);
		EXPECT_EQ(found(dir + c.typed), List{c.entry});
		EXPECT_EQ(expand(dir + c.typed),
		          c.match ? List{dir + c.entry} : List{});
	}
}

/* A drive is a letter and a colon; the characters next to the letters are
 * none, so "[:" and "{:" begin an ordinary relative name. */
TEST(SearchFold, DriveLetters)
{
	WorkDir t;
	for (const char *n : {"[:X.GIF", "{:X.GIF", "@:X.GIF", "`:X.GIF",
	                      "Z:X.GIF", "z:x.gif", "Y:X.GIF"})
		put_file(t.at(n), text(n));
	struct {
		const char *typed;
		List want;
	} cases[] = {
	    {"[:X.GIF", {"[:X.GIF"}}, {"{:x.gif", {"{:X.GIF"}},
	    {"@:X.GIF", {"@:X.GIF"}}, {"`:X.GIF", {"`:X.GIF"}},
	    {"Z:X.GIF", {}},          {"z:x.gif", {}},
	    {"Y:X.GIF", {}},          {"y:X.GIF", {}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.typed);
		EXPECT_EQ(found(c.typed), c.want);
		EXPECT_EQ(readvia(c.typed),
		          c.want.empty() ? "<null>" : c.want[0]);
		EXPECT_EQ(expand(c.typed),
		          c.want.empty() ? List{"<null>"} : c.want);
	}
}

/* Several entries equal ignoring case. Each group holds three spellings
 * of one name, some of them directories, made in a rotating order so that
 * the directory's own order puts files and directories first in turn. */
class CaseEqual : public testing::Test
{
      protected:
	TempDir t;
	static constexpr const char *kSpell[3] = {"pic.gif", "PIC.GIF",
	                                          "Pic.Gif"};
	static constexpr const char *kTyped = "pIC.gIF";
	static constexpr int kGroups = 12;

	void SetUp() override
	{
		for (int g = 0; g < kGroups; g++) {
			std::string dir = group(g);
			fs::create_directories(dir);
			for (int k = 0; k < 3; k++) {
				int s = (g + k) % 3;
				std::string at = dir + "/" + kSpell[s];
				/* Group g % 4 == 0: files only; else
				 * spelling g % 4 - 1 is a directory. */
				if (g % 4 != 0 && s == g % 4 - 1)
					fs::create_directories(at);
				else
					put_file(at, text(kSpell[s]));
			}
		}
	}

	std::string group(int g) const
	{
		return t.at(numbered("G", g));
	}

	/* The first entry of the group equal to name ignoring case. */
	std::string first(int g, const std::string &name) const
	{
		for (const std::string &e : dirorder(group(g)))
			if (sameascii(e, name))
				return e;
		return "";
	}
};

TEST_F(CaseEqual, FirstInDirectoryOrderWins)
{
	int dirfirst = 0, filefirst = 0;
	for (int g = 0; g < kGroups; g++) {
		std::string f = first(g, kTyped);
		std::string dir = dospath(group(g)) + "\\";
		bool isfile = regular(group(g) + "/" + f);
		SCOPED_TRACE("group " + std::to_string(g) + ", first " + f);
		ASSERT_FALSE(f.empty());
		(isfile ? filefirst : dirfirst)++;
		/* The first is found when it is a file; when it is a
		 * directory nothing is, though a later spelling is a file. */
		EXPECT_EQ(found(dir + kTyped), isfile ? List{f} : List{});
		EXPECT_EQ(expand(dir + kTyped),
		          isfile ? List{dir + f} : List{"<null>"});
		if (isfile) {
			EXPECT_EQ(readvia(dir + kTyped), f);
		}
		/* The search of the whole directory lists every file. */
		List files;
		for (const std::string &e : dirorder(group(g)))
			if (regular(group(g) + "/" + e))
				files.push_back(e);
		EXPECT_EQ(found(dir + "*.gif"), files);
	}
	/* The groups must have shown both outcomes. */
	EXPECT_GT(dirfirst, 0);
	EXPECT_GT(filefirst, 0);
}

TEST_F(CaseEqual, ExactSpellingWinsEvenWhenNotAFile)
{
	for (int g = 0; g < kGroups; g++) {
		std::string dir = dospath(group(g)) + "\\";
		for (const char *s : kSpell) {
			SCOPED_TRACE("group " + std::to_string(g) + ", " + s);
			bool isfile = regular(group(g) + "/" + s);
			EXPECT_EQ(found(dir + s), isfile ? List{s} : List{});
			EXPECT_EQ(expand(dir + s),
			          isfile ? List{dir + s} : List{"<null>"});
			if (isfile) {
				EXPECT_EQ(readvia(dir + s), s);
			}
		}
	}
}

/* The exact spelling wins behind a directory typed in another case too,
 * whatever the order of the resolved directory. */
TEST_F(CaseEqual, ExactSpellingWinsBehindAResolvedDirectory)
{
	for (int g = 0; g < kGroups; g++) {
		std::string dir = dospath(group(g)) + "\\";
		size_t last = dir.rfind('\\', dir.size() - 2) + 1;
		for (size_t i = last; i < dir.size(); i++)
			dir[i] = (char)tolower((unsigned char)dir[i]);
		for (const char *s : kSpell) {
			SCOPED_TRACE("group " + std::to_string(g) + ", " + s);
			bool isfile = regular(group(g) + "/" + s);
			EXPECT_EQ(found(dir + s), isfile ? List{s} : List{});
		}
	}
}

/* A dangling link spelled as typed is there as typed, and wins over a
 * file spelled otherwise, before or behind it in the directory; the
 * groups must show the file first at least once. */
TEST(CaseEqualLinks, DanglingLinkSpelledAsTyped)
{
	TempDir t;
	int filefirst = 0;
	for (int g = 0; g < 8; g++) {
		std::string d = t.at(numbered("D", g));
		fs::create_directories(d);
		for (int k = 0; k < 2; k++) {
			if ((g + k) % 2 == 0)
				fs::create_symlink("gone", d + "/PIC.GIF");
			else
				put_file(d + "/Pic.Gif", text("file"));
		}
		bool file = dirorder(d).front() == "Pic.Gif";
		filefirst += file;
		SCOPED_TRACE(g);
		EXPECT_EQ(found(dospath(d) + "\\PIC.GIF"), List{});
		EXPECT_EQ(found(dospath(d) + "\\Pic.Gif"), List{"Pic.Gif"});
		/* Spelled neither way: the first in the directory's order. */
		EXPECT_EQ(found(dospath(d) + "\\pic.gif"),
		          file ? List{"Pic.Gif"} : List{});
	}
	EXPECT_GT(filefirst, 0);
}

/* A name spelled neither way reaches the first case-equal entry: a
 * dangling link there is nothing found, never a directory that could not
 * be read. The names differ from group to group, so that the directory's
 * order puts the link first in some and the file in others. */
TEST(CaseEqualLinks, DanglingLinkFirstIsNoReadFailure)
{
	TempDir t;
	int linkfirst = 0, filefirst = 0;
	for (int g = 0; g < 24; g++) {
		std::string d = t.at(numbered("D", g));
		std::string link = numbered("N", g) + ".GIF";
		std::string file = numbered("n", g) + ".gif";
		fs::create_directories(d);
		fs::create_symlink("gone", d + "/" + link);
		put_file(d + "/" + file, text("file"));
		bool isfile = dirorder(d).front() == file;
		(isfile ? filefirst : linkfirst)++;
		SCOPED_TRACE(g);
		std::string typed =
		    dospath(d) + "\\" + numbered("N", g) + ".gIF";
		dos::ffblk ff;
		EXPECT_EQ(dos::findfirst(typed.c_str(), &ff, 0),
		          isfile ? 0 : -1);
		int rf = -1;
		List got = takelist(scand(typed.c_str(), &rf));
		EXPECT_EQ(got, isfile ? List{dospath(d) + "\\" + file}
		                      : List{"<null>"});
		EXPECT_EQ(rf, 0);
	}
	EXPECT_GT(linkfirst, 0);
	EXPECT_GT(filefirst, 0);
}

/* Directories on the way resolve by the same rule: the first equal one in
 * the directory's order, or the one spelled as typed. */
TEST(CaseEqualDirs, FirstDirectoryOnTheWay)
{
	TempDir t;
	const char *spell[] = {"sub", "SUB", "Sub", "sUb"};
	for (const char *s : spell)
		put_file(t.at(std::string(s) + "/IN.GIF"), text(s));
	std::string first;
	for (const std::string &e : dirorder(t.path))
		if (sameascii(e, "SUB")) {
			first = e;
			break;
		}
	ASSERT_FALSE(first.empty());
	std::string p = dospath(t.path) + "\\";
	EXPECT_EQ(readvia(p + "suB\\in.gif"), first);
	EXPECT_EQ(found(p + "suB\\in.gif"), List{"IN.GIF"});
	for (const char *s : spell) {
		SCOPED_TRACE(s);
		EXPECT_EQ(readvia(p + s + "\\in.gif"), s);
	}
}

/* Links: a link to a regular file is an ordinary file under the link's
 * own name, spelled as typed or not; a link to anything else is none. */
TEST(SearchLinks, SpelledAsTypedAndOtherwise)
{
	WorkDir t;
	put_file(t.at("L/REAL.GIF"), text("real"));
	fs::create_directories(t.at("L/DIR"));
	ASSERT_EQ(mkfifo(t.at("L/FIFO").c_str(), 0644), 0);
	fs::create_symlink("REAL.GIF", t.at("L/LINK.GIF"));
	fs::create_symlink("LINK.GIF", t.at("L/CHAIN.GIF"));
	fs::create_symlink(t.at("L/REAL.GIF"), t.at("L/ABS.GIF"));
	fs::create_symlink("REAL.GIF", t.at("L/low.gif"));
	fs::create_symlink("DIR", t.at("L/TODIR.GIF"));
	fs::create_symlink("FIFO", t.at("L/TOFIFO.GIF"));
	fs::create_symlink("gone", t.at("L/DANGLE.GIF"));
	fs::create_symlink("SELF.GIF", t.at("L/SELF.GIF"));
	struct {
		const char *typed, *name; /* name: "" when none is found */
	} cases[] = {
	    {"LINK.GIF", "LINK.GIF"},   {"link.gif", "LINK.GIF"},
	    {"CHAIN.GIF", "CHAIN.GIF"}, {"Chain.Gif", "CHAIN.GIF"},
	    {"ABS.GIF", "ABS.GIF"},     {"low.gif", "low.gif"},
	    {"LOW.GIF", "low.gif"},     {"TODIR.GIF", ""},
	    {"todir.gif", ""},          {"TOFIFO.GIF", ""},
	    {"tofifo.gif", ""},         {"DANGLE.GIF", ""},
	    {"dangle.gif", ""},         {"SELF.GIF", ""},
	    {"self.gif", ""},
	};
	/* The directory spelled as it is, and in another case: a name
	 * typed exactly behind a directory found ignoring case follows its
	 * link all the same. */
	for (const char *dir : {"L\\", "l\\"}) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(dir) + c.typed);
			std::string typed = std::string(dir) + c.typed;
			bool hit = c.name[0] != '\0';
			EXPECT_EQ(found(typed), hit ? List{c.name} : List{});
			EXPECT_EQ(expand(typed),
			          hit ? List{std::string(dir) + c.name}
			              : List{"<null>"});
			if (hit) {
				EXPECT_EQ(readvia(typed), "real");
			}
		}
	}
	/* The whole directory: the real file and the four links to it, in
	 * the directory's order. */
	List want;
	for (const std::string &e : dirorder(t.at("L")))
		if (regular(t.at("L/" + e)))
			want.push_back("L\\" + e);
	ASSERT_EQ(want.size(), 5u);
	EXPECT_EQ(expand("L\\*"), want);
}

/* The lister's expansion of a target at the root, worked out from the
 * root's entries: the ordinary files (regular, links followed, no leading
 * '.') in directory order, those with a '.' when the pattern is "*.*". */
List
rootwant(const std::string &root, const std::string &prefix, bool dotted)
{
	List v;
	for (const std::string &e : dirorder(root)) {
		if (e[0] == '.' || !regular(root + "/" + e))
			continue;
		if (dotted && e.find('.') == std::string::npos)
			continue;
		v.push_back(prefix + e);
	}
	return v;
}

/* Names that a search never gives, whatever the host rules say of them. */
bool
plainnames(const std::string &root)
{
	for (const std::string &e : dirorder(root))
		for (unsigned char c : e)
			if (c < 0x20 || c == 0x7F)
				return false;
	return true;
}

/* A line of a report from a made root: what between the two characters
 * of k, then each of v. */
std::string
reported(const char *k, const std::string &what, const List &v)
{
	std::string s = k[0] + what + k[1];

	for (const std::string &n : v)
		s += " " + n;
	return s + "\n";
}

/* Expansions of root targets, one line per target. */
std::string
roottargets(const std::vector<std::string> &targets)
{
	std::string s;
	for (const std::string &target : targets)
		s += reported("[]", target, expand(target));
	return s;
}

/* The same, from the entries of root. */
std::string
rootlines(const std::string &root,
          const std::vector<std::pair<std::string, std::string>> &targets)
{
	std::string s;
	for (const auto &[target, prefix] : targets) {
		List v = rootwant(root, prefix, true);
		if (rootwant(root, "", false).empty())
			v = {"<null>"};
		s += reported("[]", target, v);
	}
	return s;
}

/* Each root target and the prefix its paths carry: the target joined as
 * typed, the host's separator added behind it: the probe found the root's
 * files through that joined path. An empty target is none: it names
 * nothing. */
const std::vector<std::pair<std::string, std::string>> kRootTargets = {
    {"\\", "\\/"},   {"/", "//"},       {"C:\\", "C:\\/"},
    {"c:/", "c://"}, {"\\\\", "\\\\/"},
};

List
targetsof(const std::vector<std::pair<std::string, std::string>> &v)
{
	List t;
	for (const auto &p : v)
		t.push_back(p.first);
	return t;
}

/* The host's real root: whatever it holds, the searches agree with it. */
TEST(RootSearch, TheHostRoot)
{
	if (!plainnames("/"))
		GTEST_SKIP() << "the root holds names with control bytes";
	List all = rootwant("/", "", false);
	for (const char *path : {"\\*.*", "/*", "C:\\*.*", "c:/*", "\\\\*.*"}) {
		SCOPED_TRACE(path);
		EXPECT_EQ(found(path), all);
	}
	EXPECT_EQ(roottargets(targetsof(kRootTargets)),
	          rootlines("/", kRootTargets));
	EXPECT_EQ(expand(""), List{"<null>"});
	for (const std::string &e : all) {
		SCOPED_TRACE(e);
		EXPECT_EQ(found("\\" + e), List{e});
		EXPECT_EQ(found("C:/" + e), List{e});
		EXPECT_EQ(expand("C:\\" + e), List{"C:\\" + e});
	}
}

/* Runs fn in a child whose root directory is root, and gives what fn
 * returned; "<skip>" when this host lets no child change its root. */
std::string
inroot(const std::string &root, const std::function<std::string()> &fn)
{
	int fds[2];
	pid_t pid;
	int st = 0;

	if (pipe(fds) != 0)
		return "<skip>";
	fflush(nullptr);
	if ((pid = fork()) < 0)
		return "<skip>";
	if (pid == 0) {
		close(fds[0]);
		if (geteuid() != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
			_exit(2);
		if (chroot(root.c_str()) != 0 || chdir("/") != 0)
			_exit(2);
		std::string s = fn();
		size_t off = 0;
		while (off < s.size()) {
			ssize_t n =
			    write(fds[1], s.data() + off, s.size() - off);
			if (n <= 0)
				_exit(1);
			off += (size_t)n;
		}
		_exit(0); /* no exit handlers of the parent's state */
	}
	close(fds[1]);
	std::string s;
	char buf[4096];
	ssize_t n;
	while ((n = read(fds[0], buf, sizeof buf)) > 0)
		s.append(buf, (size_t)n);
	close(fds[0]);
	while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
		;
	if (WIFEXITED(st) && WEXITSTATUS(st) == 2)
		return "<skip>";
	if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
		return "<child failed>";
	return s;
}

/* A root of the test's own making, so that the root holds known files:
 * the searches and expansions at "\", "/", "C:\" and the empty target. */
class MadeRoot : public testing::Test
{
      protected:
	TempDir t;

	void SetUp() override
	{
		for (const char *n : {"PIC.GIF", "b.gif", "zz.gif", "README",
		                      "yZ.TXT", ".H.GIF"})
			put_file(t.at(n), text(n));
		put_file(t.at("SUB/IN.GIF"), text("in"));
		fs::create_directories(t.at("DIR.GIF"));
		fs::create_symlink("PIC.GIF", t.at("LINK.GIF"));
		fs::create_symlink("SUB", t.at("TOSUB.GIF"));
		chmod(t.path.c_str(), 0755);
	}
};

TEST_F(MadeRoot, Expansions)
{
	/* From a subdirectory, so that the root is never the working
	 * directory by chance. */
	std::vector<std::pair<std::string, std::string>> targets = kRootTargets;
	std::string got = inroot(t.path, [&] {
		if (chdir("/SUB") != 0)
			return std::string("<no SUB>");
		return roottargets(targetsof(targets));
	});
	if (got == "<skip>")
		GTEST_SKIP() << "no child can change its root here";
	EXPECT_EQ(got, rootlines(t.path, targets));
}

/* In the made root, from /SUB: each search a line "[path] names", each
 * read "<path> contents", each expansion "{target} paths". */
std::string
searched_in_root()
{
	std::string s;

	if (chdir("/SUB") != 0)
		return std::string("<no SUB>");
	for (const char *path :
	     {"\\*.*", "/*", "C:\\*", "\\\\*.*", "\\*.GIF", "/z*", "C:\\?Z.*",
	      "\\pic.gif", "/ZZ.GIF", "C:\\link.gif", "\\DIR.GIF",
	      "\\TOSUB.GIF", "\\.H.GIF", "\\SUB", "\\sub\\in.gif", "/in.gif",
	      "C:IN.GIF", "\\"})
		s += reported("[]", path, found(path));
	for (const char *path :
	     {"\\pic.gif", "/ZZ.GIF", "C:\\Link.Gif", "c:/sub/in.gif",
	      "\\in.gif", "in.gif", "C:in.gif"})
		s += std::string("<") + path + "> " + readvia(path) + "\n";
	for (const char *target :
	     {"\\*.GIF", "/p*", "C:\\pic.gif", "/zz.gif", "\\sub", "\\link.gif",
	      "C:", ".", "..", "C:..", "\\TOSUB.GIF"})
		s += reported("{}", target, expand(target));
	return s;
}

TEST_F(MadeRoot, SearchesAndOpens)
{
	std::string got = inroot(t.path, searched_in_root);
	if (got == "<skip>")
		GTEST_SKIP() << "no child can change its root here";

	/* Worked out from the root's entries. */
	auto pick = [&](const std::string &prefix, auto keep) {
		List v;
		for (const std::string &e : rootwant(t.path, "", false))
			if (keep(e))
				v.push_back(prefix + e);
		return v;
	};
	auto gif = [](const std::string &e) {
		size_t d = e.find('.');
		return d != std::string::npos && sameascii(e.substr(d), ".GIF");
	};
	List all = rootwant(t.path, "", false);
	std::string want;
	want += reported("[]", "\\*.*", all);
	want += reported("[]", "/*", all);
	want += reported("[]", "C:\\*", all);
	want += reported("[]", "\\\\*.*", all);
	/* A pattern lists every file: the expansion matches. */
	want += reported("[]", "\\*.GIF", all);
	want += reported("[]", "/z*", all);
	want += reported("[]", "C:\\?Z.*", all);
	want += reported("[]", "\\pic.gif", {"PIC.GIF"});
	want += reported("[]", "/ZZ.GIF", {"zz.gif"});
	want += reported("[]", "C:\\link.gif", {"LINK.GIF"});
	for (const char *none :
	     {"\\DIR.GIF", "\\TOSUB.GIF", "\\.H.GIF", "\\SUB"})
		want += reported("[]", none, {});
	want += reported("[]", "\\sub\\in.gif", {"IN.GIF"});
	want += reported("[]", "/in.gif", {});
	want += reported("[]", "C:IN.GIF", {"IN.GIF"});
	want += reported("[]", "\\", {});
	want += "<\\pic.gif> PIC.GIF\n";
	want += "</ZZ.GIF> zz.gif\n";
	want += "<C:\\Link.Gif> PIC.GIF\n";
	want += "<c:/sub/in.gif> in\n";
	want += "<\\in.gif> <null>\n";
	want += "<in.gif> in\n";
	want += "<C:in.gif> in\n";
	want += reported("{}", "\\*.GIF", pick("\\", gif));
	want += reported("{}", "/p*", pick("/", [](const std::string &e) {
		                 return e[0] == 'p' || e[0] == 'P';
	                 }));
	want += reported("{}", "C:\\pic.gif", {"C:\\PIC.GIF"});
	want += reported("{}", "/zz.gif", {"/zz.gif"});
	want += reported("{}", "\\sub", {"\\sub/IN.GIF"});
	want += reported("{}", "\\link.gif", {"\\LINK.GIF"});
	want += reported("{}", "C:", {"C:IN.GIF"});
	want += reported("{}", ".", {"./IN.GIF"});
	want += reported("{}", "..", rootwant(t.path, "../", true));
	want += reported("{}", "C:..", rootwant(t.path, "C:../", true));
	want += reported("{}", "\\TOSUB.GIF", {"\\TOSUB.GIF/IN.GIF"});
	EXPECT_EQ(got, want);
}

/* A wildcard in a directory part finds nothing, even where a directory
 * of that very name exists. */
TEST(SearchFold, WildcardDirectoryFindsNothing)
{
	WorkDir t;
	for (const char *d : {"S*", "S?", "SUB"})
		put_file(t.at(std::string(d) + "/X.GIF"), text(d));
	for (const char *path :
	     {"S*\\X.GIF", "S?\\X.GIF", "S*\\*.*", "s?\\x.gif"}) {
		SCOPED_TRACE(path);
		EXPECT_EQ(found(path), List{});
		EXPECT_EQ(found(dospath(t.path) + "\\" + path), List{});
		EXPECT_EQ(expand(path), List{"<null>"});
	}
	EXPECT_EQ(found("SUB\\X.GIF"), List{"X.GIF"});
}

} // namespace
