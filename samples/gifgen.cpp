// SPDX-License-Identifier: ISC
/* gifgen.cpp: the GIF87a and GIF89a stream builder. */
#include "gifgen.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace gifgen
{

void
word(Bytes &b, unsigned v)
{
	b.push_back((unsigned char)(v & 0xFF));
	b.push_back((unsigned char)((v >> 8) & 0xFF));
}

void
sdesc(Bytes &b, unsigned width, unsigned height, unsigned packed, unsigned bg,
      unsigned reserved, const char *sig)
{
	for (const char *s = sig; *s != '\0'; s++)
		b.push_back((unsigned char)*s);
	word(b, width);
	word(b, height);
	b.push_back((unsigned char)packed);
	b.push_back((unsigned char)bg);
	b.push_back((unsigned char)reserved);
}

Bytes
header(unsigned width, unsigned height, unsigned packed, unsigned bg,
       unsigned reserved, const char *sig)
{
	Bytes b;

	sdesc(b, width, height, packed, bg, reserved, sig);
	return b;
}

void
colmap(Bytes &b, unsigned entries)
{
	for (unsigned i = 0; i < entries; i++)
		for (int k = 0; k < 3; k++)
			b.push_back(
			    (unsigned char)(i * 255 /
			                    (entries - 1 ? entries - 1 : 1)));
}

void
idesc(Bytes &b, unsigned left, unsigned top, unsigned width, unsigned height,
      unsigned packed)
{
	b.push_back(',');
	word(b, left);
	word(b, top);
	word(b, width);
	word(b, height);
	b.push_back((unsigned char)packed);
}

void
chain(Bytes &b, unsigned code, const std::vector<unsigned> &counts)
{
	b.push_back((unsigned char)code);
	for (unsigned n : counts) {
		b.push_back((unsigned char)n);
		for (unsigned i = 0; i < n; i++)
			b.push_back((unsigned char)(i * 7 + 1));
	}
	b.push_back(0);
}

void
rawimage(Bytes &b, unsigned left, unsigned top, unsigned width, unsigned height,
         unsigned packed, unsigned code, const std::vector<unsigned> &counts)
{
	idesc(b, left, top, width, height, packed);
	if (packed & 0x80)
		colmap(b, 1u << ((packed & 7) + 1));
	chain(b, code, counts);
}

void
ext(Bytes &b, unsigned func, const std::vector<unsigned> &counts)
{
	b.push_back('!');
	chain(b, func, counts);
}

void
term(Bytes &b)
{
	b.push_back(';');
}

/* The bytes as a chain of sub-blocks of at most 255, ended by the
 * zero-length one. */
static void
subblocks(Bytes &b, const Bytes &data)
{
	for (size_t i = 0; i < data.size(); i += 255) {
		size_t n = data.size() - i < 255 ? data.size() - i : 255;
		b.push_back((unsigned char)n);
		b.insert(b.end(), data.begin() + (long)i,
		         data.begin() + (long)(i + n));
	}
	b.push_back(0);
}

void
gce(Bytes &b, unsigned disposal, unsigned delay, bool transparent,
    unsigned index)
{
	Bytes d;

	d.push_back(
	    (unsigned char)(((disposal & 7) << 2) | (transparent ? 1u : 0u)));
	word(d, delay);
	d.push_back((unsigned char)index);
	b.push_back('!');
	b.push_back(0xF9);
	subblocks(b, d);
}

void
loop(Bytes &b, unsigned count)
{
	const char app[] = "NETSCAPE2.0";

	/* Two sub-blocks: the application's name and code, then sub-block
	 * number 1 with the count. */
	b.push_back('!');
	b.push_back(0xFF);
	b.push_back((unsigned char)(sizeof app - 1));
	b.insert(b.end(), app, app + sizeof app - 1);
	b.push_back(3);
	b.push_back(1);
	word(b, count);
	b.push_back(0);
}

void
comment(Bytes &b, const std::string &text)
{
	b.push_back('!');
	b.push_back(0xFE);
	subblocks(b, Bytes(text.begin(), text.end()));
}

void
plaintext(Bytes &b, unsigned left, unsigned top, unsigned cols, unsigned rows,
          unsigned fg, unsigned bg, const std::string &text)
{
	b.push_back('!');
	b.push_back(0x01);
	b.push_back(12);
	word(b, left);
	word(b, top);
	word(b, cols * 8);
	word(b, rows * 16);
	b.push_back(8);
	b.push_back(16);
	b.push_back((unsigned char)fg);
	b.push_back((unsigned char)bg);
	subblocks(b, Bytes(text.begin(), text.end()));
}

/* Packs codes low bit first, as GIF does. */
struct Packer {
	Bytes out;
	unsigned long acc = 0;
	int nbits = 0;

	void put(unsigned code, int width)
	{
		acc |= (unsigned long)code << nbits;
		nbits += width;
		while (nbits >= 8) {
			out.push_back((unsigned char)(acc & 0xFF));
			acc >>= 8;
			nbits -= 8;
		}
	}
	void flush()
	{
		if (nbits > 0)
			out.push_back((unsigned char)(acc & 0xFF));
		acc = 0;
		nbits = 0;
	}
};

void
lzw(Bytes &b, unsigned mincode, const Bytes &pixels)
{
	unsigned clear = 1u << mincode, eoi = clear + 1;
	int width = (int)mincode + 1;
	/* A decoder adds a table entry for every code after the first behind
	 * a clear; clear again before the table would need a wider code. */
	unsigned run = clear - 2, sent = 0;
	Packer p;

	b.push_back((unsigned char)mincode);
	p.put(clear, width);
	for (unsigned char px : pixels) {
		if (sent == run) {
			p.put(clear, width);
			sent = 0;
		}
		p.put(px & (clear - 1), width);
		sent++;
	}
	p.put(eoi, width);
	p.flush();
	subblocks(b, p.out);
}

/* Codes at the widths a decoder reads them: it defines a table entry
 * for every code after the first behind a clear, and reads one bit more
 * once the entries reach the next power of two, up to 12 bits. */
struct Coder {
	Packer p;
	unsigned mincode, clear, avail;
	int width;
	bool first = true;

	explicit Coder(unsigned m)
	    : mincode(m), clear(1u << m), avail(clear + 2), width((int)m + 1)
	{
	}
	void put(unsigned code)
	{
		p.put(code & ((1u << width) - 1), width);
		if (code == clear) {
			avail = clear + 2;
			width = (int)mincode + 1;
			first = true;
			return;
		}
		if (!first && avail < 4096 && ++avail == 1u << width &&
		    width < 12)
			width++;
		first = false;
	}
};

Bytes
codes(unsigned mincode, const std::vector<unsigned> &list)
{
	Coder c(mincode);

	for (unsigned code : list)
		c.put(code);
	c.p.flush();
	return c.p.out;
}

void
compress(Bytes &b, unsigned mincode, const Bytes &pixels, bool deferred)
{
	Coder c(mincode);
	std::unordered_map<unsigned, unsigned> table;
	unsigned next = c.clear + 2, prefix, px;

	b.push_back((unsigned char)mincode);
	c.put(c.clear);
	if (!pixels.empty()) {
		prefix = pixels[0] & (c.clear - 1);
		for (size_t i = 1; i < pixels.size(); i++) {
			px = pixels[i] & (c.clear - 1);
			auto it = table.find(prefix << 8 | px);
			if (it != table.end()) {
				prefix = it->second;
				continue;
			}
			c.put(prefix);
			if (next < 4096)
				table[prefix << 8 | px] = next++;
			/* A full table is cleared, or with deferred kept as it
			 * is for the rest of the image. */
			if (next == 4096 && !deferred) {
				c.put(c.clear);
				table.clear();
				next = c.clear + 2;
			}
			prefix = px;
		}
		c.put(prefix);
	}
	c.put(c.clear + 1);
	c.p.flush();
	subblocks(b, c.p.out);
}

void
image(Bytes &b, unsigned left, unsigned top, unsigned width, unsigned height,
      unsigned bits, bool local, bool interlaced, unsigned phase)
{
	Bytes px;
	unsigned colors = 1u << bits;

	idesc(b, left, top, width, height,
	      (local ? 0x80u : 0u) | (interlaced ? 0x40u : 0u) | (bits - 1));
	if (local)
		colmap(b, colors);
	for (unsigned y = 0; y < height; y++)
		for (unsigned x = 0; x < width; x++)
			px.push_back(
			    (unsigned char)((x / 4 + y / 4 + phase) % colors));
	lzw(b, bits < 2 ? 2 : bits, px);
}

Bytes
noise(size_t n, unsigned seed)
{
	Bytes px(n);
	uint32_t x = seed != 0 ? seed : 1;

	/* xorshift32: fast, and far from the runs an encoder thrives on. */
	for (unsigned char &p : px) {
		x ^= x << 13;
		x ^= x >> 17;
		x ^= x << 5;
		p = (unsigned char)(x >> 24);
	}
	return px;
}

Bytes
cat(std::initializer_list<Bytes> parts)
{
	Bytes b;

	for (const Bytes &p : parts)
		b.insert(b.end(), p.begin(), p.end());
	return b;
}

bool
save(const std::string &path, const Bytes &b)
{
	FILE *fp = fopen(path.c_str(), "wb");
	bool ok;

	if (fp == nullptr)
		return false;
	ok = b.empty() || fwrite(b.data(), 1, b.size(), fp) == b.size();
	return fclose(fp) == 0 && ok;
}

} // namespace gifgen
