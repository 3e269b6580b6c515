// SPDX-License-Identifier: ISC
/* End-to-end tests of -r: the walk of the tree below a target, its order,
 * what it enters and what it does not, its failures, its memory and its
 * look-ahead. The order is checked against the directories' own order as
 * std::filesystem reads it, and what each file gets against the program
 * run on the same paths named one by one. */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cold.h"
#include "jsonlist.h"
#include "testutil.h"

namespace fs = std::filesystem;
using gifgen::Bytes;
using Args = std::vector<std::string>;

namespace
{

const std::string kSep = "        ----------\n";

/* Which file names a walk lists. */
using Take = std::function<bool(const std::string &)>;

bool
hasdot(const std::string &n)
{
	return n.find('.') != std::string::npos;
}

/* The upper case of s, in ASCII. */
std::string
up(std::string s)
{
	for (char &c : s)
		if (c >= 'a' && c <= 'z')
			c = (char)(c - 'a' + 'A');
	return s;
}

class Tree : public testing::Test
{
      protected:
	TempDir t;
	std::string prog = program(TAVRO_BIN);
	char sep = separator(prog);

	bool wrapped() const
	{
		return prog != TAVRO_BIN;
	}
	/* s with each '|' the separator the program writes. */
	std::string w(const std::string &s) const
	{
		return written(prog, s);
	}
	void put(const std::string &name,
	         const Bytes &b = gifgen::header(8, 8, 0))
	{
		put_file(t.at(name), b);
	}
	void dir(const std::string &name)
	{
		fs::create_directories(t.at(name));
	}
	Outcome run(const Args &args, const std::string &in = "",
	            const Args &env = {})
	{
		return run_in(in.empty() ? t.path : t.at(in), prog, args,
		              TO_FILE, false, env);
	}
	/* The walk of the host directory host, shown as shown, as a list of
	 * what it prints in order: the paths of the files that take accepts,
	 * and for a directory of bad "BAD TARGET" and its path, none of what
	 * it holds then walked. Subdirectories are entries that are
	 * directories, not links to one, whose name does not begin with a
	 * dot. */
	void walk(const std::string &host, const std::string &shown,
	          const Take &take, std::vector<std::string> *out,
	          const std::set<std::string> &bad = {})
	{
		std::vector<std::string> subs;
		std::vector<fs::directory_entry> es;
		for (const auto &e : fs::directory_iterator(host))
			es.push_back(e);
		/* The Windows build's directory order is its file system's:
		 * by name ignoring case, as Wine keeps it too. */
		if (wrapped())
			std::sort(
			    es.begin(), es.end(),
			    [](const auto &a, const auto &b) {
				    return up(a.path().filename().string()) <
				           up(b.path().filename().string());
			    });
		for (const auto &e : es) {
			const std::string n = e.path().filename().string();
			if (n[0] == '.')
				continue;
			if (e.is_directory() && !e.is_symlink())
				subs.push_back(n);
			else if (e.is_regular_file() && take(n))
				out->push_back(shown + n);
		}
		for (const std::string &s : subs) {
			if (bad.count(host + "/" + s) != 0)
				out->push_back("BAD TARGET " + shown + s);
			else
				walk(host + "/" + s, shown + s + sep, take, out,
				     bad);
		}
	}
	std::vector<std::string> walked(const std::string &d,
	                                const std::string &shown,
	                                const Take &take = hasdot)
	{
		std::vector<std::string> v;
		walk(t.at(d), shown, take, &v);
		return v;
	}
	/* The tree of the oracle test: GIF87a and GIF89a files, damaged
	 * ones, files that are no GIF, names without a dot, a directory
	 * named like a GIF, an empty one, a hidden one, three levels. */
	void mixed()
	{
		Bytes cut;
		gifgen::sdesc(cut, 16, 16, 0x81);
		gifgen::colmap(cut, 4);
		gifgen::image(cut, 0, 0, 16, 16, 2, false, false);
		cut = dropped(cut, 3);
		put("T/A.GIF", gifgen::header(320, 200, 0xB3));
		put("T/B.gif", cut);
		put("T/README");
		put("T/NOTES.TXT", text("notes"));
		put("T/S1/C.GIF", gifgen::header(64, 40, 0x83));
		put("T/S1/D89.GIF",
		    gifgen::header(300, 200, 0x07, 0, 49, "GIF89a"));
		put("T/S1/DEEP/E.GIF", gifgen::header(16, 16, 0x00));
		put("T/S1/DEEP/F.GIF", cut);
		put("T/SUB.GIF/G.GIF", gifgen::header(640, 480, 0xF7));
		put("T/S2/H.GIF", gifgen::header(8, 8, 0x80));
		put("T/S2/I", gifgen::header(8, 8, 0x80));
		put("T/.HID/J.GIF");
		put("T/S2/.K.GIF");
		dir("T/EMPTY");
		dir("T/S2/EMPTY/EMPTIER");
	}
	void expect(const Outcome &o, const std::string &out, int status = 0)
	{
		EXPECT_EQ(o.out, out);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, status);
	}
	/* The built program run on args in the fixture's directory, its
	 * standard output a pipe that nobody reads until it is full, so
	 * that the walk is held in the middle of its listing, as behind a
	 * consumer that takes its time; change runs then, before the pipe
	 * is drained. *held tells whether the program was still running,
	 * blocked on its output, when change ran. */
	Outcome heldrun(const Args &args, const std::function<void()> &change,
	                bool *held)
	{
		TempDir cap;
		const std::string errf = cap.at("stderr");
		std::vector<char *> argv;
		argv.push_back(const_cast<char *>(TAVRO_BIN));
		for (const std::string &a : args)
			argv.push_back(const_cast<char *>(a.c_str()));
		argv.push_back(nullptr);
		int fds[2];
		if (pipe(fds) != 0)
			abort();
		const int size = fcntl(fds[0], F_GETPIPE_SZ);
		fflush(nullptr);
		pid_t pid = fork();
		if (pid < 0)
			abort();
		if (pid == 0) {
			int err = open(errf.c_str(),
			               O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (err < 0 || dup2(fds[1], 1) < 0 ||
			    dup2(err, 2) < 0 || chdir(t.path.c_str()) != 0)
				_exit(126);
			close(fds[0]);
			signal(SIGPIPE, SIG_DFL);
			alarm(120);
			execv(argv[0], argv.data());
			_exit(127);
		}
		close(fds[1]);
		/* Full: what is left is less than one buffer of the
		 * program's, so its next write waits for the reader. */
		int avail = 0, st = 0;
		*held = false;
		for (;;) {
			if (waitpid(pid, &st, WNOHANG) == pid)
				break;
			if (ioctl(fds[0], FIONREAD, &avail) == 0 &&
			    avail + 4096 > size) {
				*held = true;
				break;
			}
			usleep(1000);
		}
		change();
		Outcome o;
		char buf[65536];
		ssize_t n;
		while ((n = read(fds[0], buf, sizeof buf)) > 0)
			o.out.append(buf, (size_t)n);
		close(fds[0]);
		if (*held)
			while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
				;
		std::ifstream in(errf);
		o.err.assign(std::istreambuf_iterator<char>(in), {});
		o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
		return o;
	}
	/* The names of the subdirectories of host, in its own order. */
	std::vector<std::string> subdirs(const std::string &host)
	{
		std::vector<std::string> v;
		for (const auto &e : fs::directory_iterator(host))
			if (e.is_directory() && !e.is_symlink())
				v.push_back(e.path().filename().string());
		return v;
	}
};

std::string
lines(const std::vector<std::string> &v)
{
	std::string s;
	for (const std::string &l : v)
		s += l + "\n";
	return s;
}

/* A chain of directories, one file each: the files of a directory come
 * before those of its subdirectories, joined with the host's separator
 * behind the target as typed. */
TEST_F(Tree, DirectoryFilesBeforeSubdirectories)
{
	put("T/A.GIF", gifgen::header(320, 200, 0));
	put("T/S/B.GIF", gifgen::header(8, 8, 0));
	put("T/S/U/C.GIF", gifgen::header(16, 16, 0));
	const std::string a = "         13  320 x  200 @   2 ";
	const std::string b = "         13    8 x    8 @   2 ";
	const std::string c = "         13   16 x   16 @   2 ";
	expect(run({"-r", "T"}), a + w("T|A.GIF\n") + b + w("T|S|B.GIF\n") + c +
	                             w("T|S|U|C.GIF\n"));
	expect(run({"-r", "T\\S"}),
	       b + w("T\\S|B.GIF\n") + c + w("T\\S|U|C.GIF\n"));
	const std::string l = "  -      13 ";
	const std::string eof = " C1 P1 B0   ";
	expect(run({"-l", "-r", "T\\*.GIF"}),
	       l + " 320 x  200 @   2" + eof + "T\\A.GIF\n" +
	           "        UNEXPECTED EOF!\n" + kSep + l +
	           "   8 x    8 @   2" + eof + w("T\\S|B.GIF\n") +
	           "        UNEXPECTED EOF!\n" + kSep + l +
	           "  16 x   16 @   2" + eof + w("T\\S|U|C.GIF\n") +
	           "        UNEXPECTED EOF!\n" + kSep);
	/* Without -r, the top alone. */
	expect(run({"T"}), a + w("T|A.GIF\n"));
	/* Drive C: of the POSIX host, the working directory. */
	if (!wrapped())
		expect(run({"-r", "C:"}, "T"), a + "C:A.GIF\n" + b +
		                                   "C:S/B.GIF\n" + c +
		                                   "C:S/U/C.GIF\n");
}

/* Every option combines with -r: each file of the walk gets what it gets
 * named alone, in the order of the walk, and the run its status; for a
 * directory, ".", no target, and wildcards in every directory. */
TEST_F(Tree, EveryOptionAsForTheFilesNamed)
{
	mixed();
	auto gif = [](const std::string &n) {
		const std::string u = up(n);
		return u.size() > 4 && u.compare(u.size() - 4, 4, ".GIF") == 0;
	};
	auto b = [](const std::string &n) { return up(n)[0] == 'B'; };
	const struct {
		Args targets;
		const char *in; /* where it runs, in the tree: "" for above */
		std::vector<std::string> files;
	} walks[] = {
	    {{"T"}, "", walked("T", w("T|"))},
	    {{"."}, "T", walked("T", w(".|"))},
	    {{}, "T", walked("T", w(".|"))},
	    {{"T\\*.GIF"}, "", walked("T", "T\\", gif)},
	    {{"*.gif"}, "T", walked("T", "", gif)},
	    {{"T/[BC]*", "T/B*", "T\\S1"},
	     "",
	     [&] {
		     std::vector<std::string> v = walked("T", "T/", b);
		     for (const std::string &p : walked("T/S1", "T\\S1|"))
			     v.push_back(w(p));
		     return v;
	     }()},
	};
	const Args opts[] = {{},
	                     {"-l"},
	                     {"-s"},
	                     {"-f"},
	                     {"-9"},
	                     {"-9", "-l", "-s"},
	                     {"-t"},
	                     {"-9", "-t", "-f"},
	                     {"-9", "-t", "-l"},
	                     {"-cg2", "-9"},
	                     {"-wl100", "-s"}};
	for (const auto &wk : walks) {
		const std::vector<std::string> &files = wk.files;
		ASSERT_GE(files.size(), 3u);
		for (const Args &o : opts) {
			SCOPED_TRACE(testing::PrintToString(o) + " " +
			             testing::PrintToString(wk.targets));
			Args tree = o, each = o;
			tree.push_back("-r");
			tree.insert(tree.end(), wk.targets.begin(),
			            wk.targets.end());
			/* Under -t a file named by its name gets a verdict of
			 * its own, one found in a directory does not: each is
			 * named through a wildcard that finds it alone. */
			const bool verdict =
			    std::find(o.begin(), o.end(), "-t") != o.end();
			for (const std::string &f : files)
				each.push_back(
				    verdict ? f.substr(0, f.size() - 1) + "*"
				            : f);
			Outcome named = run(each, wk.in);
			Outcome walkd = run(tree, wk.in);
			expect(walkd, named.out, named.status);
			EXPECT_NE(named.out, "");
			/* -j gives the walk's records, in its order. */
			if (!has_option(o, 'f'))
				expect_json_in(*wk.in == '\0' ? t.path
				                              : t.at(wk.in),
				               tree);
		}
	}
}

/* A directory holding nothing to list gets no line, and a target whose
 * tree holds no ordinary file is a bad target, as a directory without
 * one is; a plain name is the file, and a directory part with wildcards
 * names nothing, as without -r. */
TEST_F(Tree, TargetsThatListNothing)
{
	put("T/A.GIF");
	put("N/S/README", text("read me"));
	dir("E/S/U");
	dir("W/EMPTY");
	const std::string a = "         13    8 x    8 @   2 ";
	const struct {
		Args args;
		const char *in;
		std::string out;
		int status;
	} cases[] = {
	    {{"-r", "T\\A.GIF"}, "", a + "T\\A.GIF\n", 0},
	    {{"-r", "t\\a.gif"}, "", a + "t\\A.GIF\n", 0},
	    {{"-r", "NOPE"}, "", "BAD TARGET NOPE\n", 0},
	    {{"-r", "NOPE\\*.GIF"}, "", "BAD TARGET NOPE\\*.GIF\n", 0},
	    {{"-r", "T*\\A.GIF"}, "", "BAD TARGET T*\\A.GIF\n", 0},
	    {{"-r", "E"}, "", "BAD TARGET E\n", 0},
	    {{"-r", "-l", "E", "E\\*"},
	     "",
	     "BAD TARGET E\n" + kSep + "BAD TARGET E\\*\n" + kSep,
	     0},
	    /* An ordinary file that nothing accepts: no message. */
	    {{"-r", "N"}, "", "", 0},
	    {{"-r", "-s", "N\\*"},
	     "",
	     w("   N\\S|README           : NOT A GIF FILE\n"),
	     0},
	    {{"-r", "T\\*.TXT", "E\\*.GIF"}, "", "BAD TARGET E\\*.GIF\n", 0},
	    {{"-r"}, "E", "ERROR READING CURRENT DIRECTORY\n", 3},
	    {{"-r", "-f"}, "E", "", 3},
	    {{"-r"}, "W", "ERROR READING CURRENT DIRECTORY\n", 3},
	    {{"-r"}, "N", "", 0},
	    {{"-r", "-s"}, "N", "", 0},
	    {{"-r", "-s", "*"},
	     "N",
	     w("   S|README             : NOT A GIF FILE\n"),
	     0},
	    /* Case is resolved for the target, the paths keep it. */
	    {{"-r", "t"}, "", a + w("t|A.GIF\n"), 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args) + " in " + c.in);
		expect(run(c.args, c.in), c.out, c.status);
	}
}

