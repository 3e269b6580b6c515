// SPDX-License-Identifier: ISC
/* json.cpp: the writer of the -j records: strings escaped, names that are
 * not UTF-8 made readable and given in base64 too, and the members of each
 * record in a fixed order. */
#include "json.h"

#include "decimal.h"
#include "utf8.h"

#include <cstdio>
#include <cstring>

/* v in decimal. */
static void
putnum(int64_t v)
{
	char d[24];

	fwrite(d, 1, (size_t)(rjust(d, v, 0) - d), stdout);
}

/* The n bytes at p in base64, quoted. */
static void
putb64n(const unsigned char *p, size_t n)
{
	static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
	                          "abcdefghijklmnopqrstuvwxyz0123456789+/";
	size_t k;
	unsigned long v;

	putc('"', stdout);
	for (k = 0; k + 3 <= n; k += 3) {
		v = (unsigned long)p[k] << 16 | (unsigned long)p[k + 1] << 8 |
		    p[k + 2];
		putc(abc[v >> 18], stdout);
		putc(abc[v >> 12 & 63], stdout);
		putc(abc[v >> 6 & 63], stdout);
		putc(abc[v & 63], stdout);
	}
	if (n - k == 1) {
		v = (unsigned long)p[k] << 16;
		putc(abc[v >> 18], stdout);
		putc(abc[v >> 12 & 63], stdout);
		fputs("==", stdout);
	} else if (n - k == 2) {
		v = (unsigned long)p[k] << 16 | (unsigned long)p[k + 1] << 8;
		putc(abc[v >> 18], stdout);
		putc(abc[v >> 12 & 63], stdout);
		putc(abc[v >> 6 & 63], stdout);
		putc('=', stdout);
	}
	putc('"', stdout);
}

/* The n bytes at p as a JSON string under putstr's rule, a 0 byte
 * escaped like any control character. Whether they were valid UTF-8. */
static int
putstrn(const unsigned char *p, size_t n)
{
	static const char hex[] = "0123456789abcdef";
	const unsigned char *end = p + n;
	unsigned cp;
	int k, valid = 1;

	putc('"', stdout);
	while (p < end) {
		if (*p == '"' || *p == '\\') {
			putc('\\', stdout);
			putc(*p++, stdout);
		} else if (*p < 0x20 || *p == 0x7F) {
			fputs("\\u00", stdout);
			putc(hex[*p >> 4], stdout);
			putc(hex[*p & 15], stdout);
			p++;
		} else if ((k = utf8seq(p, end, &cp)) == 0) {
			fputs("\xEF\xBF\xBD", stdout);
			valid = 0;
			p++;
		} else {
			fwrite(p, 1, (size_t)k, stdout);
			p += k;
		}
	}
	putc('"', stdout);
	return valid;
}

/* s as a JSON string, quotes included: control characters, the quote and
 * the backslash escaped, each byte of no valid UTF-8 sequence U+FFFD.
 * Whether s was valid UTF-8. */
static int
putstr(const char *s)
{
	return putstrn((const unsigned char *)s, strlen(s));
}

/* The first n bytes of a text cut there, less the start of a UTF-8
 * sequence that the cut split, so that a text in UTF-8 stays UTF-8. */
static size_t
whole(const unsigned char *p, size_t n)
{
	size_t k;
	unsigned char c;

	for (k = 1; k <= 3 && k <= n; k++) {
		c = p[n - k];
		if ((c & 0xC0) == 0x80)
			continue;
		if ((c >= 0xF0 ? 4u : c >= 0xE0 ? 3u : c >= 0xC0 ? 2u : 1u) > k)
			return n - k;
		break;
	}
	return n;
}

/* "key":"..." for the n bytes at p as putstrn writes them, and
 * ,"key_b64":"..." behind it when they are not UTF-8. */
static void
putkeyed(const char *key, const unsigned char *p, size_t n)
{
	putc('"', stdout);
	fputs(key, stdout);
	fputs("\":", stdout);
	if (putstrn(p, n))
		return;
	fputs(",\"", stdout);
	fputs(key, stdout);
	fputs("_b64\":", stdout);
	putb64n(p, n);
}

/* The same behind a comma: a text member of a block. */
static void
puttext(const char *key, const unsigned char *p, size_t n)
{
	putc(',', stdout);
	putkeyed(key, p, n);
}

/* A name: the path or the target a record is of. */
static void
putname(const char *key, const char *name)
{
	putkeyed(key, (const unsigned char *)name, strlen(name));
}

/* ,"key":v */
static void
member(const char *key, int64_t v)
{
	fputs(",\"", stdout);
	fputs(key, stdout);
	fputs("\":", stdout);
	putnum(v);
}

/* ,"key":true or false */
static void
flag(const char *key, int v)
{
	fputs(",\"", stdout);
	fputs(key, stdout);
	fputs(v ? "\":true" : "\":false", stdout);
}

void
jsonmsg(const char *key, const char *name, const char *error)
{
	putc('{', stdout);
	putname(key, name);
	fputs(",\"error\":", stdout);
	putstr(error);
	fputs("}\n", stdout);
}

