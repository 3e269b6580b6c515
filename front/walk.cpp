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

/* Of a comment or a plain text, -j gives the first TEXTCAP bytes and the
 * extension line of -l the first SHOWN; the text is read no further. */
constexpr size_t TEXTCAP = 65536;
constexpr size_t SHOWN = 32;

/* The text of the extension being read. */
static uint8_t textbuf[TEXTCAP];

/* What the walk tallies of one file's images, and what it knows of the
 * file: the members behind the blocks under -j, the animation line of a
 * GIF89a file under -l. */
struct Tally {
	JsonAnim an;
	int v89;        /* the lines of a GIF89a file tell what its
	                   extensions mean */
	uint16_t delay; /* of the last graphic control block since the image
	                   before, 0 when there is none */
};

/* Whether the lines of the analysis appear: under -l only, and not under
 * -j; under -t alone the walk runs without them. */
static int
lines()
{
	return (flags & (LONGFLAG | JSONFLAG)) == LONGFLAG;
}

[[gnu::format(printf, 1, 2)]] static void
say(const char *fmt, ...)
{
	va_list ap;

	if (!lines())
		return;
	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
}

/* The n bytes at p in quotes, each byte outside printable ASCII as \xhh
 * and the quote and the backslash escaped, so that a text can neither
 * end its line nor end its quotes. */
static void
shown(const uint8_t *p, size_t n)
{
	static const char hex[] = "0123456789abcdef";
	size_t k;

	putchar('"');
	for (k = 0; k < n; k++) {
		if (p[k] == '"' || p[k] == '\\') {
			putchar('\\');
			putchar(p[k]);
		} else if (p[k] >= 0x20 && p[k] < 0x7F) {
			putchar(p[k]);
		} else {
			putchar('\\');
			putchar('x');
			putchar(hex[p[k] >> 4]);
			putchar(hex[p[k] & 15]);
		}
	}
	putchar('"');
}

/* v hundredths of a second, in seconds. */
static void
seconds(int64_t v)
{
	printf("%" PRId64 ".%02d s", v / 100, (int)(v % 100));
}

/* The loop count of a loop block, in words. */
static void
loopwords(unsigned loop)
{
	if (loop == 0)
		fputs("loop for ever", stdout);
	else
		printf("loop count %u", loop);
}

/* What the facts of an extension of function code mean, behind its line;
 * of a text its first ex->have bytes at text. */
static void
meaning(int16_t code, const GifExt *ex, const uint8_t *text)
{
	static const char *const disposals[] = {"none", "keep", "background",
	                                        "previous"};

	switch (ex->kind) {
	case GIFX_CONTROL:
		fputs("  delay ", stdout);
		seconds(ex->delay);
		if (ex->disposal < 4)
			printf(", disposal %s", disposals[ex->disposal]);
		else
			printf(", disposal %d", ex->disposal);
		if (ex->transparent >= 0)
			printf(", transparent %d", ex->transparent);
		if (ex->userinput)
			fputs(", user input", stdout);
		break;
	case GIFX_APP:
		fputs("  application ", stdout);
		shown(ex->app, 11);
		if (ex->hasloop) {
			fputs(", ", stdout);
			loopwords(ex->loop);
		}
		break;
	case GIFX_TEXT:
		fputs(code == 254 ? "  comment " : "  text ", stdout);
		shown(text, ex->have);
		if (ex->textlen > (int64_t)ex->have)
			fputs("...", stdout);
		break;
	default:
		break;
	}
}

/* What closes the walk's record under -j, behind jsonend's members, and
 * under -l, before the closing line, the line of a GIF89a file of more
 * than one image. */
static void
closing(const Tally *t, int withline)
{
	if (flags & JSONFLAG)
		jsonanim(&t->an);
	if (!withline || !t->v89 || t->an.images < 2 || !lines())
		return;
	printf("%sAnimation: %" PRId64 " images, ", indent, t->an.images);
	seconds(t->an.duration);
	fputs(", ", stdout);
	if (t->an.hasloop)
		loopwords(t->an.loop);
	else
		fputs("no loop", stdout);
	putchar('\n');
}

/* The line that ends the walk where what had to be read was not there:
 * the walk's own line (under -l) and, under -t, the fault it notes when
 * the file ends there; the read error line when reading it failed, which
 * blames nothing on the file. */
