// SPDX-License-Identifier: ISC
/* cold.h: the product run as on a disk none of whose files is in the page
 * cache, for the end-to-end tests of the look-ahead. The fault library is
 * preloaded and every read that must not wait fails (TAVRO_FAULT_NOWAIT):
 * the look-ahead starts at the first stream that asks the cache, the 16th
 * of the run, and never rests, since no file is ever found cached. So that
 * it is at work from the first file a test looks at, a run lists the
 * warm-up files of warmup() first. */
#ifndef COLD_H
#define COLD_H

#include <fstream>
#include <string>
#include <vector>

#include "testutil.h"

/* The variables of a cold run; traced, the run is under strace, where the
 * leak check cannot run. */
inline std::vector<std::string>
coldenv(bool traced = false)
{
	return {"LD_PRELOAD=" FAULTS_LIB, "TAVRO_FAULT_NOWAIT=1",
	        std::string("ASAN_OPTIONS=verify_asan_link_order=0") +
	            (traced ? ":detect_leaks=0" : "")};
}

/* The streams a run opens before one asks the cache. */
constexpr int kWarmup = 16;

/* kWarmup files of a GIF header each in the directory dir, named
 * WARM00.GIF ...: listed first, they start the look-ahead of a cold run. */
inline void
warmup(const std::string &dir)
{
	for (int i = 0; i < kWarmup; i++) {
		char name[32];
		snprintf(name, sizeof name, "/WARM%02d.GIF", i);
		put_file(dir + name, gifgen::header(8 + i, 8, 0x80));
	}
}

/* A cold run of the program with args in dir under strace, tracing the
 * calls named (strace's -e trace=), each handle shown with its path
 * (-y): its outcome, whose status is not 0 where strace cannot trace, and
 * the lines of the trace in *trace. */
inline Outcome
coldtrace(const std::string &dir, const std::string &calls,
          const std::vector<std::string> &args, std::vector<std::string> *trace)
{
	TempDir logs;
	const std::string log = logs.at("trace");
	std::vector<std::string> traced = {
	    "-qq", "-y", "-e", "trace=" + calls, "-o", log, TAVRO_BIN};
	traced.insert(traced.end(), args.begin(), args.end());
	Outcome o =
	    run_in(dir, STRACE_BIN, traced, TO_FILE, false, coldenv(true));
	std::ifstream in(log);
	trace->clear();
	for (std::string l; std::getline(in, l);)
		trace->push_back(l);
	return o;
}

#endif
