// SPDX-License-Identifier: ISC
/* End-to-end tests of the look-ahead: the program with it at work on every
 * file (a cold run, cold.h) prints exactly what the program prints,
 * whatever the files, the options and the handles left; a real cold run
 * starts it, in one thread. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "cold.h"
#include "testutil.h"

using gifgen::Bytes;
using Args = std::vector<std::string>;

namespace
{

/* The arguments with the warm-up directory W as the first target, where
 * they name one. */
Args
warmed(Args args)
{
	auto at =
	    std::find_if(args.begin(), args.end(),
	                 [](const std::string &a) { return a[0] != '-'; });
	if (at != args.end())
		args.insert(at, "W");
	return args;
}

/* A directory D of 70 files of every kind the listing tells apart, a
 * plain file beside it, and the warm-up files of a cold run in W. */
class Ahead : public testing::Test
{
      protected:
	TempDir t;

	void SetUp() override
	{
		if (program(TAVRO_BIN) != TAVRO_BIN)
			GTEST_SKIP() << "the look-ahead is the POSIX host's";
		for (unsigned i = 0; i < 70; i++) {
			char name[32];
			snprintf(name, sizeof name, "D/F%02u.%s", i,
			         i % 9 == 4 ? "TXT" : "GIF");
			put_file(t.at(name), file(i));
		}
		put_file(t.at("ONE.GIF"), file(1));
		warmup(t.at("W"));
	}
	static Bytes file(unsigned i)
	{
		Bytes b;
		switch (i % 9) {
		case 0:
			return gifgen::header(8 + i, 4 + i, 0x80 | (i % 8));
		case 1:
			gifgen::sdesc(b, 16, 16, 0x81);
			gifgen::colmap(b, 4);
			gifgen::image(b, 0, 0, 16, 16, 2, i % 2, false);
			gifgen::term(b);
			return b;
		case 2:
			return gifgen::header(300, 200, 0x07, 0, 49, "GIF89a");
		case 3:
			return Bytes{'G', 'I', 'F', '8', '7', 'a', 1};
		case 4:
			return text("plain text " + std::to_string(i));
		case 5:
			return Bytes{};
		case 6:
			b = gifgen::header(40000, 9, 0x08);
			b.push_back(0x21);
			return b;
		case 7:
			gifgen::sdesc(b, 20, 10, 0x00);
			gifgen::image(b, 1, 1, 10, 5, 3, true, true);
			gifgen::ext(b, 254, {5, 7});
			return b;
		default:
			return gifgen::header(64, 64, 0xF7);
		}
	}
	Outcome run(const char *prog, const Args &args,
	            const std::string &shell = "", const Args &env = {})
	{
		if (shell.empty())
			return run_in(t.path, prog, args, TO_FILE, false, env);
		Args a = {"-c", shell + "; exec \"$0\" \"$@\"", prog};
		a.insert(a.end(), args.begin(), args.end());
		return run_in(t.path, "/bin/bash", a, TO_FILE, false, env);
	}
	/* A run and a cold run, the same arguments, W first: the same bytes
	 * out and err, the same status. */
	void same(const Args &given, const std::string &shell = "",
	          const Args &env = {}, const std::function<void()> &reset = {})
	{
		const Args args = warmed(given);
		SCOPED_TRACE(testing::PrintToString(args) + " " + shell);
		Args cold = env;
		for (const std::string &v : coldenv())
			cold.push_back(v);
		if (reset)
			reset();
		Outcome plain = run(TAVRO_BIN, args, shell, env);
		if (reset)
			reset();
		Outcome ahead = run(TAVRO_BIN, args, shell, cold);
		EXPECT_EQ(ahead.out, plain.out);
		EXPECT_EQ(ahead.err, plain.err);
		EXPECT_EQ(ahead.status, plain.status);
		EXPECT_NE(plain.out, "");
	}
};

const Args kTargets = {"D", "NOPE\\*.GIF", "d\\f1?.gif", "ONE.GIF", "D\\F6*"};

/* Every option the listing has, over lists longer than the files held
 * ahead, a target that cannot be expanded among them. */