/* Names that hold '*' or '?' are names: each file is listed once, by
 * its own path, where a list of names handed to TAVRO would read them as
 * wildcards; directories of such names are walked. A pattern applies in
 * every directory. */
TEST_F(Tree, NamesThatHoldWildcards)
{
	if (wrapped())
		GTEST_SKIP() << "Windows names hold no '*' or '?'";
	for (const char *n :
	     {"T/x*.gif", "T/x?.gif", "T/xa.gif", "T/y.gif", "T/s*/x*.gif",
	      "T/s*/xb.gif", "T/s?/z.gif", "T/s?/x?.gif"})
		put(n);
	auto ends = [](const std::string &n) {
		return up(n).size() > 4 &&
		       up(n).compare(up(n).size() - 4, 4, ".GIF") == 0;
	};
	std::vector<std::string> all = walked("T", "T/", ends);
	ASSERT_EQ(all.size(), 8u);
	expect(run({"-r", "-f", "T"}), lines(all));
	/* A star in the pattern matches a star in a name as well as any
	 * run of characters: x*.gif takes every name that begins with x,
	 * in every directory. */
	std::vector<std::string> xs;
	for (const std::string &p : walked("T", "T\\", ends))
		if (up(p.substr(p.find_last_of("/\\") + 1))[0] == 'X')
			xs.push_back(p);
	ASSERT_EQ(xs.size(), 6u);
	expect(run({"-r", "-f", "T\\x*.gif"}), lines(xs));
}

