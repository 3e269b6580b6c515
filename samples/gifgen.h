// SPDX-License-Identifier: ISC
/* gifgen.h: builds GIF87a and GIF89a byte streams for the samples, the
 * tests and the benchmark corpus. Every piece is appended to a byte vector in
 * file order, so a caller can also build damaged streams on purpose. */
#ifndef GIFGEN_H
#define GIFGEN_H

#include <cstddef>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace gifgen
{

using Bytes = std::vector<unsigned char>;

/* Little-endian 16-bit word. */
void word(Bytes &b, unsigned v);

/* Signature "GIF87a" (or sig) and the 7-byte screen descriptor. In a
 * "GIF89a" header bit 3 of packed is the sort flag and reserved the pixel
 * aspect ratio. */
void sdesc(Bytes &b, unsigned width, unsigned height, unsigned packed,
           unsigned bg = 0, unsigned reserved = 0, const char *sig = "GIF87a");

/* The 13 bytes that sdesc() writes, as bytes of their own. */
Bytes header(unsigned width, unsigned height, unsigned packed, unsigned bg = 0,
             unsigned reserved = 0, const char *sig = "GIF87a");

/* A color map of the given number of entries (a gray ramp). */
void colmap(Bytes &b, unsigned entries);

/* Image separator ',' and the 9-byte image descriptor. */
void idesc(Bytes &b, unsigned left, unsigned top, unsigned width,
           unsigned height, unsigned packed);

/* Code byte and a chain of sub-blocks of the given counts, ended by the
 * zero-length sub-block. The data bytes are arbitrary. */
void chain(Bytes &b, unsigned code, const std::vector<unsigned> &counts);

/* An image descriptor, the local color map that packed announces, and a
 * chain of arbitrary data (no valid LZW), as chain() writes it. */
void rawimage(Bytes &b, unsigned left, unsigned top, unsigned width,
              unsigned height, unsigned packed, unsigned code,
              const std::vector<unsigned> &counts);

/* Extension introducer '!', function code and a chain. */
void ext(Bytes &b, unsigned func, const std::vector<unsigned> &counts);

/* Terminator ';'. */
void term(Bytes &b);

/* GIF89a graphic control extension (function 249): disposal method (0 to
 * 7), delay in hundredths of a second, and the transparent color index,
 * which counts only when transparent is set. */
void gce(Bytes &b, unsigned disposal, unsigned delay, bool transparent,
         unsigned index = 0);

/* GIF89a application extension (function 255) "NETSCAPE2.0" with the
 * loop count of an animation, 0 for ever. */
void loop(Bytes &b, unsigned count);

/* GIF89a comment extension (function 254): the text in sub-blocks of at
 * most 255 bytes. */
void comment(Bytes &b, const std::string &text);

/* GIF89a plain text extension (function 1): a text grid of cols by rows
 * cells of 8 by 16 pixels at left, top, in colors fg on bg. */
void plaintext(Bytes &b, unsigned left, unsigned top, unsigned cols,
               unsigned rows, unsigned fg, unsigned bg,
               const std::string &text);

/* Code size byte and the pixels as valid LZW data in sub-blocks. Every
 * pixel is sent as a literal code, with clear codes often enough that the
 * code width never grows, so any decoder accepts the stream. */
void lzw(Bytes &b, unsigned mincode, const Bytes &pixels);

/* A whole image: descriptor, optional local map, LZW data of a pattern
 * of pixels below 1 << bits, moved by phase (a frame of an animation). */
void image(Bytes &b, unsigned left, unsigned top, unsigned width,
           unsigned height, unsigned bits, bool local, bool interlaced,
           unsigned phase = 0);

/* Code size byte and the pixels compressed as an encoder does it, strings
 * of pixels as table codes, in sub-blocks. A full table is cleared, or
 * with deferred kept to the end without a clear. */
void compress(Bytes &b, unsigned mincode, const Bytes &pixels,
              bool deferred = false);

/* LZW codes, each packed at the width a decoder reads it, lowest bit
 * first; the codes need not make valid data: codes(2, {4, 1, 7}). */
Bytes codes(unsigned mincode, const std::vector<unsigned> &list);

/* n pixels of 256-color noise, the same for the same seed. */
Bytes noise(size_t n, unsigned seed = 1);

/* The parts one after the other. */
Bytes cat(std::initializer_list<Bytes> parts);

/* What one of the writers above appends, as bytes of their own:
 * piece(chain, 2, {255, 1}). */
template <typename... P>
Bytes
piece(void (*writer)(Bytes &, P...), std::type_identity_t<P>... args)
{
	Bytes b;

	writer(b, args...);
	return b;
}

/* Writes bytes to a file; false on failure. */
bool save(const std::string &path, const Bytes &b);

} // namespace gifgen

#endif
