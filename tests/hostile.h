// SPDX-License-Identifier: ISC
/* hostile.h: what the tests with the file system as an adversary share:
 * the fixture Hostile, whose directory holds files of every kind the host
 * has, and the run of the built program in it. */
#ifndef HOSTILE_H
#define HOSTILE_H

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

#include "jsonlist.h"
#include "testutil.h"

namespace fs = std::filesystem;
using gifgen::Bytes;
using Args = std::vector<std::string>;

const std::string kSep = "        ----------\n";

using gifgen::header;

inline Bytes
cat(Bytes a, const Bytes &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

/* The line a 13-byte header of 8 x 8 and 2 colors gives for path. */
inline std::string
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

/* The special files of the fixture's directory. */
const char *const kSpecials[] = {"FIFO.GIF",   "SOCK.GIF",   "DEV.GIF",
                                 "NULL.GIF",   "DANGLE.GIF", "LOOP.GIF",
                                 "TOFIFO.GIF", "SUB.GIF"};

/* The lines of a text, each with its line end. */
inline std::vector<std::string>
lines_of(const std::string &s)
{
	std::vector<std::string> v;
	std::istringstream in(s);
	std::string l;

	while (std::getline(in, l))
		v.push_back(l + "\n");
	return v;
}

#endif
