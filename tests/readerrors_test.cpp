// SPDX-License-Identifier: ISC
/* The file system as an adversary, its failures to read: I/O errors of
 * files and directories under each option, directories the system cannot
 * open, and reading streams that cannot be made. */
#include "hostile.h"

namespace
{

/* An I/O error while a file is read is the system's failure, not the
 * file's: the file gets its ERROR READING FILE line, with or without -s,
 * in place of the line that would blame its structure; the walk's lines
 * before it stay; and the run ends with status 2, which alone tells of it
 * under -f. Each file is cut by the error at every offset. */
TEST_F(Hostile, ReadErrorsOfFiles)
{
	SKIP_WRAPPED("faults preloaded into a POSIX program");
	const std::string err =
	    "   A.GIF                : ERROR READING FILE\n";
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
		size_t kept = 1;    /* lines of the walk before the error */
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
				std::vector<std::string> got = lines_of(o.out);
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
	Outcome o = run_in(t.path, "/bin/sh",
	                   {"-c", "exec \"$0\" -l A.GIF >/dev/full", TAVRO_BIN},
	                   TO_FILE, false,
	                   {"LD_PRELOAD=" FAULTS_LIB,
	                    "ASAN_OPTIONS=verify_asan_link_order=0",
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
	SKIP_WRAPPED("faults preloaded into a POSIX program");
	const std::string err =
	    "   A.GIF                : ERROR READING FILE\n";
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
	EXPECT_EQ(o.out, lines[0] +
	                     "   B.GIF                : ERROR READING "
	                     "FILE\n" +
	                     lines[1]);
	EXPECT_EQ(o.status, 2);
}

/* Read errors under -j: the record of the file with the blocks read
 * before the error and "ERROR READING FILE" as the walk's end, then the
 * error's own record; a directory that fails is a bad target with its
 * read error told. The status is 2, over the 1 of -t. */
TEST_F(Hostile, ReadErrorsUnderJson)
{
	SKIP_WRAPPED("faults preloaded into a POSIX program");
	Bytes a = header(40, 30, 0x81);
	gifgen::colmap(a, 4);
	gifgen::ext(a, 254, {5});
	gifgen::image(a, 0, 0, 40, 30, 2, false, false);
	gifgen::image(a, 0, 0, 40, 30, 2, true, true, 1);
	gifgen::term(a);
	put("A.GIF", a);
	put("T.TXT", text("not a picture"));
	for (size_t n :
	     {(size_t)5, (size_t)13, (size_t)30, a.size() / 2, a.size() - 2}) {
		const Args eio = {"TAVRO_FAULT_EIO=" + t.at("A.GIF") + ":" +
		                  std::to_string(n)};
		for (const Args &opts : {Args{}, Args{"-s"}, Args{"-l"},
		                         Args{"-t"}, Args{"-t", "-l", "-s"}}) {
			Args args = opts;
			args.insert(args.end(), {"A.GIF", "T.TXT"});
			SCOPED_TRACE(std::to_string(n) + " " +
			             testing::PrintToString(args));
			const Outcome plain = run_faulted(args, eio);
			Args j = {"-j"};
			j.insert(j.end(), args.begin(), args.end());
			const Outcome o = run_faulted(j, eio);
			EXPECT_EQ(o.status, plain.status);
			EXPECT_EQ(o.err, "");
			std::string want = plain.out;
			for (size_t at;
			     (at = want.find(kSep)) != std::string::npos;)
				want.erase(at, kSep.size());
			const bool lng = opts.size() > 1 || opts == Args{"-l"};
			EXPECT_EQ(listing_of(records_of(o.out), lng,
			                     !opts.empty() && opts[0] == "-t"),
			          want);
			/* T.TXT named under -t would give 1; the error 2.
			 * Without the walk only the header is read. */
			const bool walks =
			    lng || (!opts.empty() && opts[0] == "-t");
			if (n < 13 || walks) {
				EXPECT_EQ(o.status, 2);
			}
		}
	}
	Outcome o = run_faulted({"-j", "-t", "-l", "A.GIF"},
	                        {"TAVRO_FAULT_EIO=" + t.at("A.GIF") + ":" +
	                         std::to_string(a.size() / 2)});
	const std::vector<Json> recs = records_of(o.out);
	ASSERT_EQ(recs.size(), 2u) << o.out;
	EXPECT_EQ(recs[0]["walk_error"].s, "ERROR READING FILE");
	ASSERT_EQ(recs[0]["blocks"].a.size(), 1u) << o.out;
	EXPECT_EQ(recs[0]["blocks"].a[0]["type"].s, "extension");
	EXPECT_EQ(recs[1].keys(), (std::vector<std::string>{"path", "error"}));
	EXPECT_EQ(recs[1]["error"].s, "ERROR READING FILE");
	/* Directories. */
	for (int i = 0; i < 3; i++)
		put("D/F" + std::to_string(i) + ".GIF");
	const Args eiodir = {"TAVRO_FAULT_EIODIR=" + t.at("D") + ":1"};
	o = run_faulted({"-j", "-t", "D", "NONE"}, eiodir);
	EXPECT_EQ(o.out, "{\"target\":\"D\",\"error\":\"BAD TARGET\","
	                 "\"read_error\":true}\n"
	                 "{\"target\":\"NONE\",\"error\":\"BAD TARGET\","
	                 "\"read_error\":false}\n");
	EXPECT_EQ(o.status, 2);
	o = run_in(t.at("D"), program(TAVRO_BIN), {"-j"}, TO_FILE, false,
	           {"LD_PRELOAD=" FAULTS_LIB,
	            "ASAN_OPTIONS=verify_asan_link_order=0", eiodir[0]});
	EXPECT_EQ(o.out, "{\"target\":\".\",\"error\":\"ERROR READING "
	                 "CURRENT DIRECTORY\"}\n");
	EXPECT_EQ(o.status, 3);
}

/* The error record of a file behind another file's record: the record
 * before it was closed, so the error is not taken for a message of a
 * record still open, and each file gets what the listing gives it. */
TEST_F(Hostile, ErrorRecordBehindAnotherRecord)
{
	SKIP_WRAPPED("faults preloaded into a POSIX program");
	Bytes a = header(40, 30, 0x81);
	gifgen::colmap(a, 4);
	gifgen::ext(a, 254, {5});
	gifgen::image(a, 0, 0, 40, 30, 2, false, false);
	gifgen::term(a);
	put("W.GIF", cat(header(8, 8, 0), {';'}));
	put("E.GIF", a);
	const struct {
		size_t at; /* the bytes of E.GIF read before the error */
		Args opts;
		size_t recs; /* records of W.GIF E.GIF W.GIF */
	} cases[] = {
	    {0, {}, 3},
	    {5, {"-s"}, 3},
	    {0, {"-l"}, 3},
	    {5, {"-t"}, 3},
	    {a.size() / 2, {"-l"}, 4},
	    {a.size() / 2, {"-t"}, 4},
	};
	for (const auto &c : cases) {
		const Args eio = {"TAVRO_FAULT_EIO=" + t.at("E.GIF") + ":" +
		                  std::to_string(c.at)};
		Args args = {"-j"};
		args.insert(args.end(), c.opts.begin(), c.opts.end());
		args.insert(args.end(), {"W.GIF", "E.GIF", "W.GIF"});
		SCOPED_TRACE(testing::PrintToString(args));
		const Outcome o = run_faulted(args, eio);
		const std::vector<Json> recs = records_of(o.out);
		ASSERT_EQ(recs.size(), c.recs) << o.out;
		const Json &err = recs[c.recs - 2];
		EXPECT_EQ(err.keys(),
		          (std::vector<std::string>{"path", "error"}));
		EXPECT_EQ(err["path"].s, "E.GIF");
		EXPECT_EQ(err["error"].s, "ERROR READING FILE");
		EXPECT_EQ(recs[0]["path"].s, "W.GIF");
		EXPECT_EQ(recs[c.recs - 1]["path"].s, "W.GIF");
		EXPECT_EQ(o.status, 2);
		/* The listing the records stand for is the run's without -j. */
		const Outcome plain =
		    run_faulted(Args(args.begin() + 1, args.end()), eio);
		std::string want = plain.out;
		for (size_t k; (k = want.find(kSep)) != std::string::npos;)
			want.erase(k, kSep.size());
		EXPECT_EQ(listing_of(recs, c.opts == Args{"-l"},
		                     c.opts == Args{"-t"}),
		          want);
	}
}

/* A directory whose reading fails midway lists nothing: it is a bad
 * target, as a directory that cannot be read at all, and the run ends with
 * status 2, so that a consumer of -f never takes a part for the whole. */
TEST_F(Hostile, ReadErrorsOfDirectories)
{
	SKIP_WRAPPED("faults preloaded into a POSIX program");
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
		Outcome o =
		    run_in(t.at("D"), program(TAVRO_BIN), {}, TO_FILE, false,
		           {"LD_PRELOAD=" FAULTS_LIB,
		            "ASAN_OPTIONS=verify_asan_link_order=0", eio[0]});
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
	SKIP_WRAPPED("faults preloaded into a POSIX program");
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

/* A reading stream that cannot be made gives its file the line of a file
 * that cannot be opened, closes the file's handle and keeps nothing of
 * it (the sanitizers' leak check tells), at each file of a run. */
TEST_F(Hostile, ReadingStreamThatCannotBeMade)
{
	SKIP_WRAPPED("faults preloaded into a POSIX program");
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

} // namespace
