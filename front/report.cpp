// SPDX-License-Identifier: ISC
/* report.cpp: the one writer of what the run finds. Each fact of the
 * walk, the check and the listing of the targets comes to tell, which
 * writes it in the run's form: the listing's lines, or the records of
 * -j through json.cpp. The form is chosen here and nowhere else. */
#include "extern.h"

#include "decimal.h"
#include "dosio.h"
#include "json.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

/* Of a comment or a plain text, the extension line of -l shows the first
 * SHOWN bytes. */
constexpr size_t SHOWN = 32;

/* The forms of the report. */
enum Form {
	FORM_TEXT, /* the listing's lines */
	FORM_JSON, /* JSON Lines, -j */
};

static Form
form()
{
	return (flags & JSONFLAG) ? FORM_JSON : FORM_TEXT;
}

/* A control character, which no name found in a directory holds but a
 * typed path may: shown, it could end a line or drive the terminal. */
static int
isctrl(unsigned char c)
{
	return (c >= 0x01 && c <= 0x1F) || c == 0x7F;
}

size_t
putshown(const char *s, FILE *fp)
{
	const char *p, *run = s;

	for (p = s; *p != '\0'; p++) {
		if (!isctrl((unsigned char)*p))
			continue;
		fwrite(run, 1, (size_t)(p - run), fp);
		putc('?', fp);
		run = p + 1;
	}
	fwrite(run, 1, (size_t)(p - run), fp);
	return (size_t)(p - s);
}

/* The start of a message line about a file: "   ", its path shown,
 * left-aligned in 20 columns, and " : ". */
static void
msgpath(const char *path)
{
	size_t n;

	fputs("   ", stdout);
	for (n = putshown(path, stdout); n < 20; n++)
		putc(' ', stdout);
	fputs(" : ", stdout);
}

/* A message line about one file. */
static void
msgline(const char *path, const char *text)
{
	msgpath(path);
	fputs(text, stdout);
	putc('\n', stdout);
}

/* The length of path, or SIZE_MAX when it holds a control character. */
static size_t
plainlen(const char *path)
{
	const char *p;

	for (p = path; *p != '\0'; p++)
		if (isctrl((unsigned char)*p))
			return SIZE_MAX;
	return (size_t)(p - path);
}

/* The line end goes through the host's putcu, which leaves it in the
 * buffer (see dosio.h). A path that holds a control character (typed in
 * a directory part) is shown in the listing; the -f list, whose every
 * line must open as the path it is, leaves it out, and the status tells
 * that the list is short. */
void
putpath(const char *path)
{
	if (!(flags & LISTFLAG)) {
		putshown(path, stdout);
	} else if (plainlen(path) == SIZE_MAX) {
		readfail = 1;
		return;
	} else {
		fputs(path, fnout);
	}
	dos::putcu('\n', fnout);
}

/* The summary line up to the path, as " %c%c%8lld %4u x %4u @ %3d "
 * prints it, made by hand and written in one call: on a directory of
 * small files the formatting is most of the program's own time. With
 * path, which then goes to standard output, the path and the end of the
 * line come in the same call where they fit. */
static void
summary(char gcm, char mark, const Header *hd, const char *path)
{
	char line[320], *p = line;
	size_t n;

	*p++ = ' ';
	*p++ = gcm;
	*p++ = mark;
	p = rjust(p, hd->size, 8);
	*p++ = ' ';
	p = rjust(p, hd->sd->width, 4);
	memcpy(p, " x ", 3);
	p = rjust(p + 3, hd->sd->height, 4);
	memcpy(p, " @ ", 3);
	p = rjust(p + 3, hd->colors, 3);
	*p++ = ' ';
	if (path != nullptr &&
	    (n = plainlen(path)) < (size_t)(line + sizeof line - p)) {
		memcpy(p, path, n);
		p += n;
		*p++ = '\n';
		path = nullptr;
	}
	fwrite(line, 1, (size_t)(p - line), stdout);
	if (path != nullptr)
		putpath(path);
}

/* A listed file's summary line, and under -l the header's facts behind
 * it, which the walk's lines follow. */
