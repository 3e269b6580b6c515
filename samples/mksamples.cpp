// SPDX-License-Identifier: ISC
/* mksamples: writes the bundled sample images into a directory. */
#include "gifgen.h"

#include <cstdio>
#include <string>

using gifgen::Bytes;

/* The GIF87a samples. */
static void
gif87(Bytes *a, Bytes *b, Bytes *mono, Bytes *cut)
{
	/* One image on a 16-color screen, global map. */
	gifgen::sdesc(*a, 64, 40, 0xB3);
	gifgen::colmap(*a, 16);
	gifgen::image(*a, 0, 0, 64, 40, 4, false, false);
	gifgen::term(*a);

	/* A comment, an interlaced image with a local map, a second image
	 * on the global map, and three bytes behind the terminator. */
	gifgen::sdesc(*b, 96, 64, 0xF3, 1);
	gifgen::colmap(*b, 16);
	gifgen::ext(*b, 254, {20});
	gifgen::image(*b, 16, 8, 48, 32, 8, true, true);
	gifgen::image(*b, 0, 0, 96, 64, 4, false, false);
	gifgen::term(*b);
	b->insert(b->end(), {'E', 'O', 'F'});

	/* Two colors, no global map: the image brings its own. */
	gifgen::sdesc(*mono, 32, 32, 0x00);
	gifgen::image(*mono, 0, 0, 32, 32, 1, true, false);
	gifgen::term(*mono);

	/* A valid start whose image data is cut off. */
	gifgen::sdesc(*cut, 200, 120, 0x91);
	gifgen::colmap(*cut, 4);
	gifgen::image(*cut, 0, 0, 200, 120, 2, false, false);
	cut->resize(cut->size() / 2);
}

/* The GIF89a samples, listed with -9 only. */
static void
gif89(Bytes *anim, Bytes *still)
{
	/* An endless animation of four frames, each with its graphic
	 * control (transparency, a delay) and two with maps of their own,
	 * on a sorted global map, aspect ratio 1:1. */
	gifgen::sdesc(*anim, 48, 48, 0xFB, 0, 49, "GIF89a");
	gifgen::colmap(*anim, 16);
	gifgen::loop(*anim, 0);
	gifgen::comment(*anim, "A square that walks round the screen.");
	for (unsigned k = 0; k < 4; k++) {
		gifgen::gce(*anim, 2, 25, true, 0);
		gifgen::image(*anim, k == 1 || k == 2 ? 16 : 0, k >= 2 ? 16 : 0,
		              32, 32, k % 2 ? 3 : 4, k % 2 != 0, false, k);
	}
	gifgen::term(*anim);

	/* A transparent interlaced picture under a line of text. */
	gifgen::sdesc(*still, 80, 40, 0x91, 3, 0, "GIF89a");
	gifgen::colmap(*still, 4);
	gifgen::gce(*still, 0, 0, true, 3);
	gifgen::image(*still, 0, 0, 80, 24, 2, false, true);
	gifgen::plaintext(*still, 0, 24, 10, 1, 1, 3, "GIF89a too");
	gifgen::term(*still);
}

int
main(int argc, char **argv)
{
	Bytes a, b, mono, cut, anim, still;
	const char notes[] = "These files were written by mksamples.\n";
	std::string dir;

	if (argc != 2) {
		fprintf(stderr, "usage: mksamples DIR\n");
		return 2;
	}
	dir = std::string(argv[1]) + "/";
	gif87(&a, &b, &mono, &cut);
	gif89(&anim, &still);
	if (!gifgen::save(dir + "A.GIF", a) ||
	    !gifgen::save(dir + "B.GIF", b) ||
	    !gifgen::save(dir + "MONO.GIF", mono) ||
	    !gifgen::save(dir + "CUT.GIF", cut) ||
	    !gifgen::save(dir + "ANIM.GIF", anim) ||
	    !gifgen::save(dir + "STILL.GIF", still) ||
	    !gifgen::save(dir + "NOTES.TXT",
	                  Bytes(notes, notes + sizeof notes - 1))) {
		perror(argv[1]);
		return 1;
	}
	return 0;
}
