// SPDX-License-Identifier: ISC
/* Fuzz target: the whole per-file report with -l and -t (header, color
 * maps, block walk, image data decoded) over arbitrary bytes, on an
 * in-memory stream. */
#include "extern.h"

#include <cstdlib>
#include <cstring>

extern "C" int
LLVMFuzzerInitialize(int *, char ***)
{
	/* The listing itself is of no interest here. */
	if (freopen("/dev/null", "w", stdout) == nullptr)
		abort();
	flags = LONGFLAG | SHOWFLAG | V89FLAG | TESTFLAG;
	return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	/* fmemopen wants a writable buffer of its own. */
	char *copy = (char *)malloc(size + 1);
	FILE *fp;

	if (copy == nullptr)
		return 0;
	if (size > 0)
		memcpy(copy, data, size);
	if ((fp = fmemopen(copy, size, "rb")) != nullptr) {
		listfile(fp, "FUZZ.GIF", 0);
		fclose(fp);
	}
	free(copy);
	return 0;
}
