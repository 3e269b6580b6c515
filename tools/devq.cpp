// SPDX-License-Identifier: ISC
/* devq: asks the device and disk queries and prints their answers, for a
 * person or a test to see what they give on this host.
 *   devq [PATH ...]   the console bits of handles 0, 1 and 2, then the
 *                     free bytes on the drive of each PATH (default "") */
#include "depend.h"

#include <cstdio>

int
main(int argc, char **argv)
{
	int16_t h;
	int i;

	printf("isdisplay");
	for (h = 0; h < 3; h++)
		printf(" %d", isdisplay(h));
	printf("\niskeybd");
	for (h = 0; h < 3; h++)
		printf(" %d", iskeybd(h));
	printf("\n");
	if (argc < 2)
		printf("dfree \"\" %ld\n", (long)dfree(""));
	for (i = 1; i < argc; i++)
		printf("dfree \"%s\" %ld\n", argv[i], (long)dfree(argv[i]));
	return 0;
}
