// SPDX-License-Identifier: ISC
/* gifgen.cpp: the GIF87a and GIF89a stream builder. */
#include "gifgen.h"

#include <algorithm>
#include <cstdio>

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

/* The data of the sub-block chain at pos, joined, behind data; false if
 * the chain runs past the end of in. */
static bool
joined(const Bytes &in, size_t pos, Bytes *data)
{
	for (;;) {
		if (pos >= in.size())
			return false;
		unsigned n = in[pos++];
		if (n == 0)
			return true;
		if (pos + n > in.size())
			return false;
		data->insert(data->end(), in.begin() + (long)pos,
		             in.begin() + (long)(pos + n));
		pos += n;
	}
}

/* A stream of codes, least significant bit first. */
struct Codes {
	const Bytes *data;
	size_t k;          /* next byte */
	unsigned long acc; /* bits read and not yet taken */
	int nbits;         /* how many */
};

/* The next code of width bits; false if the data ends first. */
static bool
takecode(Codes *cs, int width, unsigned *code)
{
	while (cs->nbits < width) {
		if (cs->k >= cs->data->size())
			return false;
		cs->acc |= (unsigned long)(*cs->data)[cs->k++] << cs->nbits;
		cs->nbits += 8;
	}
	*code = (unsigned)(cs->acc & ((1ul << width) - 1));
	cs->acc >>= width;
	cs->nbits -= width;
	return true;
}

/* The string of code c, first pixel first, behind out. */
static void
emit(const std::vector<int> &prefix, const std::vector<int> &suffix, unsigned c,
     Bytes *out)
{
	size_t at = out->size();

	for (;;) {
		out->push_back((unsigned char)suffix[c]);
		if (prefix[c] < 0)
			break;
		c = (unsigned)prefix[c];
	}
	std::reverse(out->begin() + (long)at, out->end());
}

bool
unlzw(const Bytes &in, size_t pos, Bytes *pixels)
{
	Bytes data;
	std::vector<int> prefix(4096), suffix(4096), first(4096);
	unsigned mincode, clear, eoi, next, code, prev = 4096;
	int width;

	if (pos >= in.size() || (mincode = in[pos++]) < 2 || mincode > 8)
		return false;
	if (!joined(in, pos, &data))
		return false;
	Codes cs = {&data, 0, 0, 0};
	clear = 1u << mincode;
	eoi = clear + 1;
	next = clear + 2;
	width = (int)mincode + 1;
	for (code = 0; code < clear; code++) {
		prefix[code] = -1;
		suffix[code] = (int)code;
		first[code] = (int)code;
	}
	for (;;) {
		if (!takecode(&cs, width, &code))
			return false;
		if (code == clear) {
			next = clear + 2;
			width = (int)mincode + 1;
			prev = 4096;
			continue;
		}
		if (code == eoi)
			return true;
		if (code > next || (code == next && prev == 4096))
			return false;
		emit(prefix, suffix, code == next ? prev : code, pixels);
		if (code == next)
			pixels->push_back((unsigned char)first[prev]);
		if (prev != 4096 && next < 4096) {
			prefix[next] = (int)prev;
			suffix[next] = first[code == next ? prev : code];
			first[next] = first[prev];
			next++;
			if (next == (1u << width) && width < 12)
				width++;
		}
		prev = code;
	}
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
