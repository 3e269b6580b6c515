// SPDX-License-Identifier: ISC
/* Tests of the documents: the README's examples, the copyright file's
 * licence, the manual's examples and title, each against what the built
 * program prints. */
#include "e2e.h"

#include <cstring>

namespace
{

/* One command line of a documented session and what it prints. */
struct Step {
	std::string cmd;
	std::string want;
};

/* Replays a session as a reader types it: each command line, in order,
 * through the shell in one fresh directory of the samples, with the
 * program beside that directory as ../tavro and, with on_path, as tavro
 * on the search path. Standard error joins standard output, as on a
 * terminal; the whole output is compared, and the shell must end with 0. */
void
replay(const std::vector<Step> &steps, bool on_path)
{
	TempDir root;
	const std::string samples = root.at("samples"), bin = root.at("tavro");
	const std::string prog = program(TAVRO_BIN);
	const bool wrapped = prog != TAVRO_BIN;
	std::vector<std::string> env;
	const char *path = getenv("PATH");

	ASSERT_EQ(mkdir(samples.c_str(), 0755), 0);
	ASSERT_EQ(run_in(samples, MKSAMPLES_BIN, {samples}).status, 0);
	if (wrapped) {
		/* A build for another host runs through its wrapper. */
		put_file(bin, text("#!/bin/sh\nexec '" +
		                   std::string(getenv("TAVRO_WRAPPER")) +
		                   "' '" + prog + "' \"$@\"\n"));
		ASSERT_EQ(chmod(bin.c_str(), 0755), 0);
	} else {
		ASSERT_EQ(symlink(prog.c_str(), bin.c_str()), 0);
	}
	if (on_path)
		env.push_back("PATH=" + root.path + ":" +
		              (path != nullptr ? path : "/usr/bin:/bin"));
	for (const Step &st : steps) {
		SCOPED_TRACE(st.cmd);
		Outcome o =
		    run_in(samples, "/bin/sh", {"-c", "exec 2>&1\n" + st.cmd},
		           TO_FILE, false, env);
		EXPECT_EQ(wrapped ? unix_lines(o.out) : o.out, st.want);
		EXPECT_EQ(o.status, 0);
	}
}

/* Adds a line of a session: a command after its "$ " prompt, a line of
 * that command continued after the shell's "> " prompt, or a line of what
 * the last command prints. */
void
session_line(std::vector<Step> *steps, const std::string &l)
{
	if (l.rfind("$ ", 0) == 0)
		steps->push_back({l.substr(2), ""});
	else if (!steps->empty() && steps->back().want.empty() &&
	         l.rfind("> ", 0) == 0)
		steps->back().cmd.append("\n").append(l, 2);
	else if (steps->empty())
		ADD_FAILURE() << "output before the first command: " << l;
	else
		steps->back().want += l + "\n";
}

/* Where a command line runs tavro: at its start, or behind a blank, a
 * parenthesis or a shell operator. */
std::vector<size_t>
tavro_runs(const std::string &cmd)
{
	std::vector<size_t> at;
	for (size_t i = cmd.find("tavro "); i != std::string::npos;
	     i = cmd.find("tavro ", i + 1))
		if (i == 0 || std::strchr(" \n(;|&", cmd[i - 1]) != nullptr)
			at.push_back(i);
	return at;
}

/* Every example of the README is a session in a console block, each block
 * typed in build/samples as the README says, with the program on the
 * search path, and is what the program prints; the other code blocks
 * after the first (the two commands of CI) run no tavro. Each block runs
 * in a fresh directory of the samples. A block that hands the -f list to
 * xargs is left to the POSIX host, whose programs read its line ends; one
 * that pipes into jq needs jq installed. */
TEST(Readme, ExamplesAreWhatTheProgramPrints)
{
	std::ifstream in(README_MD);
	std::vector<std::vector<Step>> blocks;
	std::string l, skipped;
	bool inblock = false, console = false;
	int fences = 0;
	size_t steps = 0;

	ASSERT_TRUE(in.good());
	while (std::getline(in, l)) {
		if (l.rfind("```", 0) == 0) {
			inblock = !inblock;
			console = inblock && l == "```console";
			fences += inblock;
			if (console)
				blocks.emplace_back();
		} else if (console) {
			session_line(&blocks.back(), l);
		} else if (inblock && fences > 1 && !tavro_runs(l).empty()) {
			ADD_FAILURE()
			    << "an example outside a console block: " << l;
		}
	}
	EXPECT_FALSE(inblock) << "a code block without its end";
	EXPECT_GE(blocks.size(), 8u);
	TempDir t;
	const bool jq =
	    run_in(t.path, "/bin/sh", {"-c", "command -v jq"}).status == 0;
	for (std::vector<Step> &b : blocks) {
		bool xargs = false, pipes_jq = false;
		ASSERT_FALSE(b.empty());
		SCOPED_TRACE(b[0].cmd);
		for (Step &st : b) {
			/* A '/' that a command prints is the separator the
			 * program writes, so the program is typed none. */
			for (size_t at : tavro_runs(st.cmd)) {
				size_t end = st.cmd.find_first_of("|;&>\n", at);
				EXPECT_EQ(st.cmd.substr(at, end - at).find('/'),
				          std::string::npos)
				    << st.cmd;
			}
			xargs = xargs ||
			        st.cmd.find("| xargs ") != std::string::npos;
			pipes_jq = pipes_jq ||
			           st.cmd.find("| jq ") != std::string::npos;
			std::replace(st.want.begin(), st.want.end(), '/', '|');
			st.want = written(program(TAVRO_BIN), st.want);
			steps++;
		}
		const char *why = nullptr;
		if (xargs && wrapped())
			why =
			    ": the Windows build's paths and line ends are not "
			    "this host's, whose xargs reads them";
		else if (pipes_jq && !jq)
			why = ": jq is not installed";
		if (why == nullptr) {
			replay(b, true);
			continue;
		}
		/* Appended in steps: a literal joined to a temporary string
		 * makes GCC 12 warn of an overlap that cannot happen. */
		skipped += "\n";
		skipped += b[0].cmd;
		skipped += why;
	}
	EXPECT_GE(steps, 25u);
	if (!skipped.empty())
		GTEST_SKIP() << "not replayed:" << skipped;
}

/* Lines of a text file. */
std::vector<std::string>
lines_of(const char *path)
{
	std::ifstream in(path);
	std::vector<std::string> v;
	std::string l;

	while (std::getline(in, l))
		v.push_back(l);
	return v;
}

/* The package's copyright file carries the licence word for word, and its
 * holder and year, in the machine-readable form. */
TEST(Package, CopyrightCarriesTheLicence)
{
	std::vector<std::string> lic = lines_of(LICENSE_FILE),
	                         cr = lines_of(COPYRIGHT_FILE), text, body;
	std::string holder;
	size_t k;

	ASSERT_GE(lic.size(), 5u);
	ASSERT_FALSE(cr.empty());
	EXPECT_EQ(cr[0], "Format: https://www.debian.org/doc/packaging-manuals/"
	                 "copyright-format/1.0/");
	for (k = 0; k < lic.size() && lic[k].rfind("Copyright (c) ", 0) != 0;
	     k++)
		;
	ASSERT_LT(k, lic.size());
	holder = lic[k].substr(14);
	for (k++; k < lic.size() && lic[k].empty(); k++)
		;
	text.assign(lic.begin() + (long)k, lic.end());
	/* The stand-alone licence paragraph: the one after an empty line. */
	for (k = 1;
	     k < cr.size() && !(cr[k] == "License: ISC" && cr[k - 1].empty() &&
	                        k + 1 < cr.size() && cr[k + 1][0] == ' ');
	     k++)
		;
	ASSERT_LT(k, cr.size());
	for (k++; k < cr.size() && !cr[k].empty(); k++)
		body.push_back(cr[k] == " ." ? "" : cr[k].substr(1));
	EXPECT_EQ(body, text);
	EXPECT_EQ(std::count(cr.begin(), cr.end(), "Copyright: " + holder), 1)
	    << holder;
}

/* A line of an example as the formatters show it. The examples use these
 * escapes and no other, so that what the page shows is what it means. */
std::string
unroff(const std::string &l)
{
	static const std::pair<std::string, std::string> esc[] = {
	    {"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\&", ""}};
	std::string r;
	size_t i = 0;

	while (i < l.size()) {
		if (l[i] != '\\') {
			r += l[i++];
			continue;
		}
		size_t k = 0;
		while (k < std::size(esc) &&
		       l.compare(i, esc[k].first.size(), esc[k].first) != 0)
			k++;
		if (k == std::size(esc)) {
			ADD_FAILURE() << "unknown escape in an example: " << l;
			return r;
		}
		r += esc[k].second;
		i += esc[k].first.size();
	}
	return r;
}

/* The documents hand a -f list to xargs one line a path, as it is
 * written: every xargs they show splits at line ends only, so that a name
 * with a blank stays whole, and runs nothing for an empty list (-r), so
 * that a selection of nothing neither lists the whole directory nor fails
 * for want of a name. */
TEST(Docs, XargsTakesWholeLines)
{
	int seen = 0;
	for (const char *doc : {README_MD, READPATH_MD, MAN_PAGE}) {
		SCOPED_TRACE(doc);
		std::ifstream in(doc);
		std::string l;
		ASSERT_TRUE(in.good());
		while (std::getline(in, l)) {
			if (l.find("| xargs") == std::string::npos)
				continue;
			if (doc == std::string(MAN_PAGE))
				l = unroff(l);
			const std::string want = "| xargs -r -d '\\n' ";
			for (size_t at = l.find("| xargs");
			     at != std::string::npos;
			     at = l.find("| xargs", at + 1)) {
				EXPECT_EQ(l.compare(at, want.size(), want), 0)
				    << l;
				seen++;
			}
		}
	}
	EXPECT_GE(seen, 3);
	/* What -r spares: ls of no name lists the directory. */
	TempDir t;
	put_file(t.at("A.GIF"), gifgen::header(8, 8, 0));
	/* Built in steps: a literal joined to a temporary string makes GCC 12
	 * warn of an overlap that cannot happen. */
	std::string list = "'";
	list += program(TAVRO_BIN);
	list += "' -9 -f -wg99";
	Outcome o =
	    run_in(t.path, "/bin/sh", {"-c", list + " | xargs -r -d '\\n' ls"});
	EXPECT_EQ(o.out, "");
	EXPECT_EQ(o.status, 0);
	o = run_in(t.path, "/bin/sh", {"-c", list + " | xargs -d '\\n' ls"});
	EXPECT_EQ(o.out, "A.GIF\n");
}

/* The manual page's examples name every sample the build writes, and its
 * examples for a user's own files (the blocks without a prompt) give -9,
 * or -t, which checks GIF89a files too, since most GIF files are GIF89a
 * files. */
TEST(Docs, ManPageExamples)
{
	std::ifstream in(MAN_PAGE);
	std::string l, intro;
	bool examples = false, own = false, inex = false;
	int owns = 0;

	ASSERT_TRUE(in.good());
	while (std::getline(in, l)) {
		examples = examples || l == ".SH EXAMPLES";
		if (!examples)
			continue;
		inex = inex || l == ".EX";
		if (!inex)
			intro += l + " ";
		own = l == ".RS" || (own && l != ".RE");
		if (own && l.rfind("tavro ", 0) == 0) {
			EXPECT_TRUE(l.find(" \\-9 ") != std::string::npos ||
			            l.find(" \\-t ") != std::string::npos)
			    << l;
			owns++;
		}
	}
	EXPECT_GE(owns, 5);
	TempDir t;
	ASSERT_EQ(run_in(t.path, MKSAMPLES_BIN, {t.path}).status, 0);
	int samples = 0;
	for (const auto &e : fs::directory_iterator(t.path)) {
		const std::string n = e.path().filename().string();
		EXPECT_NE(intro.find(n), std::string::npos) << n;
		samples++;
	}
	EXPECT_GE(samples, 7);
}

/* Every example of the manual page with a prompt, one .EX block after the
 * other in one directory of the samples, is what the program prints. */
TEST(ManPage, ExamplesAreWhatTheProgramPrints)
{
	std::ifstream in(MAN_PAGE);
	std::vector<Step> steps;
	std::string l;
	bool inblock = false, first = false;
	int blocks = 0;

	ASSERT_TRUE(in.good());
	while (std::getline(in, l)) {
		if (!inblock) {
			inblock = first = l == ".EX";
			blocks += inblock;
			continue;
		}
		if (l == ".EE") {
			inblock = false;
			continue;
		}
		if (!l.empty() && (l[0] == '.' || l[0] == '\'')) {
			ADD_FAILURE() << "a request in an example: " << l;
			continue;
		}
		l = unroff(l);
		if (first && l.rfind("$ ", 0) != 0)
			ADD_FAILURE() << "an example that begins with " << l;
		first = false;
		session_line(&steps, l);
	}
	EXPECT_FALSE(inblock) << "an example without its .EE";
	EXPECT_GE(blocks, 5);
	EXPECT_GE(steps.size(), 10u);
	/* A '/' that the program prints is the separator it writes. */
	for (Step &st : steps) {
		std::replace(st.want.begin(), st.want.end(), '/', '|');
		st.want = written(program(TAVRO_BIN), st.want);
	}
	replay(steps, true);
}

/* The manual page's title names the version that the usage screen shows,
 * the one the build takes from the changelog. */
TEST(ManPage, TitleNamesTheProgramsVersion)
{
	TempDir t;
	std::ifstream in(MAN_PAGE);
	std::string l, title;
	const std::string banner = "TAVRO vers ";

	while (title.empty() && std::getline(in, l))
		if (l.rfind(".TH ", 0) == 0)
			title = l;
	Outcome o = run_in(t.path, program(TAVRO_BIN), {"-x"});
	size_t at = o.out.find(banner), end = o.out.find(" by ", at);
	ASSERT_NE(at, std::string::npos) << o.out;
	ASSERT_NE(end, std::string::npos) << o.out;
	std::string vers =
	    o.out.substr(at + banner.size(), end - at - banner.size());
	EXPECT_EQ(vers.size(), 4u) << vers;
	EXPECT_NE(title.find(" \"TAVRO " + vers + "\" "), std::string::npos)
	    << title;
}

} // namespace
