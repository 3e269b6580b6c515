// SPDX-License-Identifier: ISC
/* mkseeds: writes the seed corpora of the fuzz targets. */
#include "gifgen.h"

#include <cstring>
#include <string>

#include <sys/stat.h>

using gifgen::Bytes;

// The number alone names the file, so main runs one counter across the three directories: report
// gets seed0 to seed5, match seed6 to seed12, scand seed13 to seed24.
static void
seed(const std::string &dir, int n, const Bytes &b)
{
	gifgen::save(dir + "/seed" + std::to_string(n), b);
}

static Bytes
str(const std::string &s)
{
	return Bytes(s.begin(), s.end());
}

int
main(int argc, char **argv)
{
	std::string top = argc > 1 ? argv[1] : "seeds";
	std::string rep = top + "/report", mat = top + "/match",
	            scd = top + "/scand";
	int n = 0;

	// The top comes first, as mkdir makes one level only; results are ignored, so directories left
	// by an earlier run do not stop this one.
	mkdir(top.c_str(), 0755);
	mkdir(rep.c_str(), 0755);
	mkdir(mat.c_str(), 0755);
	mkdir(scd.c_str(), 0755);

	Bytes a, b, c, d;
	gifgen::sdesc(a, 64, 40, 0xB3);
	gifgen::colmap(a, 16);
	gifgen::image(a, 0, 0, 16, 10, 4, false, false);
	gifgen::term(a);
	seed(rep, n++, a);
	gifgen::sdesc(b, 96, 64, 0xF3, 1);
	gifgen::colmap(b, 16);
	gifgen::ext(b, 254, {20, 3});
	gifgen::image(b, 16, 8, 12, 8, 8, true, true);
	gifgen::image(b, 0, 0, 8, 8, 1, false, false);
	gifgen::term(b);
	b.insert(b.end(), {'E', 'O', 'F'});
	seed(rep, n++, b);
	gifgen::sdesc(c, 1, 1, 0x08, 0, 1);
	gifgen::ext(c, 1, {});
	c.insert(c.end(), {0, 0x3B, 0x2C});
	seed(rep, n++, c);
	// Cut inside the global color map: 13 header bytes and 3 x 16 map bytes make 61, so 40 ends 27
	// bytes into the map.
	seed(rep, n++, Bytes(a.begin(), a.begin() + 40));
	seed(rep, n++, str("GIF89a not this one"));
	gifgen::sdesc(d, 16, 16, 0xFB, 0, 49, "GIF89a");
	gifgen::colmap(d, 16);
	gifgen::loop(d, 0);
	gifgen::comment(d, "seed");
	for (unsigned k = 0; k < 2; k++) {
		gifgen::gce(d, 2, 10, true, 0);
		gifgen::image(d, 0, 0, 8, 8, 3, k == 1, false, k);
	}
	gifgen::term(d);
	seed(rep, n++, d);

	// Pattern, NUL, name: "*S.GIF\0BOSS.GIF" gives 6 + 1 + 8 = 15 bytes. Each literal needs its
	// own \0, or the second strlen would read past its end.
	for (const char *s :
	     {"*.*\0PIC.GIF", "*S.GIF\0BOSS.GIF", "A*B\0AXBXB", "X**\0XABC",
	      "C:\\DIR\\NAME.EXT\0", "..\0", "a?.gif\0A?.GIF"})
		seed(mat, n++,
		     Bytes(s, s + strlen(s) + 1 + strlen(s + strlen(s) + 1)));
	for (const char *s : {".", "..", "..\\..", "*", "C:", "c:..\\*.GIF",
	                      "..\\..\\PIC.GIF", "..\\..\\a b\\*", "p*.gif",
	                      "..\\BOSS.GIF", "..\\..\\EMPTY\\", "d:"})
		seed(scd, n++, str(s));
	return 0;
}
