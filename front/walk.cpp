// SPDX-License-Identifier: ISC
/* walk.cpp: the block-by-block analysis of -l, a line for each block,
 * which under -t also notes the first fault it meets for the check. */
#include "extern.h"

#include "dos.h"
#include "json.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

/* The lines of the analysis appear under -l only, and not under -j;
 * under -t alone the walk runs without them. */
[[gnu::format(printf, 1, 2)]] static void
say(const char *fmt, ...)
{
	va_list ap;

	if ((flags & (LONGFLAG | JSONFLAG)) != LONGFLAG)
		return;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
}

/* The line that ends the walk where what had to be read was not there:
 * the walk's own line (under -l) and, under -t, the fault it notes when
 * the file ends there; the read error line when reading it failed, which
 * blames nothing on the file. */
static void
broken(FILE *fp, const char *path, const char *line, Check *ck, Fault what)
{
	if (ferror(fp)) {
		readerror(path);
		if (flags & JSONFLAG)
			jsonend("ERROR READING FILE", 0);
		return;
	}
	/* what is FAULT_NONE at the terminator only. */
	if (flags & JSONFLAG)
		jsonend(what == FAULT_NONE ? nullptr : line, 0);
	say("%s%s\n", indent, line);
	fault(ck, what);
}

/* One image of the walk, behind its separator: its line, or the one error
 * line that ends the walk. Whether the walk goes on. */
static int
image(FILE *fp, const char *path, int16_t colors, Check *ck)
{
	GifIdesc id;
	GifBlock bk;
	uint8_t *map;
	int16_t icolors = colors;

	if (ck != nullptr)
		ck->images++;
	if (GifReadIdesc(fp, &id) != GIF_IDESC) {
		broken(fp, path, "ERROR IN IMAGE DESCRIPTOR", ck, FAULT_IDESC);
		return 0;
	}
	if (id.lcmflag) {
		icolors = (int16_t)(1 << id.pixbits);
		if ((map = GifReadColmap(fp, icolors)) == nullptr) {
			broken(fp, path, "ERROR IN LOCAL COLOR MAP", ck,
			       FAULT_LCM);
			return 0;
		}
		free(map);
	}
	if (imagedata(fp, &id, &bk, ck) != GIF_BLOCK) {
		broken(fp, path, "ERROR IN IMAGE", ck, FAULT_DATA);
		return 0;
	}
	if (flags & JSONFLAG)
		jsonimage(&id, &bk, icolors);
	say("%s%c%c ", indent, id.lcmflag ? 'L' : 'G',
	    id.interlaced ? 'I' : 'S');
	say("%8" PRId64 "BY %5" PRId64 "BL ", bk.bytes, bk.blocks);
	say("C%1d %4u x ", bk.code, id.width);
	say("%4u @ %3d ", id.height, icolors);
	say("%4uL %4uT\n", id.left, id.top);
	return 1;
}

/* Only an image or an extension line lets the walk go on; every other
 * outcome ends it after exactly one line. */
void
walk(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
     int64_t size, Check *ck)
{
	GifBlock bk;
	uint8_t *map;

	if (sd->gcmflag) {
		if ((map = GifReadColmap(fp, colors)) == nullptr) {
			broken(fp, path, "ERROR READING GLOBAL COLOR MAP", ck,
			       FAULT_GCM);
			return;
		}
		free(map);
	}
	for (;;) {
		progblock(fp);
		switch (GifFindNext(fp)) {
		case GIF_IMAGE:
			if (!image(fp, path, colors, ck))
				return;
			break;
		case GIF_EXT:
			if (GifReadBlock(fp, &bk, nullptr, 0) != GIF_BLOCK) {
				broken(fp, path, "ERROR IN EXTENSION BLOCK", ck,
				       FAULT_EXT);
				return;
			}
			if (flags & JSONFLAG)
				jsonext(&bk);
			say("%sExtension: func %3d", indent, bk.code);
			say("  %8" PRId64 "BY %5" PRId64 "BL\n", bk.bytes,
			    bk.blocks);
			break;
		case GIFERR_EOF:
			broken(fp, path, "UNEXPECTED EOF!", ck, FAULT_EOF);
			return;
		case GIF_TERM:
			/* The end behind the terminator was looked for. */
			broken(fp, path, "GIF terminator", ck, FAULT_NONE);
			return;
		case GIF_TERMX:
			if (flags & JSONFLAG)
				jsonend(nullptr, size - dos::ftell(fp) + 1);
			say("%sGIF terminator and %" PRId64
			    " extra characters\n",
			    indent, size - dos::ftell(fp) + 1);
			return;
		default:
			if (flags & JSONFLAG) {
				jsonend("INTERNAL ERROR", 0);
				jsonclose();
			} else {
				printf("INTERNAL ERROR   INTERNAL ERROR\n");
			}
			finish(3);
		}
	}
}
