// SPDX-License-Identifier: ISC
/* The file system as an adversary, its races: files that shrink, grow or
 * are removed after they were looked at, directories that change while
 * they are read, files that arrive after their target was looked at. */
#include "hostile.h"

namespace
{

TEST_F(Hostile, FileShrinksAfterItsSizeWasTaken)
{
	SKIP_WRAPPED("faults preloaded into a POSIX program");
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
	SKIP_WRAPPED("faults preloaded into a POSIX program");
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
	SKIP_WRAPPED("faults preloaded into a POSIX program");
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
	SKIP_WRAPPED("faults preloaded into a POSIX program");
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

/* A file that went away before its turn, its open failing because it is
 * no longer there, gets its line, and the status stays as it was: a file
 * that came or went during the run may be listed or not. Only a file
 * named by its name under -t makes it 1: the name now names nothing, as a
 * missing name. The file goes just before the program's first open of it
 * (the look-ahead's, or its own at its turn). */
TEST_F(Hostile, FileRemovedBeforeItIsOpened)
{
	SKIP_WRAPPED("faults preloaded into a POSIX program");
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
	    {{"-f"}, "D\\A.GIF\nD\\C.GIF\n", 0},
	    {{"-t"}, la + lb + lc, 1},
	    {{"-t", "-f"}, "", 1},
	    {{"-l", "-f"}, "D\\A.GIF\nD\\C.GIF\n", 0},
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
	/* Found in a directory: the status stays 0. */
	const std::map<std::string, std::string> lines = {
	    {"A.GIF", w("         14    8 x    8 @   2 D|A.GIF\n")},
	    {"B.GIF", w("   D|B.GIF              : ERROR OPENING FILE\n")},
	    {"C.GIF", w("         14    8 x    8 @   2 D|C.GIF\n")}};
	const std::map<std::string, std::string> paths = {
	    {"A.GIF", w("D|A.GIF\n")}, {"C.GIF", w("D|C.GIF\n")}};
	const std::string listing = inorder("D", lines),
	                  list = inorder("D", paths);
	for (const auto &c : std::vector<std::pair<Args, std::string>>{
	         {{"D"}, listing},
	         {{"-t", "D"}, listing},
	         {{"-t", "-s", "-r", "D"}, listing},
	         {{"-f", "D"}, list},
	         {{"-t", "-f", "D"}, ""}}) {
		SCOPED_TRACE(testing::PrintToString(c.first));
		Outcome o = run_faulted(
		    c.first, {"TAVRO_FAULT_OPEN=" + t.at("D/B.GIF")});
		EXPECT_EQ(o.out, c.second);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 0);
		put("D/B.GIF", whole);
	}
	/* Under -j the file's record, and the same status. */
	Args j = {"-j", "-t", "D"};
	Outcome o = run_faulted(j, {"TAVRO_FAULT_OPEN=" + t.at("D/B.GIF")});
	EXPECT_NE(o.out.find(w("{\"path\":\"D|B.GIF\",\"error\":\"ERROR "
	                       "OPENING FILE\"}\n")),
	          std::string::npos)
	    << o.out;
	EXPECT_EQ(o.status, 0);
	put("D/B.GIF", whole);
}

/* A file that cannot be opened for any other reason (no permission, an
 * I/O error, no handle left) gets its line, and the plain listing's status
 * stays 0; under -f, where no line reaches anyone, and under -t, where the
 * file goes unchecked, the status is 2, named or found. */
TEST_F(Hostile, FileThatCannotBeOpened)
{
	SKIP_WRAPPED("faults preloaded into a POSIX program");
	Bytes whole = cat(header(8, 8, 0), {';'});
	for (const char *n : {"A.GIF", "B.GIF"})
		put(std::string("D/") + n, whole);
	const std::string lb =
	    w("   D|B.GIF              : ERROR OPENING FILE\n");
	for (const char *err : {"EACCES", "EIO", "EMFILE"}) {
		const Args fault = {"TAVRO_FAULT_OPENERR=" + t.at("D/B.GIF") +
		                    ":" + err};
		for (const char *target : {"D", "D/B.GIF"}) {
			const struct {
				Args opts;
				int status;
			} cases[] = {
			    {{}, 0},           {{"-f"}, 2},       {{"-t"}, 2},
			    {{"-t", "-f"}, 2}, {{"-j", "-t"}, 2},
			};
			for (const auto &c : cases) {
				Args args = c.opts;
				args.push_back(target);
				SCOPED_TRACE(std::string(err) + " " +
				             testing::PrintToString(args));
				Outcome o = run_faulted(args, fault);
				EXPECT_EQ(o.err, "");
				EXPECT_EQ(o.status, c.status);
				if (!c.opts.empty() && c.opts != Args{"-t"})
					continue;
				EXPECT_NE(
				    o.out.find(std::string(target) == "D"
				                   ? lb
				                   : "   D/B.GIF              "
				                     ": ERROR OPENING FILE\n"),
				    std::string::npos)
				    << o.out;
			}
		}
	}
}

} // namespace
