// SPDX-License-Identifier: ISC
/* testutil.cpp: the shared test fixtures. */
#include "testutil.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Sets up the conditions a test needs, runs programs under them and gathers what they printed and
// how they ended. Directory and handle fixtures tie cleanup to object lifetime, and run_in relies
// on that for its capture files. A run forks between open_ends and read_ends: the child wires up
// its descriptors and execs, while the parent collects piped or terminal output before it reaps
// the child. TAVRO_EXE_DIR and TAVRO_WRAPPER, read from the environment on each query, decide
// which program is meant, whether a wrapper starts it, and which separator and line ends apply.
TempDir::TempDir()
{
	std::string tmpl =
	    (fs::temp_directory_path() / "tavro.XXXXXX").string();
	std::vector<char> buf(tmpl.begin(), tmpl.end());

	// mkdtemp rewrites the X's in place and needs a terminated, writable buffer; the copied range
	// leaves the terminator out.
	buf.push_back('\0');
	if (mkdtemp(buf.data()) == nullptr)
		abort();
	path = buf.data();
}

// Rights are added to an entry before the iterator advances, since advancing is what opens a
// directory to go below it. Links are passed over because fs::permissions would change their
// target, which may lie outside the tree.
TempDir::~TempDir()
{
	std::error_code ec;

	/* Undo permission changes a test made, so removal can go ahead. */
	for (auto it = fs::recursive_directory_iterator(
	         path, fs::directory_options::skip_permission_denied, ec);
	     !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
		if (!it->is_symlink())
			fs::permissions(it->path(), fs::perms::owner_all,
			                fs::perm_options::add, ec);
	fs::remove_all(path, ec);
}

std::string
TempDir::at(const std::string &name) const
{
	return path + "/" + name;
}

// The TempDir base is built first, so path already exists when the body enters it.
WorkDir::WorkDir() : saved(fs::current_path())
{
	fs::current_path(path);
}

// This body runs before the base destructor, so the process has left the directory by the time it
// is removed.
WorkDir::~WorkDir()
{
	fs::current_path(saved);
}

Handles::Handles()
{
	int fds[2];

	if (pipe(fds) == 0) {
		rd = fds[0];
		wr = fds[1];
	}
	if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
		master = slave = -1;
	file = open(dir.at("f").c_str(), O_RDWR | O_CREAT, 0644);
	null = open("/dev/null", O_RDWR);
}

Handles::~Handles()
{
	for (int fd : {rd, wr, master, slave, file, null})
		if (fd >= 0)
			close(fd);
}

bool
Handles::ok() const
{
	return rd >= 0 && wr >= 0 && master >= 0 && slave >= 0 && file >= 0 &&
	       null >= 0;
}

int
Handles::closefile()
{
	// The number returned no longer names an open file. Setting file to -1 keeps the destructor
	// from closing that number again after something else has been given it, and makes ok() false
	// from here on.
	int fd = file;

	close(file);
	file = -1;
	return fd;
}

gifgen::Bytes
example_a()
{
	// Sizes add up as 13 header + 768 color map + 10 descriptor + 163 chain (code size, count, 160
	// data, end) + 1 terminator = 955.
	gifgen::Bytes b = gifgen::header(320, 200, 0xF7);

	gifgen::colmap(b, 256);
	gifgen::idesc(b, 0, 0, 320, 200, 0x07);
	gifgen::chain(b, 8, {160});
	gifgen::term(b);
	return b;
}

gifgen::Bytes
example_b()
{
	// Sizes add up as 13 + 48 map + 24 comment + 10 + 768 local map + 104 chain + 10 + 12 chain +
	// 1 terminator + 3 trailing = 993.
	gifgen::Bytes b = gifgen::header(640, 480, 0xB3);

	gifgen::colmap(b, 16);
	gifgen::ext(b, 254, {20});
	gifgen::idesc(b, 100, 50, 200, 150, 0xC7);
	gifgen::colmap(b, 256);
	gifgen::chain(b, 8, {50, 50});
	gifgen::idesc(b, 0, 0, 640, 480, 0x03);
	gifgen::chain(b, 4, {9});
	gifgen::term(b);
	b.insert(b.end(), {1, 2, 3});
	return b;
}

gifgen::Bytes
dropped(gifgen::Bytes b, size_t n)
{
	// n must not exceed b.size(). The caller's bytes stay as they are, b being a copy.
	b.erase(b.end() - (long)n, b.end());
	return b;
}

FILE *
open_bytes(const gifgen::Bytes &b)
{
	FILE *fp = tmpfile();

	if (fp == nullptr)
		return nullptr;
	if (!b.empty() && fwrite(b.data(), 1, b.size(), fp) != b.size()) {
		fclose(fp);
		return nullptr;
	}
	// Besides going back to the start, this is the repositioning that stdio demands between
	// writing a stream and reading it.
	rewind(fp);
	return fp;
}

void
put_file(const std::string &path, const gifgen::Bytes &b)
{
	fs::path p(path);

	if (p.has_parent_path())
		fs::create_directories(p.parent_path());
	if (!gifgen::save(path, b))
		abort();
}

std::string
contents(FILE *fp)
{
	std::string s;
	// An int, so that a byte of 0xFF stays distinct from EOF.
	int c;
	while ((c = getc(fp)) != EOF)
		s += (char)c;
	return s;
}

gifgen::Bytes
text(const std::string &s)
{
	return gifgen::Bytes(s.begin(), s.end());
}

static std::string
slurp(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;

	// A file that is missing or empty inserts nothing, and the result is an empty string either
	// way.
	ss << in.rdbuf();
	return ss.str();
}

static std::string
drain(int fd)
{
	std::string s;
	char buf[4096];
	ssize_t n;

	for (;;) {
		n = read(fd, buf, sizeof buf);
		// errno counts only when read failed. An interrupted read is retried; end of file or
		// another error ends the loop with what was gathered so far.
		if (n > 0)
			s.append(buf, (size_t)n);
		else if (n == 0 || errno != EINTR)
			break;
	}
	return s;
}

static const char *
getenvs(const char *name)
{
	const char *v = getenv(name);

	return v != nullptr && *v != '\0' ? v : nullptr;
}

std::string
program(const char *built)
{
	const char *dir = getenvs("TAVRO_EXE_DIR");

	if (dir == nullptr)
		return built;
	// With TAVRO_EXE_DIR=/w, a built path of /b/tavro becomes /w/tavro.exe.
	return std::string(dir) + "/" + fs::path(built).filename().string() +
	       ".exe";
}

/* Whether prog is a build for another host, run through the wrapper. */
static bool
wrapped(const std::string &prog)
{
	const char *exedir = getenvs("TAVRO_EXE_DIR");

	// The added slash makes this a test for the whole folder name: with /w set, /w/tavro.exe
	// matches and /w2/tavro.exe does not. Host tools started through run_in thus run directly.
	return getenvs("TAVRO_WRAPPER") != nullptr && exedir != nullptr &&
	       prog.rfind(std::string(exedir) + "/", 0) == 0;
}

bool
wrapped()
{
	return wrapped(program("tavro"));
}

char
separator(const std::string &prog)
{
	return wrapped(prog) ? '\\' : '/';
}

std::string
written(const std::string &prog, std::string want)
{
	std::replace(want.begin(), want.end(), '|', separator(prog));
	return want;
}

/* Text-mode line ends read as the host's. */
std::string
unix_lines(const std::string &s)
{
	std::string r;

	// Only a '\r' directly before '\n' is dropped: "a\r\r\n" becomes "a\r\n", and a lone '\r'
	// stays.
	for (size_t i = 0; i < s.size(); i++)
		if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))
			r += s[i];
	return r;
}