TEST_F(Ahead, SameOutputAsAtEachTurn)
{
	const Args opts[] = {{},           {"-l"},
	                     {"-s"},       {"-l", "-s"},
	                     {"-f"},       {"-f", "-l"},
	                     {"-cg3"},     {"-wl100", "-s"},
	                     {"-9", "-s"}, {"-9", "-l", "-s"}};
	for (const Args &o : opts) {
		Args a = o;
		a.insert(a.end(), kTargets.begin(), kTargets.end());
		same(a);
	}
	/* The current directory, without a target. */
	ASSERT_EQ(unlink(t.at("ONE.GIF").c_str()), 0);
	same({"-s"});
}

/* A target whose list is empty, first in the queue or behind others:
 * nothing of it is named ahead, the names after it are, and no byte past
 * its list's end is read as a name (malloc's new memory filled by
 * MALLOC_PERTURB_, by the sanitizers with their own byte). */
TEST_F(Ahead, EmptyListNamesNothing)
{
	const Args lists[] = {{"D\\*.XYZ", "ONE.GIF", "D\\F1*"},
	                      {"-l", "NOPE*", "D", "ONE.*"},
	                      {"ONE.GIF", "*.XYZ", "D\\F6*", "*.XYZ"}};
	for (const Args &a : lists)
		same(a, "", {"MALLOC_PERTURB_=170"});
}

/* Few handles: the look-ahead holds fewer files or none, and the output
 * stays, also when the caller left the program many handles taken. */
TEST_F(Ahead, FewHandles)
{
	const Args a = {"-l", "-s", "D", "ONE.GIF", "D"};
	for (const char *limit : {"32", "24", "20", "12"}) {
		same(a, std::string("ulimit -n ") + limit);
		same({"-9", "-t", "D", "ONE.GIF"},
		     std::string("ulimit -n ") + limit);
	}
	/* Handles 24 to 63 taken: 21 left, below the limit's bound. */
	std::string fill = "ulimit -n 64; for i in $(seq 24 63); do eval "
	                   "\"exec $i</dev/null\"; done";
	same(a, fill);
}

/* A FIFO put where a listed file was, before the program first opens it:
 * opened ahead it is not kept and holds nothing up; at its turn it gets
 * the line it gets without the look-ahead. */
TEST_F(Ahead, FifoNamedLikeAGif)
{
	for (unsigned i : {3u, 40u}) {
		char name[32];
		snprintf(name, sizeof name, "D/F%02u.GIF", i);
		std::string path = t.at(name);
		Args env = {"LD_PRELOAD=" FAULTS_LIB,
		            "ASAN_OPTIONS=verify_asan_link_order=0",
		            "TAVRO_FAULT_FIFO=" + path};
		auto reset = [&] {
			unlink(path.c_str());
			put_file(path, file(i));
		};
		same({"-s", t.path + "/D"}, "", env, reset);
		same({"-l", t.path + "/D"}, "", env, reset);
		struct stat st;
		ASSERT_EQ(stat(path.c_str(), &st), 0);
		EXPECT_TRUE(S_ISFIFO(st.st_mode));
	}
}

/* Two names of one directory that differ only in case are two files:
 * each file's own open takes the handle opened ahead for it, never the
 * other's. */
TEST_F(Ahead, NamesThatDifferOnlyInCase)
{
	put_file(t.at("C/A.GIF"), gifgen::header(10, 20, 0x80));
	put_file(t.at("C/a.gif"), gifgen::header(30, 40, 0x81));
	put_file(t.at("C/B.GIF"), gifgen::header(50, 60, 0x82));
	const std::string la = " G       13   10 x   20 @   2 C/A.GIF\n",
	                  lb = " G       13   50 x   60 @   8 C/B.GIF\n",
	                  ll = " G       13   30 x   40 @   4 C/a.gif\n";
	Outcome o =
	    run(TAVRO_BIN,
	        {"W", "C/A.GIF", "C/a.gif", "C/B.GIF", "C/a.gif", "C/A.GIF"},
	        "", coldenv());
	EXPECT_EQ(o.out, run(TAVRO_BIN, {"W"}).out + la + ll + lb + ll + la);
	for (const Args &a : {Args{"-s", "C"}, Args{"-l", "C", "C"},
	                      Args{"C\\a.gif", "C\\A.GIF", "c\\A.GIF"}})
		same(a);
}