/* A link to a directory is not walked, so that no tree loops; a link to
 * a file is listed as a file. A directory mounted inside itself is not
 * entered again. */
TEST_F(Tree, LinksAreNotFollowed)
{
	if (wrapped())
		GTEST_SKIP() << "symbolic links of the POSIX host";
	put("T/A.GIF");
	put("T/S/B.GIF");
	dir("T/S/M");
	fs::create_directory_symlink("S", t.at("T/L"));
	fs::create_directory_symlink("..", t.at("T/S/UP"));
	fs::create_directory_symlink(t.path, t.at("T/S/ROOT"));
	fs::create_symlink("S/B.GIF", t.at("T/F.GIF"));
	fs::create_symlink("GONE", t.at("T/S/DANGLE.GIF"));
	std::vector<std::string> want = walked("T", "T/");
	ASSERT_EQ(want.size(), 3u);
	expect(run({"-r", "-f", "T"}), lines(want));

	if (access(UNSHARE_BIN, X_OK) != 0)
		GTEST_SKIP() << "unshare is not installed";
	if (run_in(t.path, UNSHARE_BIN, {"-rm", "true"}).status != 0)
		GTEST_SKIP() << "no mount namespace here";
	const std::string sh = "mount --bind \"$1\" \"$1/S/M\" || exit 99\n"
	                       "exec \"$0\" -r -f \"$1\"";
	Outcome o = run_in(t.path, UNSHARE_BIN,
	                   {"-rm", "sh", "-c", sh, TAVRO_BIN, t.at("T")});
	if (o.status == 99)
		GTEST_SKIP() << "no mount namespace here: " << o.err;
	std::vector<std::string> abs = walked("T", t.at("T") + "/");
	expect(o, lines(abs));
}

