/* SPDX-License-Identifier: ISC */
/* slurp: the baseline of tavro -t. Reads every file it is given with
 * giflib's DGifSlurp, which decodes every image into memory, and prints
 * one line per file: its image count, or giflib's error code.
 *   slurp FILE...
 * Built by bench/run against the system's giflib (libgif-dev). */
#include <gif_lib.h>
#include <stdio.h>

int
main(int argc, char **argv)
{
	GifFileType *gif;
	int i, err, bad = 0;

	for (i = 1; i < argc; i++) {
		if ((gif = DGifOpenFileName(argv[i], &err)) == NULL) {
			printf("%s: error %d\n", argv[i], err);
			bad = 1;
			continue;
		}
		if (DGifSlurp(gif) != GIF_OK) {
			printf("%s: error %d\n", argv[i], gif->Error);
			bad = 1;
		} else {
			printf("%s: %d images\n", argv[i], gif->ImageCount);
		}
		DGifCloseFile(gif, &err);
	}
	return bad;
}