/* A reading stream asks the page cache on its first read only, and only
 * one stream in 16 does while the look-ahead rests: 16 files walked over
 * several reads each make one such read, of the header's 13 bytes, and,
 * the header found cached, one of what lies past it, at byte 13. */
TEST_F(Ahead, ProbeOnAStreamsFirstReadOnly)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	Bytes big = gifgen::header(8, 8, 0);
	gifgen::ext(big, 1, std::vector<unsigned>(2400, 255));
	gifgen::term(big);
	for (int i = 0; i < 16; i++)
		put_file(t.at("P/F" + std::to_string(100 + i) + ".GIF"), big);
	TempDir logs;
	std::string log = logs.at("trace");
	Outcome o = run(STRACE_BIN,
	                {"-qq", "-e", "trace=preadv2,pread64", "-o", log,
	                 TAVRO_BIN, "-l", "P"},
	                "", {"ASAN_OPTIONS=detect_leaks=0"});
	if (o.status != 0)
		GTEST_SKIP() << "strace cannot trace here: " << o.err;
	ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 16 * 4);
	std::ifstream in(log);
	std::string l;
	int probes = 0, reads = 0;
	while (std::getline(in, l)) {
		std::string name = l.substr(0, l.find('('));
		reads++;
		/* Its first page asked of a file opened ahead: one byte. */
		if (name == "preadv2" &&
		    l.find("iov_len=1}") == std::string::npos) {
			probes++;
			EXPECT_NE(l.find(probes == 1 ? "iov_len=13}], 1, 0,"
			                             : "}], 1, 13,"),
			          std::string::npos)
			    << l;
		}
	}
	EXPECT_EQ(probes, 2);
	/* Each file took more than two reads. */
	EXPECT_GT(reads, 16 * 3);
}

/* A probe that finds its page missing is the stream's only one: the
 * 16th stream, on a file of 1 MiB dropped from the page cache, asks the
 * cache for its header, which is not there, and reads the rest as usual,
 * over several reads. */
TEST_F(Ahead, ProbeThatMissedIsNotRepeated)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	Bytes big = gifgen::header(8, 8, 0);
	gifgen::ext(big, 1, std::vector<unsigned>(1 << 20, 255));
	gifgen::term(big);
	Args args = {"-l"};
	for (int i = 0; i < 16; i++) {
		std::string name = "Q/F";
		name += std::to_string(100 + i);
		name += ".GIF";
		put_file(t.at(name), i < 15 ? gifgen::header(8, 8, 0) : big);
		args.push_back(name);
	}
	/* The first 15 read once, so that they are cached. */
	run(TAVRO_BIN, args);
	if (!evict(t.at(args.back())))
		GTEST_SKIP() << "the page cache cannot be dropped here";
	TempDir logs;
	std::string log = logs.at("trace");
	Args traced = {"-qq", "-e", "trace=preadv2,pread64",
	               "-o",  log,  TAVRO_BIN};
	traced.insert(traced.end(), args.begin(), args.end());
	Outcome o =
	    run(STRACE_BIN, traced, "", {"ASAN_OPTIONS=detect_leaks=0"});
	if (o.status != 0)
		GTEST_SKIP() << "strace cannot trace here: " << o.err;
	std::ifstream in(log);
	std::string l;
	std::vector<std::string> probes;
	int reads = 0;
	while (std::getline(in, l)) {
		reads += l.compare(0, 8, "pread64(") == 0;
		/* A check of one byte is the look-ahead's, not a probe. */
		if (l.compare(0, 8, "preadv2(") == 0 &&
		    l.find("iov_len=1}") == std::string::npos)
			probes.push_back(l);
	}
	ASSERT_EQ(probes.size(), 1u) << testing::PrintToString(probes);
	EXPECT_NE(probes[0].find("iov_len=13}], 1, 0,"), std::string::npos)
	    << probes[0];
	EXPECT_NE(probes[0].find("EAGAIN"), std::string::npos) << probes[0];
	/* 15 headers, and the big file's header and more than 3 reads. */
	EXPECT_GT(reads, 15 + 4);
}

/* The files dropped from the page cache, the program itself starts the
 * look-ahead: files are open ahead, their pages asked for, and still no
 * thread or process is made and the output is that of the cached run. */