bool
evict(const std::string &path)
{
	struct stat st;
	int fd = open(path.c_str(), O_RDONLY);
	bool gone = false;

	if (fd < 0)
		return false;
	// Dirty pages would survive the advice to drop them, hence the sync first. An empty file has
	// nothing to map and yields false.
	if (fstat(fd, &st) == 0 && st.st_size > 0 && fdatasync(fd) == 0 &&
	    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0) {
		long page = sysconf(_SC_PAGESIZE);
		// One entry per page, rounded up: 4097 bytes with pages of 4096 need 2.
		std::vector<unsigned char> v(
		    (size_t)((st.st_size + page - 1) / page));
		void *m = mmap(nullptr, (size_t)st.st_size, PROT_READ,
		               MAP_SHARED, fd, 0);
		if (m != MAP_FAILED) {
			// Mapping alone loads no page, so mincore reports what the cache still holds. Only the
			// lowest bit of each entry is defined.
			gone =
			    mincore(m, (size_t)st.st_size, v.data()) == 0 &&
			    std::none_of(v.begin(), v.end(),
			                 [](unsigned char c) { return c & 1; });
			munmap(m, (size_t)st.st_size);
		}
	}
	close(fd);
	return gone;
}

int
open_handles()
{
	int n = 0;
	for (const auto &e :
	     std::filesystem::directory_iterator("/proc/self/fd"))
		n += !e.path().empty();
	return n - 1; /* the iterator's own */
}

