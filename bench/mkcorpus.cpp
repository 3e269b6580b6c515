// SPDX-License-Identifier: ISC
/* mkcorpus: writes the benchmark corpus into a directory.
 *   mkcorpus DIR [SCALE [anim]]
 * SCALE 1 (the default) gives the full sizes; a larger SCALE divides every
 * count and size by it, for a quick run that only checks the benchmark.
 * With anim only the directory of animations is written, which the rest
 * leaves out. */
#include "gifgen.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

/* A flat graphic of w x h pixels, as a screen shot or a chart is: a
 * ground, filled boxes, frames and lines of text-like dots, in 16 of 256
 * colours, the same for the same seed. */
static Bytes
flatpixels(unsigned w, unsigned h, uint32_t seed)
{
	Bytes px((size_t)w * h, (unsigned char)(seed % 16));
	uint32_t x = seed * 2654435761u + 1;
	auto next = [&x](unsigned n) {
		x ^= x << 13;
		x ^= x >> 17;
		x ^= x << 5;
		return x % n;
	};

	for (unsigned k = 0; k < 24; k++) {
		unsigned x0 = next(w), y0 = next(h), bw = 8 + next(w / 3),
		         bh = 8 + next(h / 3), c = next(16) * 16 + next(16);
		for (unsigned y = y0; y < y0 + bh && y < h; y++)
			for (unsigned xx = x0; xx < x0 + bw && xx < w; xx++)
				px[(size_t)y * w + xx] =
				    (unsigned char)(y == y0 || xx == x0
				                        ? 255 - c
				                        : c);
	}
	/* Lines of text: dots of a few colours in rows of 8 pixels. */
	for (unsigned y = 4; y + 8 < h; y += 24)
		for (unsigned yy = y; yy < y + 7; yy++)
			for (unsigned xx = 8; xx < w / 2; xx++)
				if (next(4) == 0)
					px[(size_t)yy * w + xx] = 0;
	return px;
}

/* The mixed corpus: n GIF files of 20 KB to 2 MB, spread evenly on a
 * logarithmic scale (divided by scale), named M0000.GIF on. Seven in
 * eight are flat graphics, animations of frames of 320 x 240; one in
 * eight is one image of noise, the photograph's worst case. */
static bool
mixeddir(const std::string &dir, unsigned n, unsigned long scale)
{
	std::vector<Bytes> frames;
	Bytes b;
	uint32_t x = 88172645u;

	mkdir(dir.c_str(), 0755);
	for (uint32_t f = 0; f < 8; f++) {
		Bytes fr;
		gifgen::idesc(fr, 0, 0, 320, 240, 0x00);
		gifgen::compress(fr, 8, flatpixels(320, 240, f + 1));
		frames.push_back(fr);
	}
	for (unsigned i = 0; i < n; i++) {
		double u;
		size_t want;
		char name[32];

		x ^= x << 13;
		x ^= x >> 17;
		x ^= x << 5;
		u = (double)(x % 100000) / 100000.0;
		want = (size_t)(20000.0 * pow(100.0, u) / (double)scale);
		b.clear();
		if (i % 8 == 7) {
			/* About 1.3 bytes a pixel. */
			unsigned side = (unsigned)sqrt((double)want / 1.3);
			if (side < 4)
				side = 4;
			gifgen::sdesc(b, side, side, 0xF7);
			gifgen::colmap(b, 256);
			gifgen::idesc(b, 0, 0, side, side, 0x00);
			gifgen::compress(
			    b, 8, gifgen::noise((size_t)side * side, i + 1));
		} else {
			gifgen::sdesc(b, 320, 240, 0xF7);
			gifgen::colmap(b, 256);
			for (unsigned k = 0; k == 0 || b.size() < want; k++) {
				const Bytes &fr =
				    frames[(i + k) % frames.size()];
				b.insert(b.end(), fr.begin(), fr.end());
			}
		}
		gifgen::term(b);
		snprintf(name, sizeof name, "/M%04u.GIF", i);
		if (!gifgen::save(dir + name, b))
			return false;
	}
	return true;
}

/* The animations: n GIF89a files of 8 to 39 frames of 16 x 16 to 79 x 79
 * pixels, as throbbers and small animated pictures are: a loop block, a
 * comment, and a graphic control block before each frame. */
static bool
animdir(const std::string &dir, unsigned n)
{
	mkdir(dir.c_str(), 0755);
	for (unsigned i = 0; i < n; i++) {
		unsigned side = 16 + (i * 7) % 64, frames = 8 + (i * 5) % 32;
		unsigned bits = 1 + i % 8;
		Bytes b;
		char name[32];

		gifgen::sdesc(b, side, side,
		              0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0,
		              "GIF89a");
		gifgen::colmap(b, 1u << bits);
		gifgen::loop(b, i % 3);
		gifgen::comment(b,
		                "Made for the benchmark, frame after frame.");
		for (unsigned k = 0; k < frames; k++) {
			gifgen::gce(b, 2, 5 + k % 10, k % 2 == 0, 0);
			gifgen::image(b, 0, 0, side, side, bits, false, false,
			              k);
		}
		gifgen::term(b);
		snprintf(name, sizeof name, "/A%04u.GIF", i);
		if (!gifgen::save(dir + name, b))
			return false;
	}
	return true;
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

	if (argc < 2 || argc > 4 ||
	    (argc == 4 && strcmp(argv[3], "anim") != 0)) {
		fprintf(stderr, "usage: mkcorpus DIR [SCALE [anim]]\n");
		return 2;
	}
	dir = argv[1];
	scale = argc >= 3 ? strtoul(argv[2], nullptr, 10) : 1;
	if (scale == 0)
		scale = 1;
	mkdir(dir.c_str(), 0755);
	/* The animations alone, which bench/run adds to any corpus. */
	if (argc == 4) {
		if (animdir(dir + "/anim", (unsigned)(2000 / scale)))
			return 0;
		perror(argv[1]);
		return 1;
	}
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
	ok = ok && mixeddir(dir + "/mixed", (unsigned)(2000 / scale), scale);
	for (unsigned n : {1000u, 10000u, 100000u, 200000u})
		ok = ok && tinydir(dir + "/n" + std::to_string(n),
		                   (unsigned)(n / scale));
	if (!ok) {
		perror(argv[1]);
		return 1;
	}
	return 0;
}
