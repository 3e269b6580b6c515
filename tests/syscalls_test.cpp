// SPDX-License-Identifier: ISC
/* Proofs by strace of what the program asks of the system: nothing is
 * ever written, reads stop at what is needed, and a file named costs its
 * file. */
#include "hostile.h"

namespace
{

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
			calls[file].push_back(asread(t.name, t.behind) + " = " +
			                      t.result);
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
		/* In steps: a literal joined to a temporary string makes
		 * GCC 12 warn of an overlap that cannot happen. */
		std::string name = "S";
		name += std::to_string(n);
		name += ".GIF";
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
		Args args = {
		    "-qq", "-s",          "0",  "-e", "trace=desc,lseek",
		    "-e",  "abbrev=none", "-o", log,  TAVRO_BIN};
		args.insert(args.end(), c.args.begin(), c.args.end());
		for (const auto &f : sizes)
			args.push_back(f.first);
		Outcome o = run_in(t.path, STRACE_BIN, args, TO_FILE, false,
		                   {"ASAN_OPTIONS=detect_leaks=0"});
		if (o.status != 0 && o.err.find("ptrace") != std::string::npos)
			GTEST_SKIP() << "strace cannot trace here: " << o.err;
		/* Under -t the named files that are not GIFs (T.TXT and the
		 * short ones) make the status 1, whatever the selection. */
		ASSERT_EQ(o.status, c.args[0] == "-t") << o.err;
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
		EXPECT_EQ(std::adjacent_find(all.begin(), all.end()),
		          all.end());
	}
}

} // namespace
