// SPDX-License-Identifier: ISC
/* The generator's image data must be LZW that a decoder accepts, or the
 * samples and the benchmark corpus would not be real GIF files. */
#include "gifgen.h"

#include <gtest/gtest.h>

using gifgen::Bytes;

TEST(GifGen, LzwDecodesToThePixels)
{
	for (unsigned bits = 1; bits <= 8; bits++) {
		for (unsigned n : {0u, 1u, 2u, 3u, 254u, 255u, 5000u}) {
			SCOPED_TRACE(testing::Message()
			             << bits << " bits, " << n << " pixels");
			Bytes px, enc, dec;
			for (unsigned i = 0; i < n; i++)
				px.push_back((unsigned char)((i * 37 + i / 3) %
				                             (1u << bits)));
			gifgen::lzw(enc, bits < 2 ? 2 : bits, px);
			ASSERT_TRUE(gifgen::unlzw(enc, 0, &dec));
			EXPECT_EQ(dec, px);
		}
	}
}

TEST(GifGen, DecoderRejectsDamagedData)
{
	Bytes px(100, 1), enc, dec;

	gifgen::lzw(enc, 2, px);
	enc.resize(enc.size() / 2);
	EXPECT_FALSE(gifgen::unlzw(enc, 0, &dec));
}
