// SPDX-License-Identifier: ISC
/* main.cpp: TAVRO's entry. Options first, then the targets in command-line
 * order, or the names of the --files0-from list, or the current directory
 * when there is none. */
#include "front.h"

#include "depend.h"

int
main(int argc, char **argv)
{
	char **list;
	int i;

	if (!optpass(argc, argv)) {
		if (flags & TREEFLAG)
			listtree(".", 1);
		else if ((list = scand(".")) == nullptr)
			nocurdir();
		else
			listall(list);
	}
	for (i = 1; i < argc; i++)
		if (istarget(argv, i))
			queuetarget(argv[i], 0);
	flushtargets();
	if (namesfrom != nullptr)
		listnames(namesfrom);
	finish(0);
}