/* A subdirectory is opened in the directory it was read in, never
 * through a link, and only while it is the directory read there: one
 * made a link to a directory outside the tree (another, or itself moved
 * out), or replaced by another directory, while the walk is held listing
 * the one before it, is a directory that could not be opened (its BAD
 * TARGET line in its place, status 2), and nothing outside the tree is
 * listed. */
TEST_F(Tree, SubdirectoryReplacedWhileTheWalkIsHeld)
{
	if (wrapped())
		GTEST_SKIP() << "a POSIX pipe and symbolic links";
	const std::string a = "         13    8 x    8 @   2 ";
	for (const std::string how : {"link", "itself linked", "directory"}) {
		SCOPED_TRACE(how);
		for (const char *d : {"T", "OUT", "OLD"})
			fs::remove_all(t.at(d));
		dir("T/S1");
		dir("T/S2");
		const std::vector<std::string> order = subdirs(t.at("T"));
		ASSERT_EQ(order.size(), 2u);
		const std::string first = order[0], second = order[1];
		for (int i = 0; i < 3000; i++)
			put("T/" + first + "/F" + std::to_string(i) + ".GIF");
		put("T/" + second + "/IN.GIF");
		put("OUT/OUTSIDE.GIF", gifgen::header(99, 77, 0));
		std::vector<std::string> want = walked("T", "T/");
		ASSERT_EQ(want.size(), 3001u);
		want.pop_back();
		std::string out;
		for (const std::string &p : want)
			out += a + p + "\n";
		out += "BAD TARGET T/" + second + "\n";
		bool held;
		Outcome o = heldrun(
		    {"-r", "T"},
		    [&] {
			    fs::rename(t.at("T/" + second), t.at("OLD"));
			    if (how == "link")
				    fs::create_directory_symlink(
				        t.at("OUT"), t.at("T/" + second));
			    else if (how == "itself linked")
				    fs::create_directory_symlink(
				        t.at("OLD"), t.at("T/" + second));
			    else
				    fs::rename(t.at("OUT"),
				               t.at("T/" + second));
		    },
		    &held);
		ASSERT_TRUE(held) << "the walk ended before it was held";
		EXPECT_EQ(o.out.find("OUTSIDE"), std::string::npos);
		EXPECT_EQ(o.out.find("IN.GIF"), std::string::npos);
		expect(o, out, 2);
	}
}