TEST_F(Ahead, ColdRunInOneThread)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	Outcome warm = run(TAVRO_BIN, {"-s", "D"});
	for (unsigned i = 0; i < 70; i++) {
		char name[32];
		snprintf(name, sizeof name, "D/F%02u.%s", i,
		         i % 9 == 4 ? "TXT" : "GIF");
		if (i % 9 != 5 && !evict(t.at(name)))
			GTEST_SKIP() << "the page cache cannot be dropped here";
	}
	TempDir logs;
	std::string log = logs.at("trace");
	Outcome o = run(STRACE_BIN,
	                {"-f", "-qq", "-e",
	                 "trace=openat,fadvise64,clone,clone3,fork,vfork,"
	                 "execve",
	                 "-o", log, TAVRO_BIN, "-s", "D"},
	                "", {"ASAN_OPTIONS=detect_leaks=0"});
	if (o.status != 0)
		GTEST_SKIP() << "strace cannot trace here: " << o.err;
	EXPECT_EQ(o.out, warm.out);
	std::ifstream in(log);
	std::string l;
	int advised = 0, execs = 0;
	while (std::getline(in, l)) {
		/* "PID name(arguments) = result": only the call's name counts,
		 * never a word of its arguments (the program's path among
		 * them). */
		size_t b = l.find_first_not_of("0123456789 ");
		size_t e = l.find('(');
		if (b == std::string::npos || e == std::string::npos || e < b)
			continue;
		std::string name = l.substr(b, e - b);
		EXPECT_TRUE(name != "clone" && name != "clone3" &&
		            name != "fork" && name != "vfork")
		    << l;
		advised += name == "fadvise64";
		execs += name == "execve";
	}
	EXPECT_EQ(execs, 1);
	EXPECT_GT(advised, 20);
}

/* Whether a line of strace -f is a call that makes a thread or a
 * process: clone, clone3, fork or vfork, behind the pid that -f may put
 * in front. */
bool
spawns(const std::string &l)
{
	size_t k = l.find_first_not_of("0123456789");

	if (k != 0 && k != std::string::npos && l[k] == ' ')
		k = l.find_first_not_of(' ', k);
	if (k == std::string::npos)
		return false;
	for (const char *call : {"clone(", "clone3(", "fork(", "vfork("})
		if (l.compare(k, strlen(call), call) == 0)
			return true;
	return false;
}

/* Under -l and -t a cold run asks the kernel for the first page of each
 * file held ahead and for the whole of a file once its walk begins, in one
 * thread, and so does a run after a header-mode run, which leaves each
 * file's first pages alone in the page cache; the same run once the files
 * are cached asks for nothing ahead. Files of 20 to 60 KB, many pages
 * each. */
