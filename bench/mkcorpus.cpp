// SPDX-License-Identifier: ISC
/* mkcorpus: writes the benchmark corpus into a directory.
 *   mkcorpus DIR [SCALE]
 * SCALE 1 (the default) gives the full sizes; a larger SCALE divides every
 * count and size by it, for a quick run that only checks the benchmark. */
#include "gifgen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

using gifgen::Bytes;

/* A small GIF whose shape varies with i: screen, depth, maps, extensions,
 * interlace. Image data is valid LZW. */
static Bytes
smallgif(unsigned i)
{
	unsigned bits = 1 + i % 8, w = 8 + (i * 7) % 120, h = 8 + (i * 13) % 90;
	Bytes b;

	gifgen::sdesc(b, w, h, 0x80 | ((bits - 1) << 4) | (bits - 1), i % 4);
	gifgen::colmap(b, 1u << bits);
	if (i % 3 == 0)
		gifgen::ext(b, 254, {(unsigned)(10 + i % 50)});
	gifgen::image(b, 0, 0, w, h, bits, i % 5 == 0, i % 2 == 0);
	if (i % 4 == 1)
		gifgen::image(b, 1, 1, w / 2, h / 2, 1 + (i / 8) % 8, true,
		              false);
	gifgen::term(b);
	return b;
}

/* A file of about size bytes whose one image has 255-byte sub-blocks. */
static bool
biggif(const std::string &path, unsigned long long size)
{
	FILE *fp = fopen(path.c_str(), "wb");
	Bytes head, sub(256, 0x55);
	unsigned long long n = size / 256;

	if (fp == nullptr)
		return false;
	gifgen::sdesc(head, 4096, 4096, 0xF7);
	gifgen::colmap(head, 256);
	gifgen::idesc(head, 0, 0, 4096, 4096, 0x07);
	head.push_back(8);
	sub[0] = 255;
	fwrite(head.data(), 1, head.size(), fp);
	for (unsigned long long k = 0; k < n; k++)
		fwrite(sub.data(), 1, sub.size(), fp);
	fputc(0, fp);
	fputc(';', fp);
	return fclose(fp) == 0;
}

/* A GIF of side x side pixels of 256-color noise, compressed as an
 * encoder does it: the decoder's hardest case, every code near 12 bits. */
static bool
noisegif(const std::string &path, unsigned side)
{
	Bytes b;

	gifgen::sdesc(b, side, side, 0xF7);
	gifgen::colmap(b, 256);
	gifgen::idesc(b, 0, 0, side, side, 0x07);
	gifgen::compress(b, 8, gifgen::noise((size_t)side * side, 2463534242u));
	gifgen::term(b);
	return gifgen::save(path, b);
}

static bool
tinydir(const std::string &dir, unsigned n)
{
	Bytes b;

	gifgen::sdesc(b, 16, 16, 0x00);
	gifgen::term(b);
	mkdir(dir.c_str(), 0755);
	for (unsigned i = 0; i < n; i++)
		if (!gifgen::save(dir + "/T" + std::to_string(i) + ".GIF", b))
			return false;
	return true;
}

int
main(int argc, char **argv)
{
	std::string dir;
	unsigned long scale;
	unsigned side;
	bool ok = true;

	if (argc < 2 || argc > 3) {
		fprintf(stderr, "usage: mkcorpus DIR [SCALE]\n");
		return 2;
	}
	dir = argv[1];
	scale = argc == 3 ? strtoul(argv[2], nullptr, 10) : 1;
	if (scale == 0)
		scale = 1;
	mkdir(dir.c_str(), 0755);
	mkdir((dir + "/small").c_str(), 0755);
	for (unsigned i = 0; ok && i < 20000 / scale; i++)
		ok = gifgen::save(dir + "/small/S" + std::to_string(i) + ".GIF",
		                  smallgif(i));
	ok = ok && biggif(dir + "/big1.gif", (1ull << 20) / scale) &&
	     biggif(dir + "/big64.gif", (64ull << 20) / scale) &&
	     biggif(dir + "/big512.gif", (512ull << 20) / scale);
	/* The noise images of 1 and 16 megapixels, a hundred times smaller
	 * for a quick run. */
	side = scale > 10 ? 10 : 1;
	ok = ok && noisegif(dir + "/noise1m.gif", 1000 / side) &&
	     noisegif(dir + "/noise16m.gif", 4000 / side);
	/* The same files spread over 200 directories of 100. */
	mkdir((dir + "/tree").c_str(), 0755);
	for (unsigned i = 0; ok && i < 20000 / scale; i++) {
		char d[16];
		snprintf(d, sizeof d, "/tree/D%03u", i / 100);
		if (i % 100 == 0)
			mkdir((dir + d).c_str(), 0755);
		ok = gifgen::save(dir + d + "/S" + std::to_string(i) + ".GIF",
		                  smallgif(i));
	}
	/* Trees for -r: 100 000 files in 10 000 directories of 10 below 100
	 * of 100, and 1 000 files in 100 directories below one. */
	for (unsigned tops : {100u, 1u}) {
		const std::string t = dir + (tops == 1 ? "/deep1k" : "/deep");
		unsigned n = (unsigned)(tops * 1000 / scale);
		mkdir(t.c_str(), 0755);
		for (unsigned i = 0; ok && i < n; i++) {
			char d[32];
			snprintf(d, sizeof d, "/D%u", i / 1000);
			if (i % 1000 == 0)
				mkdir((t + d).c_str(), 0755);
			snprintf(d + strlen(d), sizeof d - strlen(d), "/E%u",
			         i / 10 % 100);
			if (i % 10 == 0)
				mkdir((t + d).c_str(), 0755);
			ok = gifgen::save(t + d + "/S" + std::to_string(i) +
			                      ".GIF",
			                  smallgif(i));
		}
	}
	for (unsigned n : {1000u, 10000u, 100000u, 200000u})
		ok = ok && tinydir(dir + "/n" + std::to_string(n),
		                   (unsigned)(n / scale));
	if (!ok) {
		perror(argv[1]);
		return 1;
	}
	return 0;
}
