// SPDX-License-Identifier: ISC
/* The file system as an adversary, output that fails: the -f redirection,
 * the discard device that is never made, standard output that cannot be
 * written or whose pipe is closed. */
#include "hostile.h"

namespace
{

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
	    {"-x", 5, "tavro: unknown option '-x'\nERROR WRITING STDOUT\n"},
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
		const bool bad = std::string(c.args) == "-x";
		EXPECT_EQ(o.err, bad ? "tavro: unknown option '-x'\n" : "");
		EXPECT_EQ(o.status, bad ? 3 : 0);
	}
}

TEST_F(Hostile, ClosedPipeEndsQuietly)
{
	SKIP_WRAPPED("a closed pipe's SIGPIPE, which is POSIX's");
	put("A.GIF");
	for (const Args &a : {Args{"A.GIF"}, Args{"-f", "A.GIF"}}) {
		SCOPED_TRACE(testing::PrintToString(a));
		Outcome o = run(a, TO_NOWHERE);
		EXPECT_EQ(o.status, 128 + SIGPIPE);
		EXPECT_EQ(o.err, "");
	}
}

} // namespace