bool
is_root()
{
	return geteuid() == 0;
}

/* Whether the unprivileged user can execute prog. */
static bool
runs_unprivileged(const std::string &prog)
{
	int st = 0;
	pid_t pid;

	// Without root there is no user to switch to, so the answer is true with prog left unchecked.
	if (!is_root())
		return true;
	fflush(nullptr);
	if ((pid = fork()) < 0)
		return false;
	if (pid == 0) {
		// Groups go before the user, since after setuid the process may no longer change them. As
		// root, setuid also sets the real user, which is the one access() checks.
		if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
		    setuid(65534) != 0)
			_exit(1);
		_exit(access(prog.c_str(), X_OK) == 0 ? 0 : 1);
	}
	while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
		;
	return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

std::string
unprivileged(const std::string &prog, const TempDir &home)
{
	std::string copy = home.at(fs::path(prog).filename().string());
	std::error_code ec;

	if (runs_unprivileged(prog))
		return prog;
	// mkdtemp leaves home open to its owner alone, so the mode is widened for the other user to
	// reach the copy. The second check catches a copy that is still out of reach, for instance
	// below a closed parent. The copy lasts only as long as home.
	fs::copy_file(prog, copy, ec);
	if (ec || chmod(home.path.c_str(), 0755) != 0 ||
	    chmod(copy.c_str(), 0755) != 0 || !runs_unprivileged(copy))
		return "";
	return copy;
}

/* Where a run's standard output goes when it is not a file: a pipe, or
 * a pseudo-terminal. */
struct Ends {
	int fds[2] = {-1, -1};
	int master = -1, slave = -1;
};

static void
open_ends(StdoutKind kind, Ends *e)
{
	if ((kind == TO_PIPE || kind == TO_NOWHERE) && pipe(e->fds) != 0)
		abort();
	if (kind == TO_NOWHERE) {
		close(e->fds[0]); /* no reader, before the program can write */
		e->fds[0] = -1;
	}
	if (kind == TO_TERMINAL &&
	    openpty(&e->master, &e->slave, nullptr, nullptr, nullptr) != 0)
		abort();
}

/* The child's side of a run: standard input from the discard device,
 * standard output to its end or the file outf, standard error to errf,
 * in dir, with env added and, with drop set as root, unprivileged. */
