// SPDX-License-Identifier: ISC
/* onpty: runs a command with its standard error on a pseudo-terminal, or
 * for the run to compare it with, on the discard device.
 *   onpty [-n] COMMAND [ARG...]
 * The terminal is 80 columns wide; what the command shows there is read
 * and dropped as it comes, as a terminal would take it. Standard input
 * and output stay as they are. Without -n and with it the command runs
 * the same way, through this program's fork and wait: only where its
 * standard error goes differs. Exits with the command's status. */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

int
main(int argc, char **argv)
{
	struct winsize ws = {24, 80, 0, 0};
	int first = 1, master = -1, slave, st = 0;
	pid_t pid;
	char buf[4096];
	ssize_t n;

	if (argc > 1 && strcmp(argv[1], "-n") == 0)
		first = 2;
	if (first >= argc) {
		fprintf(stderr, "usage: onpty [-n] COMMAND [ARG...]\n");
		return 2;
	}
	if (first == 1 ? openpty(&master, &slave, nullptr, nullptr, &ws) != 0
	               : (slave = open("/dev/null", O_WRONLY)) < 0) {
		perror("onpty");
		return 2;
	}
	if ((pid = fork()) < 0) {
		perror("onpty");
		return 2;
	}
	if (pid == 0) {
		if (dup2(slave, 2) < 0)
			_exit(126);
		if (master >= 0)
			close(master);
		close(slave);
		execvp(argv[first], argv + first);
		_exit(127);
	}
	close(slave);
	/* The terminal reads EIO once the command is gone. */
	while (master >= 0 && ((n = read(master, buf, sizeof buf)) > 0 ||
	                       (n < 0 && errno == EINTR)))
		;
	while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
		;
	return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}