TEST_F(Ahead, WalkAsksForWholeFiles)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	/* A directory of its own: the cold runs' warm-up files are in W. */
	std::map<std::string, size_t> sizes;
	for (unsigned i = 0; i < 60; i++) {
		char name[32];
		snprintf(name, sizeof name, "X/F%02u.GIF", i);
		Bytes b;
		gifgen::sdesc(b, 16, 16, 0x81);
		gifgen::colmap(b, 4);
		gifgen::ext(b, 254, std::vector<unsigned>(80 + i * 3, 255));
		gifgen::image(b, 0, 0, 16, 16, 2, false, false);
		gifgen::term(b);
		put_file(t.at(name), b);
		sizes[name + 2] = b.size();
	}
	/* A tree walk asks as the listing of a directory does. */
	for (int headers = 0; headers < 4; headers++) {
		for (const char *opt : {"-l", "-t"}) {
			const bool tree = headers >= 2;
			SCOPED_TRACE(std::string(opt) +
			             (headers % 2 ? " after headers" : "") +
			             (tree ? " -r" : ""));
			Args args = {"-9", opt, "X"};
			if (tree)
				args.insert(args.begin(), "-r");
			Outcome warm = run(TAVRO_BIN, args);
			for (const auto &f : sizes)
				if (!evict(t.at("X/" + f.first)))
					GTEST_SKIP() << "the page cache cannot "
					                "be dropped here";
			if (headers % 2)
				run(TAVRO_BIN, {"-9", "X"});
			TempDir logs;
			for (int cold = 1; cold >= 0; cold--) {
				std::string log = logs.at("trace");
				Args traced = {"-f",
				               "-qq",
				               "-e",
				               "trace=openat,fadvise64,clone,"
				               "clone3,fork,vfork",
				               "-o",
				               log,
				               TAVRO_BIN};
				traced.insert(traced.end(), args.begin(),
				              args.end());
				Outcome o =
				    run(STRACE_BIN, traced, "",
				        {"ASAN_OPTIONS=detect_leaks=0"});
				if (o.status != 0)
					GTEST_SKIP()
					    << "strace cannot trace here: "
					    << o.err;
				EXPECT_EQ(o.out, warm.out);
				std::ifstream in(log);
				std::string l;
				std::map<std::string, std::string> fd;
				int whole = 0, asked = 0;
				while (std::getline(in, l)) {
					/* No thread or process: no such call,
					 * whatever the words of the paths. */
					EXPECT_FALSE(spawns(l)) << l;
					size_t q = l.find("\"F"),
					       e = l.rfind("= ");
					if (q != std::string::npos &&
					    e != std::string::npos)
						fd[l.substr(e + 2)] = l.substr(
						    q + 1,
						    l.find('"', q + 1) - q - 1);
					size_t a = l.find("fadvise64(");
					if (a == std::string::npos)
						continue;
					asked++;
					/* "fadvise64(FD, 0, LEN, ..." */
					int h;
					long long off, len;
					ASSERT_EQ(
					    sscanf(l.c_str() + a,
					           "fadvise64(%d, %lld, %lld",
					           &h, &off, &len),
					    3)
					    << l;
					EXPECT_EQ(off, 0) << l;
					auto it =
					    sizes.find(fd[std::to_string(h)]);
					ASSERT_NE(it, sizes.end()) << l;
					if (len == sysconf(_SC_PAGESIZE))
						continue;
					EXPECT_EQ((size_t)len, it->second) << l;
					whole++;
				}
				if (cold) {
					/* Each ask is a first page or a whole
					 * file, above. How many files are
					 * still cold when their walk comes is
					 * the kernel's timing: a read it
					 * finishes first makes its file
					 * cached. */
					EXPECT_GT(whole, 0);
				} else {
					EXPECT_EQ(asked, 0);
				}
			}
		}
	}
}

/* The asks of one file, offset and length of each, in turn. */
using Asks = std::vector<std::pair<long long, long long>>;

/* The asks of the kernel (fadvise64) in the lines of a trace that shows
 * each handle's path (-y), per file by its name. */
std::map<std::string, Asks>
asks(const std::vector<std::string> &trace)
{
	std::map<std::string, Asks> a;

	for (const std::string &l : trace) {
		/* "fadvise64(FD</path>, OFFSET, LEN, ..." */
		size_t p = l.find('<'), q = l.find(">, ");
		long long off, len;
		if (l.rfind("fadvise64(", 0) != 0 || p == std::string::npos ||
		    q == std::string::npos ||
		    sscanf(l.c_str() + q + 3, "%lld, %lld", &off, &len) != 2)
			continue;
		const std::string path = l.substr(p + 1, q - p - 1);
		a[path.substr(path.rfind('/') + 1)].push_back({off, len});
	}
	return a;
}

/* What the asks got of a file held ahead begin with: its first page,
 * counted in *pages; nothing for a file that was not held. */
Asks
firstpage(const Asks &got, size_t *pages)
{
	const long long page = sysconf(_SC_PAGESIZE);

	if (got.empty() || got[0].second != page)
		return {};
	++*pages;
	return {{0, page}};
}

/* A cold run in dir under strace, W first: its asks per file. */
std::map<std::string, Asks>
coldasks(const std::string &dir, const Args &args, bool *ok)
{
	std::vector<std::string> trace;
	Outcome o = coldtrace(dir, "fadvise64", warmed(args), &trace);
	*ok = o.status == 0 || o.err.find("ptrace") == std::string::npos;
	return asks(trace);
}

/* The asks of a cold run, a, file by file of sizes: the first page of
 * each file held ahead, as every file of the list but the first is, then
 * those of its walk that walk(name, size) gives. */
void
expectasks(std::map<std::string, Asks> &a,
           const std::map<std::string, long long> &sizes,
           const std::function<Asks(const std::string &, long long)> &walk)
{
	size_t pages = 0;

	for (const auto &f : sizes) {
		SCOPED_TRACE(f.first);
		const Asks &got = a[f.first];
		Asks want = firstpage(got, &pages);
		for (const auto &w : walk(f.first, f.second))
			want.push_back(w);
		EXPECT_EQ(got, want);
	}
	EXPECT_EQ(pages, sizes.size() - 1);
}