/* Every file of a list opens in the directory that was read, the last
 * one too, which the walk opens once it has read the next directory
 * ahead: a tree renamed away and replaced by another under its name while
 * the walk is held in the middle of the top's files gives its own files,
 * all of them, and its own subdirectory, as a flat listing gives its
 * own. */
TEST_F(Tree, TreeReplacedWhileItsFilesAreListed)
{
	if (wrapped())
		GTEST_SKIP() << "a POSIX pipe";
	for (int i = 0; i < 3000; i++)
		put("t/F" + std::to_string(i) + ".GIF");
	put("t/sub/IN.GIF");
	const std::vector<std::string> files = walked("t", "t/");
	ASSERT_EQ(files.size(), 3001u);
	/* The other tree holds the last file's name and the subdirectory,
	 * each of another screen. */
	put("other/" + files[2999].substr(2), gifgen::header(99, 77, 0));
	put("other/sub/IN.GIF", gifgen::header(99, 77, 0));
	const std::string a = "         13    8 x    8 @   2 ";
	std::string tree, flat;
	for (size_t k = 0; k < files.size(); k++) {
		tree += a + files[k] + "\n";
		if (k < 3000)
			flat += a + files[k] + "\n";
	}
	const struct {
		Args args;
		const std::string &out;
	} cases[] = {{{"-r", "t"}, tree}, {{"t"}, flat}};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		bool held;
		Outcome o = heldrun(
		    c.args,
		    [&] {
			    fs::rename(t.at("t"), t.at("t.old"));
			    fs::rename(t.at("other"), t.at("t"));
		    },
		    &held);
		ASSERT_TRUE(held) << "the walk ended before it was held";
		fs::rename(t.at("t"), t.at("other"));
		fs::rename(t.at("t.old"), t.at("t"));
		expect(o, c.out);
	}
}

/* An empty target names nothing, with or without -r: never the root,
 * which a separator behind it would make of it, so that a script's empty
 * variable cannot walk the whole file system. */