[[noreturn]] static void
exec_child(const std::string &dir, char **argv, StdoutKind kind, const Ends &e,
           const std::string &outf, const std::string &errf, bool drop,
           const std::vector<std::string> &env)
{
	// Exit status 126 means the setup failed, 127 that the program could not be started. Capture
	// files are opened before privileges are dropped, as their private directory would be closed
	// to the unprivileged user.
	int out, err, in = open("/dev/null", O_RDONLY);

	if (kind == TO_PIPE || kind == TO_NOWHERE)
		out = e.fds[1];
	else if (kind == TO_TERMINAL)
		out = e.slave;
	else
		out = open(outf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	err = open(errf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 ||
	    dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
		_exit(126);
	/* A program that hangs fails its test instead of the run. */
	signal(SIGPIPE, SIG_DFL);
	// A pending alarm survives exec; its SIGALRM (14) would show up in Outcome as status 142.
	alarm(120);
	// putenv keeps the pointer instead of copying, so the strings in env must last until exec.
	for (const std::string &v : env)
		putenv(const_cast<char *>(v.c_str()));
	if (drop && geteuid() == 0 &&
	    (setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
	     setuid(65534) != 0))
		_exit(126);
	execvp(argv[0], argv);
	_exit(127);
}

/* The parent's side of the ends once the child has them: what a pipe or
 * terminal gave until the child was gone; empty for the other kinds. */
static std::string
read_ends(StdoutKind kind, Ends *e)
{
	std::string out;

	if (kind == TO_NOWHERE)
		close(e->fds[1]);
	if (kind == TO_PIPE) {
		// While the parent holds a write end, the pipe never reports end of file and drain would
		// hang. The terminal's slave is closed below for the same reason.
		close(e->fds[1]);
		out = drain(e->fds[0]);
		close(e->fds[0]);
	}
	if (kind == TO_TERMINAL) {
		close(e->slave);
		out =
		    drain(e->master); /* ends with EIO once the child is gone */
		close(e->master);
	}
	return out;
}

Outcome
run_in(const std::string &dir, const std::string &prog,
       const std::vector<std::string> &args, StdoutKind kind, bool drop,
       const std::vector<std::string> &env)
{
	TempDir cap;
	std::string outf = cap.at("stdout"), errf = cap.at("stderr");
	std::vector<char *> argv;
	bool wrap = wrapped(prog);
	// argv points into this string, so it must outlive the fork. When wrap is true, the variable
	// is known to be set.
	std::string run = wrap ? getenvs("TAVRO_WRAPPER") : prog;
	Outcome o;
	Ends e;
	int st = 0;
	pid_t pid;

	argv.push_back(const_cast<char *>(run.c_str()));
	if (wrap)
		argv.push_back(const_cast<char *>(prog.c_str()));
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	open_ends(kind, &e);
	fflush(nullptr);
	if ((pid = fork()) < 0)
		abort();
	if (pid == 0)
		exec_child(dir, argv.data(), kind, e, outf, errf, drop, env);
	// Must come before the wait: a child blocked on a full pipe would never exit.
	o.out = read_ends(kind, &e);
	struct rusage ru = {};
	while (wait4(pid, &st, 0, &ru) < 0 && errno == EINTR)
		;
	o.maxrss = ru.ru_maxrss;
	// The capture files are complete only now that the child has ended.
	if (kind == TO_FILE)
		o.out = slurp(outf);
	o.err = slurp(errf);
	if (wrap) {
		o.out = unix_lines(o.out);
		o.err = unix_lines(o.err);
	}
	// A program killed by SIGPIPE (13) gives 141.
	o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	return o;
}

// home is declared before prog and so exists when unprivileged() puts a copy in it; swapping the
// two members would break this.
Unprivileged::Unprivileged(const char *built)
    : prog(unprivileged(program(built), home))
{
}

std::vector<std::string>
takelist(char **list)
{
	std::vector<std::string> v;

	// Keeps a null list apart from an empty one, which gives no elements.
	if (list == nullptr)
		return {"<null>"};
	for (size_t k = 0; list[k] != nullptr; k++) {
		v.push_back(list[k]);
		free(list[k]);
	}
	free(list);
	return v;
}