static void
broken(FILE *fp, const char *path, const char *line, Check *ck, Fault what,
       const Tally *t)
{
	if (ferror(fp)) {
		readerror(path);
		if (flags & JSONFLAG)
			jsonend("ERROR READING FILE", 0);
		closing(t, 0);
		return;
	}
	/* what is FAULT_NONE at the terminator only. */
	if (flags & JSONFLAG)
		jsonend(what == FAULT_NONE ? nullptr : line, 0);
	closing(t, 1);
	say("%s%s\n", indent, line);
	fault(ck, what);
}

/* One image of the walk, behind its separator: its line, or the one error
 * line that ends the walk. Whether the walk goes on. */
static int
image(FILE *fp, const char *path, int16_t colors, Check *ck, Tally *t)
{
	GifIdesc id;
	GifBlock bk;
	uint8_t *map;
	int16_t icolors = colors;

	if (ck != nullptr)
		ck->images++;
	if (GifReadIdesc(fp, &id) != GIF_IDESC) {
		broken(fp, path, "ERROR IN IMAGE DESCRIPTOR", ck, FAULT_IDESC,
		       t);
		return 0;
	}
	if (id.lcmflag) {
		icolors = (int16_t)(1 << id.pixbits);
		if ((map = GifReadColmap(fp, icolors)) == nullptr) {
			broken(fp, path, "ERROR IN LOCAL COLOR MAP", ck,
			       FAULT_LCM, t);
			return 0;
		}
		free(map);
	}
	if (imagedata(fp, &id, &bk, ck) != GIF_BLOCK) {
		broken(fp, path, "ERROR IN IMAGE", ck, FAULT_DATA, t);
		return 0;
	}
	t->an.images++;
	t->an.duration += t->delay;
	t->delay = 0;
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

/* One extension block of the walk, behind its introducer: its line, with
 * what its facts mean in a GIF89a file, or the one error line that ends
 * the walk. Whether the walk goes on. */
static int
extension(FILE *fp, const char *path, Check *ck, Tally *t)
{
	GifBlock bk;
	GifExt ex;
	size_t cap = 0;

	if (flags & JSONFLAG)
		cap = TEXTCAP;
	else if (lines() && t->v89)
		cap = SHOWN;
	if (GifReadExt(fp, &bk, &ex, textbuf, cap) != GIF_BLOCK) {
		broken(fp, path, "ERROR IN EXTENSION BLOCK", ck, FAULT_EXT, t);
		return 0;
	}
	if (ex.kind == GIFX_CONTROL)
		t->delay = ex.delay;
	if (ex.hasloop && !t->an.hasloop) {
		t->an.hasloop = 1;
		t->an.loop = ex.loop;
	}
	if (flags & JSONFLAG)
		jsonext(&bk, &ex, textbuf);
	if (!lines())
		return 1;
	printf("%sExtension: func %3d", indent, bk.code);
	printf("  %8" PRId64 "BY %5" PRId64 "BL", bk.bytes, bk.blocks);
	if (t->v89)
		meaning(bk.code, &ex, textbuf);
	putchar('\n');
	return 1;
}

/* Only an image or an extension line lets the walk go on; every other
 * outcome ends it after exactly one line. */
void
walk(FILE *fp, const char *path, const GifSdesc *sd, int16_t colors,
     int64_t size, int v89, Check *ck)
{
	Tally t = {};
	uint8_t *map;

	t.v89 = v89;

	if (sd->gcmflag) {
		if ((map = GifReadColmap(fp, colors)) == nullptr) {
			broken(fp, path, "ERROR READING GLOBAL COLOR MAP", ck,
			       FAULT_GCM, &t);
			return;
		}
		free(map);
	}
	for (;;) {
		switch (GifFindNext(fp)) {
		case GIF_IMAGE:
			if (!image(fp, path, colors, ck, &t))
				return;
			break;
		case GIF_EXT:
			if (!extension(fp, path, ck, &t))
				return;
			break;
		case GIFERR_EOF:
			broken(fp, path, "UNEXPECTED EOF!", ck, FAULT_EOF, &t);
			return;
		case GIF_TERM:
			/* The end behind the terminator was looked for. */
			broken(fp, path, "GIF terminator", ck, FAULT_NONE, &t);
			return;
		case GIF_TERMX:
			if (flags & JSONFLAG)
				jsonend(nullptr, size - dos::ftell(fp) + 1);
			closing(&t, 1);
			say("%sGIF terminator and %" PRId64
			    " extra characters\n",
			    indent, size - dos::ftell(fp) + 1);
			return;
		default:
			if (flags & JSONFLAG) {
				jsonend("INTERNAL ERROR", 0);
				jsonanim(&t.an);
				jsonclose();
			} else {
				printf("INTERNAL ERROR   INTERNAL ERROR\n");
			}
			finish(3);
		}
	}
}