TEST_F(Tree, EmptyTargetNamesNothing)
{
	put("A.GIF");
	const std::string bad = "BAD TARGET \n";
	const struct {
		Args args;
		std::string out;
		int status;
	} cases[] = {
	    {{""}, bad, 0},
	    {{"-r", ""}, bad, 0},
	    {{"-t", ""}, bad, 1},
	    {{"-r", "-t", "-f", ""}, "", 1},
	    {{"-r", "-j", ""},
	     "{\"target\":\"\",\"error\":\"BAD "
	     "TARGET\",\"read_error\":false}\n",
	     0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect(run(c.args), c.out, c.status);
	}
}

/* Under -r a plain name is that name, as without -r: in a directory the
 * user may not search, a name is a target that names nothing (status 1
 * under -t, no read error), whether a file of that name is there or not;
 * the directory itself, which is there, is one that cannot be read. */
TEST_F(Tree, PlainNameInADirectoryThatCannotBeSearched)
{
	if (wrapped())
		GTEST_SKIP() << "POSIX permissions";
	put("closed/A.GIF");
	put("closed/S/B.GIF");
	Unprivileged u(TAVRO_BIN);
	if (u.prog.empty())
		GTEST_SKIP() << "the program cannot run unprivileged here";
	ASSERT_EQ(chmod(t.path.c_str(), 0755), 0);
	ASSERT_EQ(chmod(t.at("closed").c_str(), 0), 0);
	auto rec = [](const char *target, bool rf) {
		return std::string("{\"target\":\"") + target +
		       "\",\"error\":\"BAD TARGET\",\"read_error\":" +
		       (rf ? "true" : "false") + "}\n";
	};
	const struct {
		Args args;
		std::string out;
		int status;
	} cases[] = {
	    {{"-j", "-t", "closed/A.GIF"}, rec("closed/A.GIF", false), 1},
	    {{"-j", "-t", "-r", "closed/A.GIF"}, rec("closed/A.GIF", false), 1},
	    {{"-j", "-t", "-r", "closed/NONE.GIF"},
	     rec("closed/NONE.GIF", false),
	     1},
	    {{"-j", "-t", "-r", "closed/S"}, rec("closed/S", false), 1},
	    {{"-t", "-r", "closed\\A.GIF"}, "BAD TARGET closed\\A.GIF\n", 1},
	    {{"-r", "closed/A.GIF"}, "BAD TARGET closed/A.GIF\n", 0},
	    {{"-j", "-t", "-r", "closed"}, rec("closed", true), 2},
	};
	std::vector<Outcome> got;
	for (const auto &c : cases)
		got.push_back(run_in(t.path, u.prog, c.args, TO_FILE, true));
	chmod(t.at("closed").c_str(), 0755);
	for (size_t k = 0; k < got.size(); k++) {
		SCOPED_TRACE(testing::PrintToString(cases[k].args));
		expect(got[k], cases[k].out, cases[k].status);
	}
}

/* What a target named by its name is ends with it: under -t a file that
 * is no GIF fails the run only where it is named, never in a tree walked
 * behind a named file. */
TEST_F(Tree, NamedFileEndsWithItsTarget)
{
	Bytes whole = gifgen::header(8, 8, 0);
	whole.push_back(';');
	put("A.GIF", whole);
	put("N.TXT", text("not a picture"));
	put("T/NOTES.TXT", text("notes"));
	put("T/B.GIF", whole);
	put("T/S/C.GIF", whole);
	ASSERT_EQ(run({"-t", "A.GIF"}).status, 0);
	const std::string a = "         14    8 x    8 @   2 ";
	const std::string tree = a + w("T|B.GIF\n") + a + w("T|S|C.GIF\n");
	const struct {
		Args args;
		std::string out;
		int status;
	} cases[] = {
	    {{"-r", "-t", "A.GIF", "T"}, a + "A.GIF\n" + tree, 0},
	    {{"-r", "-t", "T", "A.GIF", "T"}, tree + a + "A.GIF\n" + tree, 0},
	    {{"-r", "-t", "-f", "N.TXT", "T"}, "N.TXT\n", 1},
	    {{"-r", "-t", "-f", "A.GIF", "T", "N.TXT", "T"}, "N.TXT\n", 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		expect(run(c.args), c.out, c.status);
	}
}

/* Without a target, a current directory that the system cannot open or
 * read is a directory that could not be read, as a target's: its BAD
 * TARGET line and status 2, never taken for a directory that is not
 * there. */
TEST_F(Tree, CurrentDirectoryThatCannotBeRead)
{
	if (wrapped())
		GTEST_SKIP() << "the fault library is the POSIX host's";
	put("T/A.GIF");
	put("T/S/B.GIF");
	for (const std::string &fault :
	     {"TAVRO_FAULT_DIRERR=" + t.at("T") + ":EIO",
	      "TAVRO_FAULT_DIRERR=" + t.at("T") + ":EMFILE",
	      "TAVRO_FAULT_EIODIR=" + t.at("T") + ":0",
	      "TAVRO_FAULT_EIODIR=" + t.at("T") + ":1"}) {
		SCOPED_TRACE(fault);
		const Args env = {"LD_PRELOAD=" FAULTS_LIB,
		                  "ASAN_OPTIONS=verify_asan_link_order=0",
		                  fault};
		expect(run({"-r"}, "T", env), "BAD TARGET .\n", 2);
		expect(run({"-r", "-f"}, "T", env), "", 2);
		expect(run({"-r", "-j", "-t"}, "T", env),
		       "{\"target\":\".\",\"error\":\"BAD TARGET\","
		       "\"read_error\":true}\n",
		       2);
	}
}

/* A subdirectory that cannot be read gets the message of a directory
 * that cannot be read, in its place in the walk, none of its files or
 * subdirectories listed, and the status 2; the walk goes on. */
TEST_F(Tree, UnreadableSubdirectory)
{
	if (wrapped())
		GTEST_SKIP() << "the fault library is the POSIX host's";
	for (const char *n :
	     {"T/A.GIF", "T/B.GIF", "T/S1/C.GIF", "T/S1/DEEP/D.GIF",
	      "T/S2/E.GIF", "T/S3/F.GIF", "T/S3/S4/G.GIF"})
		put(n);
	for (int i = 0; i < 40; i++) {
		put("T/S1/M" + std::to_string(i) + ".GIF");
		put("T/S3/S4/M" + std::to_string(i) + ".GIF");
	}
	const std::string line = "         13    8 x    8 @   2 ";
	for (const char *bad : {"T/S1", "T/S3/S4"}) {
		std::vector<std::string> v;
		walk(t.at("T"), "T/", hasdot, &v, {t.at(bad)});
		std::string plain, longer, front;
		for (const std::string &p : v) {
			const bool msg = p.rfind("BAD TARGET ", 0) == 0;
			plain += (msg ? "" : line) + p + "\n";
			longer += msg ? p + "\n" + kSep
			              : "  -      13    8 x    8 @   2 C1 P1 "
			                "B0   " +
			                    p + "\n        UNEXPECTED EOF!\n" +
			                    kSep;
			if (!msg)
				front += p + "\n";
		}
		ASSERT_NE(plain.find("BAD TARGET " + std::string(bad) + "\n"),
		          std::string::npos);
		/* At once, and after some of its entries. */
		for (int n : {0, 1, 30}) {
			SCOPED_TRACE(std::string(bad) + " " +
			             std::to_string(n));
			const Args env = {
			    "LD_PRELOAD=" FAULTS_LIB,
			    "ASAN_OPTIONS=verify_asan_link_order=0",
			    "TAVRO_FAULT_EIODIR=" + t.at(bad) + ":" +
			        std::to_string(n)};
			expect(run({"-r", "T"}, "", env), plain, 2);
			expect(run({"-r", "-l", "T"}, "", env), longer, 2);
			expect(run({"-r", "-f", "T"}, "", env), front, 2);
		}
	}
	/* The top itself, as without -r. */
	expect(run({"-r", "T"}, "",
	           {"LD_PRELOAD=" FAULTS_LIB,
	            "ASAN_OPTIONS=verify_asan_link_order=0",
	            "TAVRO_FAULT_EIODIR=" + t.at("T") + ":1"}),
	       "BAD TARGET T\n", 2);

	/* Permission denied, for an ordinary user. */
	Unprivileged u(TAVRO_BIN);
	if (u.prog.empty())
		GTEST_SKIP() << "the program cannot run unprivileged here";
	ASSERT_EQ(chmod(t.path.c_str(), 0755), 0);
	ASSERT_EQ(chmod(t.at("T/S3").c_str(), 0), 0);
	std::vector<std::string> v;
	walk(t.at("T"), "T/", hasdot, &v, {t.at("T/S3")});
	std::string want;
	for (const std::string &p : v)
		want += (p.rfind("BAD TARGET ", 0) == 0 ? "" : line) + p + "\n";
	Outcome o = run_in(t.path, u.prog, {"-r", "T"}, TO_FILE, true);
	Outcome top = run_in(t.path, u.prog, {"-r", "T\\S3", "T\\S3\\*.GIF"},
	                     TO_FILE, true);
	chmod(t.at("T/S3").c_str(), 0755);
	expect(o, want, 2);
	/* Under -r the target's own directory too. */
	expect(top, "BAD TARGET T\\S3\nBAD TARGET T\\S3\\*.GIF\n", 2);
}

/* On a cold disk the files of the next directories are opened ahead
 * while one is listed: the first file of the second directory of the
 * walk is opened before the walk's very first file, which is opened at
 * its turn; the output is what the program prints without it. A cold run
 * walks the warm-up files of W first (cold.h). */
TEST_F(Tree, LookAheadAcrossDirectories)
{
	if (wrapped())
		GTEST_SKIP() << "the look-ahead is the POSIX host's";
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	for (int d = 0; d < 6; d++)
		for (int f = 0; f < 2; f++)
			put("T/D" + std::to_string(d) + "/F" +
			    std::to_string(f) + ".GIF");
	std::vector<std::string> v = walked("T", "T/");
	ASSERT_EQ(v.size(), 12u);
	warmup(t.at("W"));
	for (const Args &a :
	     {Args{"-r", "-s", "W", "T"}, Args{"-r", "-l", "W", "T"}}) {
		Outcome plain = run(a);
		Outcome ahead =
		    run_in(t.path, TAVRO_BIN, a, TO_FILE, false, coldenv());
		expect(ahead, plain.out);
		EXPECT_NE(plain.out, "");
	}
	std::vector<std::string> trace;
	Outcome o = coldtrace(t.path, "openat", {"-r", "-f", "W", "T"}, &trace);
	if (o.status != 0)
		GTEST_SKIP() << "strace cannot trace here: " << o.err;
	std::vector<std::string> all = walked("W", "W/");
	all.insert(all.end(), v.begin(), v.end());
	expect(o, lines(all));
	std::vector<std::string> opened;
	/* A file may open by its path or by its name in the directory
	 * searched: the handle that the open returns names the file. */
	const std::string top = fs::canonical(t.path).string() + "/";
	auto endswith = [](const std::string &s, const std::string &e) {
		return s.size() >= e.size() &&
		       s.compare(s.size() - e.size(), e.size(), e) == 0;
	};
	for (const std::string &l : trace)
		for (const std::string &p : v)
			if (l.find("openat(") == 0 &&
			    endswith(l, "<" + top + p + ">"))
				opened.push_back(p);
	/* Each file opened once, the second directory's first ahead of the
	 * first file. */
	EXPECT_EQ(opened.size(), v.size());
	auto at = [&](const std::string &p) {
		return std::find(opened.begin(), opened.end(), p) -
		       opened.begin();
	};
	EXPECT_LT(at(v[2]), at(v[0]));
	EXPECT_LT(at(v[11]), at(v[0]));
}

/* The look-ahead's cursor across the steps read ahead: over a tree of
 * more directories than the walk reads ahead, some of a file, some of
 * more files than the look-ahead holds, each file is opened once, by
 * its hint or at its turn, never again once it was opened ahead or
 * listed; and the output is what the program prints without it. */
TEST_F(Tree, LookAheadOpensEachFileOnce)
{
	if (wrapped())
		GTEST_SKIP() << "the look-ahead is the POSIX host's";
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	for (int d = 0; d < 150; d++) {
		const int n = d % 7 == 3 ? 40 : d % 3 == 0 ? 1 : 2;
		for (int f = 0; f < n; f++)
			put("T/D" + std::to_string(d) + "/F" +
			    std::to_string(f) + ".GIF");
	}
	const std::vector<std::string> v = walked("T", "T/");
	const std::string top = fs::canonical(t.path).string() + "/";
	warmup(t.at("W"));
	for (const Args &a :
	     {Args{"-r", "-s", "W", "T"}, Args{"-r", "-l", "W", "T"}}) {
		SCOPED_TRACE(testing::PrintToString(a));
		std::vector<std::string> trace;
		Outcome o = coldtrace(t.path, "openat", a, &trace);
		if (o.status != 0)
			GTEST_SKIP() << "strace cannot trace here: " << o.err;
		expect(o, run(a).out);
		std::map<std::string, int> opens;
		for (const std::string &l : trace) {
			size_t at = l.rfind("<" + top);
			if (l.rfind("openat(", 0) == 0 &&
			    at != std::string::npos && l.back() == '>')
				opens[l.substr(at + 1 + top.size(),
				               l.size() - at - 2 -
				                   top.size())]++;
		}
		size_t once = 0;
		for (const std::string &p : v) {
			EXPECT_EQ(opens[p], 1) << p;
			once += opens[p] == 1;
		}
		EXPECT_EQ(once, v.size());
	}
}

/* The directories the walk holds open for their files take handles
 * beside the look-ahead's: under a low limit the look-ahead gives way,
 * so that no directory fails to open for want of a handle, and the
 * output is what the program prints without it. */
TEST_F(Tree, LookAheadWithFewHandles)
{
	if (wrapped())
		GTEST_SKIP() << "the look-ahead is the POSIX host's";
	for (int d = 0; d < 200; d++)
		put("T/D" + std::to_string(d) + "/F.GIF");
	warmup(t.at("W"));
	const Outcome plain = run({"-r", "-l", "W", "T"});
	ASSERT_EQ(plain.status, 0);
	for (const char *limit : {"24", "32", "48", "64"}) {
		SCOPED_TRACE(limit);
		const std::string sh = std::string("ulimit -n ") + limit +
		                       " && exec \"$0\" -r -l W T";
		expect(run_in(t.path, "/bin/sh", {"-c", sh, TAVRO_BIN}, TO_FILE,
		              false, coldenv()),
		       plain.out);
	}
}

/* The walk holds the subdirectories still to walk at each level and one
 * directory's list, not the tree: 100 000 files in 10 000 directories
 * take the memory of 1 000 files in 100. */
TEST_F(Tree, MemoryOfTheDepthAndTheLargestDirectory)
{
	if (wrapped())
		GTEST_SKIP() << "counted on the POSIX host";
	/* Links to a few files: a file takes some 65 000 names at most. */
	for (int k = 0; k < 8; k++)
		put("ONE" + std::to_string(k) + ".GIF");
	auto make = [&](const std::string &top, int tops) {
		for (int i = 0; i < tops; i++) {
			for (int j = 0; j < 100; j++) {
				const std::string d = top + "/D" +
				                      std::to_string(i) + "/E" +
				                      std::to_string(j);
				fs::create_directories(t.at(d));
				for (int k = 0; k < 10; k++) {
					const std::string f =
					    t.at(d + "/F" + std::to_string(k) +
					         ".GIF");
					const std::string one = t.at(
					    "ONE" +
					    std::to_string((i + j + k) % 8) +
					    ".GIF");
					ASSERT_EQ(link(one.c_str(), f.c_str()),
					          0);
				}
			}
		}
	};
	make("SMALL", 1);
	make("BIG", 100);
	/* Both runs with the look-ahead at work from their 16th file (the
	 * page cache taken for cold), so that each holds as many steps read
	 * ahead as it may: a look-ahead that started in one run alone, when a
	 * read that must not wait found a page busy, would weigh its steps'
	 * directories against the bound. */
	Outcome small = run({"-r", "-f", "SMALL"}, "", coldenv());
	Outcome big = run({"-r", "-f", "BIG"}, "", coldenv());
	EXPECT_EQ(small.status, 0);
	EXPECT_EQ(big.status, 0);
	EXPECT_EQ(std::count(small.out.begin(), small.out.end(), '\n'), 1000);
	EXPECT_EQ(std::count(big.out.begin(), big.out.end(), '\n'), 100000);
	/* A sanitizer keeps freed memory aside: there the bound would not
	 * hold. */
	if (!TAVRO_SANITIZED) {
		EXPECT_LE(big.maxrss * 10, small.maxrss * 12)
		    << big.maxrss << " KiB against " << small.maxrss;
	}
}

} // namespace