void
jsonbadtarget(const char *target, int unread)
{
	putc('{', stdout);
	putname("target", target);
	fputs(",\"error\":\"BAD TARGET\"", stdout);
	flag("read_error", unread);
	fputs("}\n", stdout);
}

void
jsonfile(const char *path, int64_t size, int v89, const GifSdesc *sd,
         int blocks)
{
	putc('{', stdout);
	putname("path", path);
	member("size", size);
	fputs(v89 ? ",\"version\":\"89a\"" : ",\"version\":\"87a\"", stdout);
	member("width", sd->width);
	member("height", sd->height);
	member("colors", 1 << sd->pixbits);
	flag("global_map", sd->gcmflag != 0);
	member("color_resolution", sd->colres);
	flag("sort", sd->sortflag != 0);
	member("background", sd->bgcolor);
	member("aspect", sd->aspect);
	if (blocks)
		fputs(",\"blocks\":[", stdout);
}

/* The comma between two blocks. */
static void
nextblock(long index)
{
	if (index != 0)
		putc(',', stdout);
}

void
jsonimage(long index, const GifIdesc *id, const GifBlock *bk, int16_t colors)
{
	nextblock(index);
	fputs("{\"type\":\"image\"", stdout);
	member("left", id->left);
	member("top", id->top);
	member("width", id->width);
	member("height", id->height);
	flag("local_map", id->lcmflag != 0);
	member("colors", colors);
	flag("interlaced", id->interlaced != 0);
	member("code_size", bk->code);
	member("bytes", bk->bytes);
	member("sub_blocks", bk->blocks);
	putc('}', stdout);
}

/* The record of an extension up to its facts, and the facts of a graphic
 * control block, at p, made by hand: in an animation these are half the
 * records. */
static char *
extmeasure(char *p, const GifBlock *bk, const GifExt *ex)
{
	p = rjust(putwords(p, "{\"type\":\"extension\",\"function\":"),
	          bk->code, 0);
	p = rjust(putwords(p, ",\"bytes\":"), bk->bytes, 0);
	p = rjust(putwords(p, ",\"sub_blocks\":"), bk->blocks, 0);
	if (ex->kind != GIFX_CONTROL)
		return p;
	p = rjust(putwords(p, ",\"disposal\":"), ex->disposal, 0);
	p = putwords(p, ex->userinput ? ",\"user_input\":true,\"delay_cs\":"
	                              : ",\"user_input\":false,\"delay_cs\":");
	p = rjust(p, ex->delay, 0);
	p = putwords(p, ",\"transparent\":");
	if (ex->transparent < 0)
		return putwords(p, "null");
	return rjust(p, ex->transparent, 0);
}

/* The facts of an application or a text block, behind its measure; of a
 * text, its first ex->have bytes at text. */
static void
extfacts(int16_t code, const GifExt *ex, const unsigned char *text)
{
	int cut;

	switch (ex->kind) {
	case GIFX_APP:
		puttext("application", ex->app, 11);
		if (ex->hasloop)
			member("loop_count", ex->loop);
		break;
	case GIFX_TEXT:
		cut = (uint64_t)ex->textlen > ex->have;
		puttext(code == 254 ? "comment" : "text", text,
		        cut ? whole(text, ex->have) : ex->have);
		if (cut)
			fputs(",\"cut\":true", stdout);
		break;
	default:
		break;
	}
}

void
jsonext(long index, const GifBlock *bk, const GifExt *ex,
        const unsigned char *text)
{
	char rec[256], *p;

	nextblock(index);
	p = extmeasure(rec, bk, ex);
	if (ex->kind == GIFX_CONTROL || ex->kind == GIFX_NONE) {
		*p++ = '}';
		fwrite(rec, 1, (size_t)(p - rec), stdout);
		return;
	}
	fwrite(rec, 1, (size_t)(p - rec), stdout);
	extfacts(bk->code, ex, text);
	putc('}', stdout);
}

void
jsonend(const char *error, int64_t trailing)
{
	putc(']', stdout);
	flag("terminator", error == nullptr);
	if (error == nullptr) {
		member("trailing", trailing);
		fputs(",\"walk_error\":null", stdout);
	} else {
		fputs(",\"trailing\":null,\"walk_error\":", stdout);
		putstr(error);
	}
}

void
jsonanim(const Anim *an)
{
	member("images", an->images);
	member("duration_cs", an->duration);
	if (an->hasloop)
		member("loop_count", an->loop);
}

void
jsondamage(const Damage *d)
{
	if (d == nullptr) {
		fputs(",\"damage\":null", stdout);
		return;
	}
	fputs(",\"damage\":{\"fault\":", stdout);
	putstr(d->fault);
	if (d->image != 0) {
		member("image", d->image);
	} else {
		fputs(",\"image\":null", stdout);
		member("after_images", d->after);
	}
	if (d->hascode)
		member("code", d->code);
	if (d->hasnext)
		member("next_code", d->next);
	if (d->hassize)
		member("code_size", d->size);
	if (d->pixels) {
		member("pixels", d->got);
		member("of_pixels", d->want);
	}
	putc('}', stdout);
}

void
jsonclose()
{
	fputs("}\n", stdout);
}