/* A file is asked for whole only once its header has passed the
 * selection: each file held ahead is asked for its first page, a file
 * walked then for the whole of it, and a file refused by its header (the
 * selection, or no GIF) for nothing more. Flat and tree walks alike; the
 * first file of a list is not held ahead. */
TEST_F(Ahead, WholeOnlyOnceTheHeaderPassed)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	const long long page = sysconf(_SC_PAGESIZE);
	std::map<std::string, long long> sizes;
	for (unsigned i = 0; i < 30; i++) {
		char name[32];
		/* 4 colors, 2 colors, or text named like a GIF. */
		snprintf(name, sizeof name, "H/%c%02u.GIF", "FTX"[i % 3], i);
		Bytes b;
		if (i % 3 == 2) {
			b = text(std::string(9000 + 2000 * i, 'x'));
		} else {
			gifgen::sdesc(b, 16, 16, i % 3 == 0 ? 0x81 : 0x80);
			gifgen::colmap(b, i % 3 == 0 ? 4 : 2);
			gifgen::ext(b, 254,
			            std::vector<unsigned>(40 + i * 4, 255));
			gifgen::image(b, 0, 0, 16, 16, 2, false, false);
			gifgen::term(b);
		}
		ASSERT_GT((long long)b.size(), page);
		put_file(t.at(name), b);
		sizes[name + 2] = b.size();
	}
	const struct {
		Args args;
		char walked; /* the first letter of the files walked */
	} cases[] = {
	    {{"-l", "-c4", "H"}, 'F'},       {{"-t", "-c4", "H"}, 'F'},
	    {{"-l", "-c2", "H"}, 'T'},       {{"-r", "-l", "-c2", "H"}, 'T'},
	    {{"-r", "-t", "-c4", "H"}, 'F'}, {{"-l", "-c8", "H"}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		bool ok;
		auto a = coldasks(t.path, c.args, &ok);
		if (!ok)
			GTEST_SKIP() << "strace cannot trace here";
		expectasks(a, sizes, [&](const std::string &name, long long n) {
			return name[0] == c.walked ? Asks{{0, n}} : Asks{};
		});
	}
}

/* The bytes asked for walks stay within 64 MiB, and each walk gives its
 * share back when its file is closed: files of 40 MiB, one after the
 * other, are each asked for whole, and one of 100 MiB for its first page
 * and 64 MiB. The files are holes behind a header and a trailer, where
 * their walk ends. */
TEST_F(Ahead, WalksAskedWithinTheBound)
{
	if (access(STRACE_BIN, X_OK) != 0)
		GTEST_SKIP() << "strace is not installed";
	/* The bound is less where the host has little memory available. */
	std::ifstream mi("/proc/meminfo");
	std::string w;
	long long kb = 0;
	while (mi >> w && w != "MemAvailable:")
		;
	if (!(mi >> kb) || kb / 16 < 4 * (64 << 10))
		GTEST_SKIP() << "too little memory available for the bound";
	const long long page = sysconf(_SC_PAGESIZE), mib = 1 << 20;
	std::map<std::string, long long> sizes;
	for (int i = 0; i < 6; i++) {
		/* In steps: a literal joined to a temporary string makes
		 * GCC 12 warn of an overlap that cannot happen. */
		std::string name = "B";
		name += std::to_string(i);
		name += ".GIF";
		sizes[name] = (i == 2 ? 100 : 40) * mib;
	}
	for (const auto &f : sizes) {
		const std::string path = t.at("B/" + f.first);
		Bytes b = gifgen::header(8, 8, 0);
		gifgen::term(b);
		put_file(path, b);
		ASSERT_EQ(truncate(path.c_str(), f.second), 0);
	}
	bool ok;
	auto a = coldasks(t.path, {"-l", "B"}, &ok);
	if (!ok)
		GTEST_SKIP() << "strace cannot trace here";
	expectasks(a, sizes, [&](const std::string &, long long n) {
		return Asks{{0, std::min(n, page + 64 * mib)}};
	});
}

} // namespace
