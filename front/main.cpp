// SPDX-License-Identifier: ISC
/* main.cpp: TAVRO's entry. Options first, then the targets in command-line
 * order, or the current directory when there is none. */
#include "front.h"

#include "depend.h"

#include <cstdio>

int
main(int argc, char **argv)
{
	char **list;
	int i;

	if (!optpass(argc, argv)) {
		if (flags & TREEFLAG)
			listtree(".", 1);
		else if ((list = scand(".")) == nullptr) {
			printf("ERROR READING CURRENT DIRECTORY\n");
			finish(3);
		} else {
			listall(list);
		}
	}
	for (i = 1; i < argc; i++)
		if (argv[i][0] != '-')
			listtarget(argv[i]);
	finish(0);
}