static void
fileline(const char *path, const Header *hd)
{
	const GifSdesc *sd = hd->sd;
	char mark;
	int whole;

	/* Third column: the header's kind under -l. */
	if (!(flags & LONGFLAG))
		mark = ' ';
	else if (hd->kind == GIF_SDESC89)
		mark = '9';
	else
		mark = hd->kind == GIFERR_RESBIT ? 'B' : '-';
	/* Without -l the path ends the summary line, in the same call where
	 * the paths go to standard output. */
	whole = !(flags & (LONGFLAG | LISTFLAG));
	summary(sd->gcmflag ? 'G' : ' ', mark, hd, whole ? path : nullptr);
	if (flags & LONGFLAG)
		printf("C%1d P%1d B%-3d ", sd->colres, sd->pixbits,
		       sd->bgcolor);
	/* Under -t -f the path waits for the verdict. */
	if (!whole && (flags & (TESTFLAG | LISTFLAG)) != (TESTFLAG | LISTFLAG))
		putpath(path);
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

/* The line of an extension, with what it means in a GIF89a file, made by
 * hand and written in one call, as " %3d  %8" PRId64 "BY %5" PRId64 "BL"
 * would give its numbers: in an animation these are half the lines. */
static void
extline(const Block *b)
{
	char line[4 * SHOWN + 128], *p = line;

	p = putwords(putwords(p, indent), "Extension: func ");
	p = rjust(p, b->bk->code, 3);
	p = rjust(putwords(p, "  "), b->bk->bytes, 8);
	p = rjust(putwords(p, "BY "), b->bk->blocks, 5);
	p = putwords(p, "BL");
	if (b->v89)
		p = meaning(p, b->bk->code, b->ex, b->text);
	*p++ = '\n';
	fwrite(line, 1, (size_t)(p - line), stdout);
}

/* The line of an image. */
static void
imageline(const Block *b)
{
	const GifIdesc *id = b->id;

	printf("%s%c%c %8" PRId64 "BY %5" PRId64 "BL C%1d %4u x %4u @ %3d "
	       "%4uL %4uT\n",
	       indent, id->lcmflag ? 'L' : 'G', id->interlaced ? 'I' : 'S',
	       b->bk->bytes, b->bk->blocks, b->bk->code, id->width, id->height,
	       b->colors, id->left, id->top);
}

/* Before the closing line of the walk, the line of a GIF89a file of more
 * than one image. */
static void
animline(const Ending *e)
{
	const Anim *an = e->an;
	char line[128], *p = line;

	if (!e->v89 || an->images < 2)
		return;
	p = rjust(putwords(putwords(p, indent), "Animation: "), an->images, 0);
	p = seconds(putwords(p, " images, "), an->duration);
	p = putwords(p, ", ");
	if (an->hasloop)
		p = loopwords(p, an->loop);
	else
		p = putwords(p, "no loop");
	*p++ = '\n';
	fwrite(line, 1, (size_t)(p - line), stdout);
}

/* The walk's end: a read error's message and the internal error's line
 * whether or not -l shows the walk, else under -l the closing line. */
static void
endline(const char *path, const Ending *e)
{
	switch (e->how) {
	case END_READ:
		msgline(path, "ERROR READING FILE");
		return;
	case END_INTERNAL:
		printf("INTERNAL ERROR   INTERNAL ERROR\n");
		return;
	case END_TERM:
	case END_TRAILING:
	case END_FAULT:
		break;
	}
	if (!(flags & LONGFLAG))
		return;
	animline(e);
	if (e->how == END_TRAILING)
		printf("%sGIF terminator and %" PRId64 " extra characters\n",
		       indent, e->trailing);
	else
		printf("%s%s\n", indent, endwords(e->what));
}

/* The line of a damaged file: where the fault is, what was wrong and, for
 * a fault in an image's data, how many of its pixels the data held. */
static void
damageline(const char *path, const Damage *d)
{
	msgpath(path);
	fputs("DAMAGED", stdout);
	if (d->image != 0)
		printf(" IMAGE %d", d->image);
	else if (!d->before)
		printf(" AFTER %d IMAGES", d->after);
	printf(": %s", d->words);
	if (d->pixels)
		printf(", %" PRId64 " OF %" PRId64 " PIXELS", d->got, d->want);
	putchar('\n');
}

/* A fact as the listing's lines. */
static void
text(const Fact *f)
{
	switch (f->said) {
	case SAID_FILE:
		fileline(f->path, f->hd);
		break;
	case SAID_BLOCK:
		if (!(flags & LONGFLAG))
			break;
		if (f->bl->id != nullptr)
			imageline(f->bl);
		else
			extline(f->bl);
		break;
	case SAID_END:
		endline(f->path, f->end);
		break;
	case SAID_CLOSE:
		if (f->dmg != nullptr)
			damageline(f->path, f->dmg);
		break;
	case SAID_MSG:
		msgline(f->path, f->words);
		break;
	case SAID_NOCURDIR:
		printf("ERROR READING CURRENT DIRECTORY\n");
		break;
	case SAID_BADTARGET:
		fputs("BAD TARGET ", stdout);
		putshown(f->path, stdout);
		putc('\n', stdout);
		break;
	case SAID_SEPARATOR:
		printf("%s----------\n", indent);
		break;
	}
}

/* The walk's end as the members that end the blocks of the record. */
static void
endrecord(const Ending *e)
{
	switch (e->how) {
	case END_TERM:
		jsonend(nullptr, 0);
		break;
	case END_TRAILING:
		jsonend(nullptr, e->trailing);
		break;
	case END_FAULT:
		jsonend(endwords(e->what), 0);
		break;
	case END_READ:
		jsonend("ERROR READING FILE", 0);
		break;
	case END_INTERNAL:
		jsonend("INTERNAL ERROR", 0);
		jsonanim(e->an);
		jsonclose();
		return;
	}
	jsonanim(e->an);
}

/* A fact as the records of -j. A message about a file whose record is
 * open (its read error) waits for the close. */
static void
record(const Fact *f)
{
	const Header *hd = f->hd;

	switch (f->said) {
	case SAID_FILE:
		jsonfile(f->path, hd->size, hd->kind == GIF_SDESC89, hd->sd,
		         (flags & (LONGFLAG | TESTFLAG)) != 0);
		break;
	case SAID_BLOCK:
		if (f->bl->id != nullptr)
			jsonimage(f->bl->index, f->bl->id, f->bl->bk,
			          f->bl->colors);
		else
			jsonext(f->bl->index, f->bl->bk, f->bl->ex,
			        f->bl->text);
		break;
	case SAID_END:
		endrecord(f->end);
		break;
	case SAID_CLOSE:
		if (flags & TESTFLAG)
			jsondamage(f->dmg);
		jsonclose();
		if (f->flag)
			jsonmsg("path", f->path, "ERROR READING FILE");
		break;
	case SAID_MSG:
		jsonmsg("path", f->path, f->words);
		break;
	case SAID_NOCURDIR:
		jsonmsg("target", ".", "ERROR READING CURRENT DIRECTORY");
		break;
	case SAID_BADTARGET:
		jsonbadtarget(f->path, f->flag);
		break;
	case SAID_SEPARATOR:
		break;
	}
}

void
tell(const Fact *f)
{
	switch (form()) {
	case FORM_TEXT:
		text(f);
		break;
	case FORM_JSON:
		record(f);
		break;
	}
}
