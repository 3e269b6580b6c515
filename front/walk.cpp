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
#include <cstring>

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

/* The n bytes at b in quotes at p, each byte outside printable ASCII as
 * \xhh and the quote and the backslash escaped, so that a text can
 * neither end its line nor end its quotes: at most 4 * n + 2 bytes. */
static char *
shown(char *p, const uint8_t *b, size_t n)
{
	static const char hex[] = "0123456789abcdef";
	size_t k;

	*p++ = '"';
	for (k = 0; k < n; k++) {
		if (b[k] == '"' || b[k] == '\\') {
			*p++ = '\\';
			*p++ = (char)b[k];
		} else if (b[k] >= 0x20 && b[k] < 0x7F) {
			*p++ = (char)b[k];
		} else {
			*p++ = '\\';
			*p++ = 'x';
			*p++ = hex[b[k] >> 4];
			*p++ = hex[b[k] & 15];
		}
	}
	*p++ = '"';
	return p;
}

/* v hundredths of a second, in seconds, at p. */
static char *
seconds(char *p, int64_t v)
{
	p = rjust(p, v / 100, 0);
	*p++ = '.';
	*p++ = (char)('0' + v % 100 / 10);
	*p++ = (char)('0' + v % 10);
	return putwords(p, " s");
}

/* The loop count of a loop block, in words, at p. */
static char *
loopwords(char *p, unsigned loop)
{
	if (loop == 0)
		return putwords(p, "loop for ever");
	return rjust(putwords(p, "loop count "), loop, 0);
}

/* What the facts of an extension of function code mean, at p, behind
 * its line; of a text its first ex->have bytes at text, of which SHOWN
 * at most are shown. At most 4 * SHOWN + 20 bytes. */
static char *
meaning(char *p, int16_t code, const GifExt *ex, const uint8_t *text)
{
	static const char *const disposals[] = {"none", "keep", "background",
	                                        "previous"};
	size_t n;

	switch (ex->kind) {
	case GIFX_CONTROL:
		p = seconds(putwords(p, "  delay "), ex->delay);
		p = putwords(p, ", disposal ");
		if (ex->disposal < 4)
			p = putwords(p, disposals[ex->disposal]);
		else
			p = rjust(p, ex->disposal, 0);
		if (ex->transparent >= 0)
			p = rjust(putwords(p, ", transparent "),
			          ex->transparent, 0);
		if (ex->userinput)
			p = putwords(p, ", user input");
		break;
	case GIFX_APP:
		p = shown(putwords(p, "  application "), ex->app, 11);
		if (ex->hasloop)
			p = loopwords(putwords(p, ", "), ex->loop);
		break;
	case GIFX_TEXT:
		n = ex->have < SHOWN ? ex->have : SHOWN;
		p = shown(putwords(p, code == 254 ? "  comment " : "  text "),
		          text, n);
		if (ex->textlen > (int64_t)n)
			p = putwords(p, "...");
		break;
	default:
		break;
	}
	return p;
}

/* The line of an extension, with what it means in a GIF89a file (v89
 * set), made by hand and written in one call, as " %3d  %8" PRId64 "BY
 * %5" PRId64 "BL" would give its numbers: in an animation these are half
 * the lines. */
static void
extline(const GifBlock *bk, const GifExt *ex, const uint8_t *text, int v89)
{
	char line[4 * SHOWN + 128], *p = line;

	p = putwords(putwords(p, indent), "Extension: func ");
	p = rjust(p, bk->code, 3);
	p = rjust(putwords(p, "  "), bk->bytes, 8);
	p = rjust(putwords(p, "BY "), bk->blocks, 5);
	p = putwords(p, "BL");
	if (v89)
		p = meaning(p, bk->code, ex, text);
	*p++ = '\n';
	fwrite(line, 1, (size_t)(p - line), stdout);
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
	char line[128], *p = line;

	p = rjust(putwords(putwords(p, indent), "Animation: "), t->an.images,
	          0);
	p = seconds(putwords(p, " images, "), t->an.duration);
	p = putwords(p, ", ");
	if (t->an.hasloop)
		p = loopwords(p, t->an.loop);
	else
		p = putwords(p, "no loop");
	*p++ = '\n';
	fwrite(line, 1, (size_t)(p - line), stdout);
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
	if (lines())
		extline(&bk, &ex, textbuf, t->v89);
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
		progblock(fp);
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
