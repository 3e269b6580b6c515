// SPDX-License-Identifier: ISC
/* jsonlist.cpp: a strict JSON reader and the listing that -j records stand
 * for. */
#include "jsonlist.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Parses the program's JSON output into a tree and rebuilds the text listing from it, so that a
// run with -j can be held against the same run without it. Text goes through a recursive reader
// with one cursor, whose first failure is the one reported. The rebuilt listing then draws on the
// tree alone, checking member names, their order and the totals as it goes. These checks are
// non-fatal gtest expectations, so a wrong record is reported and the work goes on with what was
// read.
const Json &
Json::operator[](const std::string &key) const
{
	// Static because a reference to it is returned. An absent member thus reads as kind NUL, n 0
	// and an empty s, and callers may look up a member without asking has() first.
	static const Json none;

	// names and values run in parallel, so an index found in one is good for the other. The reader
	// keeps them the same length.
	for (size_t k = 0; k < names.size(); k++)
		if (names[k] == key)
			return values[k];
	return none;
}

bool
Json::has(const std::string &key) const
{
	for (const std::string &n : names)
		if (n == key)
			return true;
	return false;
}

std::vector<std::string>
Json::keys() const
{
	return names;
}

namespace
{

// A cursor i over text that it refers to and does not copy, so the text must outlive it. A method
// that succeeds leaves i just behind what it read; one that fails returns false and the parse is
// given up.
struct Reader {
	const std::string &t;
	size_t i;
	std::string why;

	bool fail(const std::string &w)
	{
		// The first reason stands, as the innermost call knows the fault best: after hex4() has
		// failed within a surrogate pair, the "lone surrogate" its caller reports is dropped.
		if (why.empty())
			why = w + " at byte " + std::to_string(i);
		return false;
	}
	void space()
	{
		while (i < t.size() && (t[i] == ' ' || t[i] == '\t' ||
		                        t[i] == '\n' || t[i] == '\r'))
			i++;
	}
	bool word(const char *w)
	{
		size_t n = strlen(w);
		// compare() clamps n to what is left of the text, so a word cut off by the end is unequal,
		// not an overrun. It needs i no greater than t.size(). What follows the word is left to
		// the caller: "truex" fails there at the x.
		if (t.compare(i, n, w) != 0)
			return fail("bad word");
		i += n;
		return true;
	}
	static void put_utf8(std::string *s, uint32_t c)
	{
		// Shifts bind tighter than | and &, so the lead byte takes the top bits. U+20AC takes the
		// third branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, which is E2 82 AC. Surrogates must be
		// sorted out before the call.
		if (c < 0x80) {
			*s += (char)c;
		} else if (c < 0x800) {
			*s += (char)(0xC0 | c >> 6);
			*s += (char)(0x80 | (c & 63));
		} else if (c < 0x10000) {
			*s += (char)(0xE0 | c >> 12);
			*s += (char)(0x80 | (c >> 6 & 63));
			*s += (char)(0x80 | (c & 63));
		} else {
			*s += (char)(0xF0 | c >> 18);
			*s += (char)(0x80 | (c >> 12 & 63));
			*s += (char)(0x80 | (c >> 6 & 63));
			*s += (char)(0x80 | (c & 63));
		}
	}
	bool hex4(uint32_t *v)
	{
		*v = 0;
		// i moves along with k, so on failure it stands at the offending character and the message
		// gives that position.
		for (int k = 0; k < 4; k++, i++) {
			if (i >= t.size() || !isxdigit((unsigned char)t[i]))
				return fail("bad \\u escape");
			char c = (char)tolower((unsigned char)t[i]);
			*v = *v * 16 +
			     (uint32_t)(c <= '9' ? c - '0' : c - 'a' + 10);
		}
		return true;
	}
	/* A raw UTF-8 sequence, whole and shortest, at i. */
	bool utf8(std::string *s)
	{
		// Needs i inside the text, since p[0] is read before the length is checked. The bytes
		// behind it are read after left has been compared with n.
		const unsigned char *p = (const unsigned char *)t.data() + i;
		size_t left = t.size() - i;
		unsigned char c = p[0], lo = 0x80, hi = 0xBF;
		size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;

		// Below 0xC2 lie the continuation bytes and the two leads, C0 and C1, that could only
		// begin an overlong form; above 0xF4 every sequence would pass U+10FFFF.
		if (c < 0xC2 || c > 0xF4 || left < n)
			return fail("invalid UTF-8");
		// Four leads narrow the range of the second byte. After E0 and F0 a lower one would be an
		// overlong form, after ED a higher one would be a surrogate, and after F4 a higher one
		// would pass U+10FFFF.
		if (c == 0xE0)
			lo = 0xA0;
		if (c == 0xED)
			hi = 0x9F;
		if (c == 0xF0)
			lo = 0x90;
		if (c == 0xF4)
			hi = 0x8F;
		if (p[1] < lo || p[1] > hi)
			return fail("invalid UTF-8");
		for (size_t k = 2; k < n; k++)
			if (p[k] < 0x80 || p[k] > 0xBF)
				return fail("invalid UTF-8");
		s->append(t, i, n);
		i += n;
		return true;
	}
	// Appends the decoded text to *s, which callers hand over empty. Plain ASCII is copied, raw
	// UTF-8 is checked by utf8(), and escapes are turned into the bytes they stand for.
	bool string(std::string *s)
	{
		if (i >= t.size() || t[i] != '"')
			return fail("no string");
		for (i++;;) {
			if (i >= t.size())
				return fail("string without its end");
			unsigned char c = (unsigned char)t[i];
			if (c == '"') {
				i++;
				return true;
			}
			if (c < 0x20)
				return fail("raw control character");
			if (c >= 0x80) {
				if (!utf8(s))
					return false;
				continue;
			}
			if (c != '\\') {
				*s += (char)c;
				i++;
				continue;
			}
			if (++i >= t.size())
				return fail("escape at the end");
			c = (unsigned char)t[i++];
			const char *from = "\"\\/bfnrt",
			           *to = "\"\\/\b\f\n\r\t";
			// from and to match by index: 'n' is at 5 in from, and to[5] is the line feed.
			// strchr() also finds the terminating zero, so a zero byte behind the backslash needs
			// the test below to end up as a bad escape.
			const char *at = c != 'u' ? strchr(from, c) : nullptr;
			if (at != nullptr && c != '\0') {
				*s += to[at - from];
				continue;
			}
			if (c != 'u')
				return fail("bad escape");
			uint32_t v, w;
			if (!hex4(&v))
				return false;
			if (v >= 0xD800 && v < 0xDC00) {
				// The order matters: w has a value only once hex4() has succeeded, and || stops
				// before reading it otherwise.
				if (!word("\\u") || !hex4(&w) || w < 0xDC00 ||
				    w > 0xDFFF)
					return fail("lone surrogate");
				v = 0x10000 + ((v - 0xD800) << 10) +
				    (w - 0xDC00);
			} else if (v >= 0xDC00 && v < 0xE000) {
				return fail("lone surrogate");
			}
			put_utf8(s, v);
		}
	}
	// Reads one value at i into *v, which must be fresh, and calls itself for members and
	// elements. Blanks before the value are skipped here, those behind it by the caller.
	bool value(Json *v, int depth)
	{
		// Bounds the recursion. The outermost value has depth 0, so 65 nested arrays are accepted
		// and one more is refused.
		if (depth > 64)
			return fail("too deep");
		space();
		if (i >= t.size())
			return fail("no value");
		char c = t[i];
		if (c == '{') {
			v->kind = Json::OBJ;
			i++;
			space();
			if (i < t.size() && t[i] == '}') {
				i++;
				return true;
			}
			for (;;) {
				std::string k;
				Json m;
				space();
				if (!string(&k))
					return false;
				if (v->has(k))
					return fail("member twice: " + k);
				space();
				if (i >= t.size() || t[i++] != ':')
					return fail("no colon");
				if (!value(&m, depth + 1))
					return false;
				v->names.push_back(k);
				v->values.push_back(m);
				space();
				// A comma leads back to string(), which demands another member, so {"a":1,} fails
				// with "no string".
				if (i < t.size() && t[i] == ',') {
					i++;
					continue;
				}
				if (i < t.size() && t[i] == '}') {
					i++;
					return true;
				}
				return fail("object without its end");
			}
		}
		if (c == '[') {
			v->kind = Json::ARR;
			i++;
			space();
			if (i < t.size() && t[i] == ']') {
				i++;
				return true;
			}
			for (;;) {
				Json e;
				if (!value(&e, depth + 1))
					return false;
				v->a.push_back(e);
				space();
				// As with objects, a comma must be followed by an element: in [1,] value() meets
				// the bracket and reports "not an integer".
				if (i < t.size() && t[i] == ',') {
					i++;
					continue;
				}
				if (i < t.size() && t[i] == ']') {
					i++;
					return true;
				}
				return fail("array without its end");
			}
		}
		if (c == '"') {
			v->kind = Json::STR;
			return string(&v->s);
		}
		if (c == 't' || c == 'f') {
			v->kind = Json::BOOL;
			v->b = c == 't';
			return word(v->b ? "true" : "false");
		}
		if (c == 'n') {
			v->kind = Json::NUL;
			return word("null");
		}
		// Whatever has matched no case above is taken for a number, so a stray character is also
		// reported as "not an integer".
		bool neg = c == '-';
		size_t start = i + neg;
		size_t k = start;
		while (k < t.size() && isdigit((unsigned char)t[k]))
			k++;
		// Refuses a missing digit ("-"), a leading zero ("007") and a fraction or exponent ("1.5",
		// "1e3"). A lone "0" passes, as k is then start + 1.
		if (k == start || (t[start] == '0' && k > start + 1) ||
		    (k < t.size() && strchr(".eE", t[k]) != nullptr))
			return fail("not an integer");
		v->kind = Json::NUM;
		v->n = std::stoll(t.substr(i, k - i));
		i = k;
		return true;
	}
};

// printf into a string. vsnprintf() cuts the result at 511 bytes, so this is for short pieces,
// with long text appended by the caller.
std::string
fmt(const char *f, ...)
{
	char buf[512];
	va_list ap;

	va_start(ap, f);
	vsnprintf(buf, sizeof buf, f, ap);
	va_end(ap);
	return buf;
}

/* The path of a record: its bytes from the base64 member when the string
 * had to stand in for them. */
std::string
name_of(const Json &r, const std::string &key)
{
	std::string s = r[key].s;
	if (r.has(key + "_b64")) {
		std::string raw;
		EXPECT_TRUE(unbase64(r[key + "_b64"].s, &raw))
		    << r[key + "_b64"].s;
		/* Its readable form has U+FFFD where the bytes are not
		 * UTF-8. */
		EXPECT_NE(s.find("\xEF\xBF\xBD"), std::string::npos) << s;
		s = raw;
	}
	return s;
}

/* A name as the text listing shows it: each control character '?'. */
std::string
shown(std::string s)
{
	// Works with char signed or unsigned: a byte from 0x80 up is either negative or above 0x7F,
	// fails both tests and stays, so UTF-8 passes through.
	for (char &c : s)
		if ((c >= 0x01 && c <= 0x1F) || c == 0x7F)
			c = '?';
	return s;
}

// Compares names and order together. The optional base64 member is put in at index at: with 1,
// {"path", "error"} becomes {"path", "path_b64", "error"}.
void
expect_keys(const Json &r, std::vector<std::string> want, size_t at,
            const std::string &b64key)
{
	if (r.has(b64key))
		want.insert(want.begin() + (long)at, b64key);
	EXPECT_EQ(r.keys(), want);
}

// Rebuilds what follows "DAMAGED" from the damage object. A null image means that the fault is
// tied to no image, and the count of images before it is told instead.
std::string
damage_text(const Json &d)
{
	std::string s;
	const std::string f = d["fault"].s;

	if (d["image"].kind == Json::NUL) {
		EXPECT_EQ(d["after_images"].kind, Json::NUM);
		if (f == "ERROR READING GLOBAL COLOR MAP")
			s = ": " + f;
		else
			s = fmt(" AFTER %d IMAGES: ",
			        (int)d["after_images"].n) +
			    f;
	} else {
		s = fmt(" IMAGE %d: ", (int)d["image"].n);
		// next_code must be tested before code, because a record with next_code has its code
		// printed as well. Code 300 with next code 290 in image 3 gives " IMAGE 3: CODE 300 ABOVE
		// NEXT CODE 290".
		if (d.has("code_size"))
			s += fmt("CODE SIZE %d OUTSIDE 2 TO 11",
			         (int)d["code_size"].n);
		else if (d.has("next_code"))
			s += fmt("CODE %d ABOVE NEXT CODE %d", (int)d["code"].n,
			         (int)d["next_code"].n);
		else if (d.has("code"))
			s += fmt("CODE %d AFTER CLEAR NOT A ROOT",
			         (int)d["code"].n);
		else
			s += f;
	}
	if (d.has("pixels"))
		s += fmt(", %" PRId64 " OF %" PRId64 " PIXELS", d["pixels"].n,
		         d["of_pixels"].n);
	return s;
}

/* A text on an extension line: in quotes, bytes outside printable ASCII
 * as \xhh, the quote and the backslash escaped. */
std::string
quoted(const std::string &raw)
{
	std::string s = "\"";
	// unsigned char keeps a high byte from being sign-extended: 0xFF must come out as \xff, not as
	// \xffffffff.
	for (unsigned char c : raw) {
		if (c == '"' || c == '\\')
			s += std::string("\\") + (char)c;
		else if (c >= 0x20 && c < 0x7F)
			s += (char)c;
		else
			s += fmt("\\x%02x", c);
	}
	return s + "\"";
}

// Takes hundredths of a second, not negative: 105 gives "1.05 s", the %02d keeping the zero.
std::string
seconds(int64_t cs)
{
	return fmt("%" PRId64 ".%02d s", cs / 100, (int)(cs % 100));
}

std::string
loop_words(int64_t n)
{
	return n == 0 ? "loop for ever" : fmt("loop count %d", (int)n);
}

/* What the walk tallies of a file from its block records. */
struct Tally {
	// delay waits here from a control extension until the next image, which adds it to duration
	// and clears it.
	int64_t images = 0, duration = 0, delay = 0;
	bool hasloop = false;
	int64_t loop = 0;
};

/* The members of an extension record that its function's facts add, and
 * what they mean behind its line in a GIF89a file; each fact checked
 * against the block's shape and added to the tally. */
std::string
ext_facts(const Json &b, std::vector<std::string> *keys, Tally *t)
{
	const int64_t f = b["function"].n, bytes = b["bytes"].n;
	std::string m;

	if (f == 249) {
		// Checked both ways: the facts must be there when the block is one sub-block of 4 bytes,
		// and must be absent for another shape.
		EXPECT_EQ(b.has("disposal"),
		          bytes == 4 && b["sub_blocks"].n == 1);
		if (!b.has("disposal"))
			return "";
		// Added in the order in which the record must hold them, since the caller compares the
		// whole list.
		keys->insert(keys->end(), {"disposal", "user_input", "delay_cs",
		                           "transparent"});
		static const char *const words[] = {"none", "keep",
		                                    "background", "previous"};
		const int64_t d = b["disposal"].n, delay = b["delay_cs"].n;
		EXPECT_TRUE(d >= 0 && d <= 7);
		EXPECT_TRUE(delay >= 0 && delay <= 65535);
		// Disposals 0 to 3 have words, 4 to 7 are shown as numbers. Delay 10 with disposal 2 gives
		// "  delay 0.10 s, disposal background".
		m = "  delay " + seconds(delay) + ", disposal " +
		    (d < 4 ? std::string(words[d]) : fmt("%d", (int)d));
		if (b["transparent"].kind == Json::NUM)
			m += fmt(", transparent %d", (int)b["transparent"].n);
		else
			EXPECT_EQ(b["transparent"].kind, Json::NUL);
		EXPECT_EQ(b["user_input"].kind, Json::BOOL);
		if (b["user_input"].b)
			m += ", user input";
		// Replaces rather than adds: of two such blocks before one image, the later one's delay
		// counts.
		t->delay = delay;
	} else if (f == 255) {
		if (!b.has("application"))
			return "";
		keys->push_back("application");
		if (b.has("application_b64"))
			keys->push_back("application_b64");
		const std::string id = name_of(b, "application");
		EXPECT_EQ(id.size(), 11u);
		m = "  application " + quoted(id);
		if (b.has("loop_count")) {
			keys->push_back("loop_count");
			EXPECT_TRUE(id == "NETSCAPE2.0" || id == "ANIMEXTS1.0");
			m += ", " + loop_words(b["loop_count"].n);
			// The first loop count of the file is the one tallied; a later one still shows on its
			// own line.
			if (!t->hasloop)
				t->loop = b["loop_count"].n;
			t->hasloop = true;
		}
	} else if (f == 254 || f == 1) {
		const std::string key = f == 254 ? "comment" : "text";
		// A comment must carry its member, even when empty; a text block may lack it and then adds
		// nothing.
		EXPECT_TRUE(f == 1 || b.has(key));
		if (!b.has(key))
			return "";
		keys->push_back(key);
		if (b.has(key + "_b64"))
			keys->push_back(key + "_b64");
		const std::string raw = name_of(b, key);
		// For function 1 the block's byte count includes 12 bytes that are not text, so a block of
		// 50 bytes holds 38 of text.
		const int64_t len = f == 254 ? bytes : bytes - 12;
		const bool cut = len > 65536;
		if (cut) {
			keys->push_back("cut");
			EXPECT_TRUE(b["cut"].b);
			/* Up to a whole character, at most 3 bytes short. */
			EXPECT_LE(raw.size(), 65536u);
			EXPECT_GE(raw.size(), 65533u);
		} else {
			EXPECT_EQ((int64_t)raw.size(), len);
		}
		// Shows the first 32 bytes. The dots depend on the block's own length, not on that of the
		// possibly cut member.
		m = (f == 254 ? "  comment " : "  text ") +
		    quoted(raw.substr(0, 32)) + (len > 32 ? "..." : "");
	}
	return m;
}

} // namespace

// *out is cleared first and may hold a partly read value after a failure; *why is written on
// failure alone.
bool
parse_json(const std::string &text, Json *out, std::string *why)
{
	Reader r{text, 0, ""};

	*out = Json();
	if (!r.value(out, 0)) {
		*why = r.why;
		return false;
	}
	r.space();
	// One value must take up the whole text: {} followed by a second {} is refused here.
	if (r.i != text.size()) {
		*why = "bytes behind the value at " + std::to_string(r.i);
		return false;
	}
	return true;
}

std::vector<Json>
records_of(const std::string &out)
{
	std::vector<Json> v;
	size_t at = 0, end;

	EXPECT_TRUE(out.empty() || out.back() == '\n') << out;
	while ((end = out.find('\n', at)) != std::string::npos) {
		std::string line = out.substr(at, end - at), why;
		Json j;
		at = end + 1;
		// A line that does not parse is reported and still pushed, so the later records keep their
		// places.
		EXPECT_TRUE(parse_json(line, &j, &why)) << why << ": " << line;
		EXPECT_EQ(j.kind, Json::OBJ) << line;
		v.push_back(j);
	}
	return v;
}

bool
unbase64(const std::string &s, std::string *out)
{
	static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
	                               "abcdefghijklmnopqrstuvwxyz0123456789+/";
	out->clear();
	if (s.size() % 4 != 0)
		return false;
	for (size_t k = 0; k < s.size(); k += 4) {
		uint32_t v = 0;
		int pad = 0;
		for (size_t j = 0; j < 4; j++) {
			size_t d = abc.find(s[k + j]);
			// Padding may stand in the last two places of the last group. Once one '=' is seen,
			// pad makes another character in that group a failure, as in "TQ=A".
			if (s[k + j] == '=' && k + 4 == s.size() && j >= 2) {
				pad++;
				d = 0;
			} else if (d == std::string::npos || pad != 0) {
				return false;
			}
			v = v << 6 | (uint32_t)d;
		}
		*out += (char)(v >> 16);
		// A group gives three bytes less its padding: "TQ==" gives "M", and "TWE=" gives "Ma".
		if (pad < 2)
			*out += (char)(v >> 8 & 255);
		if (pad < 1)
			*out += (char)(v & 255);
	}
	return true;
}

// Walks the records in order and writes the lines that each stands for. A record with an error
// gives one message line; a file's record gives its summary line, then the walk's lines, then its
// damage line. lng and test must match the options of the run, since they decide which members are
// expected.
std::string
listing_of(const std::vector<Json> &recs, bool lng, bool test)
{
	static const std::string indent = "        ";
	std::string s;

	for (size_t k = 0; k < recs.size(); k++) {
		const Json &r = recs[k];
		if (r.has("error")) {
			const std::string e = r["error"].s;
			if (r.has("target")) {
				expect_keys(
				    r,
				    e == "BAD TARGET"
				        ? std::vector<std::string>{"target",
				                                   "error",
				                                   "read_error"}
				        : std::vector<std::string>{"target",
				                                   "error"},
				    1, "target_b64");
				const std::string tg =
				    shown(name_of(r, "target"));
				s += e == "BAD TARGET"
				         ? "BAD TARGET " + tg + "\n"
				         : e + "\n";
				continue;
			}
			expect_keys(r, {"path", "error"}, 1, "path_b64");
			s += fmt("   %-20s : ",
			         shown(name_of(r, "path")).c_str()) +
			     e + "\n";
			continue;
		}
		const std::string path = shown(name_of(r, "path"));
		const bool walked = lng || test;
		std::vector<std::string> keys = {
		    "path",   "size",       "version",    "width",
		    "height", "colors",     "global_map", "color_resolution",
		    "sort",   "background", "aspect"};
		// The walk's members are expected under -t as well, although its block lines are written
		// under -l alone.
		if (walked)
			keys.insert(keys.end(),
			            {"blocks", "terminator", "trailing",
			             "walk_error", "images", "duration_cs"});
		if (walked && r.has("loop_count"))
			keys.push_back("loop_count");
		if (test)
			keys.push_back("damage");
		expect_keys(r, keys, 1, "path_b64");
		const bool v89 = r["version"].s == "89a";
		EXPECT_TRUE(v89 || r["version"].s == "87a");
		// Holds for powers of two alone: 16 gives 1 << 4 = 16, but 10 would give 1 << 3 = 8.
		EXPECT_EQ(r["colors"].n,
		          1 << (int)std::log2((double)r["colors"].n));
		char mark = ' ';
		// The column stays blank without -l. With it, 89a takes precedence, and the sort flag
		// shows as B in 87a files.
		if (lng)
			mark = v89 ? '9' : r["sort"].b ? 'B' : '-';
		s += fmt(" %c%c%8" PRId64 " %4d x %4d @ %3d ",
		         r["global_map"].b ? 'G' : ' ', mark, r["size"].n,
		         (int)r["width"].n, (int)r["height"].n,
		         (int)r["colors"].n);
		if (lng)
			s += fmt("C%d P%d B%-3d ", (int)r["color_resolution"].n,
			         (int)std::log2((double)r["colors"].n),
			         (int)r["background"].n);
		s += path + "\n";
		if (!v89) {
			EXPECT_EQ(r["aspect"].n, 0) << path;
		}
		if (walked) {
			Tally t;
			for (const Json &b : r["blocks"].a) {
				if (b["type"].s == "image") {
					t.images++;
					t.duration += t.delay;
					t.delay = 0;
					EXPECT_EQ(
					    b.keys(),
					    (std::vector<std::string>{
					        "type", "left", "top", "width",
					        "height", "local_map", "colors",
					        "interlaced", "code_size",
					        "bytes", "sub_blocks"}));
					// Skips the line after the tally and the key check, so that both are done
					// under -t alone too.
					if (!lng)
						continue;
					s += indent;
					s += b["local_map"].b ? 'L' : 'G';
					s += b["interlaced"].b ? 'I' : 'S';
					s += fmt(
					    " %8" PRId64 "BY %5" PRId64
					    "BL C%d %4d x %4d @ %3d %4dL "
					    "%4dT\n",
					    b["bytes"].n, b["sub_blocks"].n,
					    (int)b["code_size"].n,
					    (int)b["width"].n,
					    (int)b["height"].n,
					    (int)b["colors"].n,
					    (int)b["left"].n, (int)b["top"].n);
				} else {
					std::vector<std::string> bk = {
					    "type", "function", "bytes",
					    "sub_blocks"};
					// Must run before the comparison below, as it adds the names of the block's
					// facts to bk. It runs for 87a files too, where its text is left off the line
					// but its checks and tally count.
					const std::string m =
					    ext_facts(b, &bk, &t);
					EXPECT_EQ(b.keys(), bk);
					EXPECT_EQ(b["type"].s, "extension");
					if (lng)
						s += fmt("%sExtension: func "
						         "%3d  "
						         "%8" PRId64
						         "BY %5" PRId64 "BL",
						         indent.c_str(),
						         (int)b["function"].n,
						         b["bytes"].n,
						         b["sub_blocks"].n) +
						     (v89 ? m : "") + "\n";
				}
			}
			EXPECT_EQ(r["images"].n, t.images) << path;
			EXPECT_EQ(r["duration_cs"].n, t.duration) << path;
			EXPECT_EQ(r.has("loop_count"), t.hasloop) << path;
			// Without a loop_count member both sides are 0, so the comparison needs no condition.
			EXPECT_EQ(r["loop_count"].n, t.loop) << path;
			if (lng && v89 && t.images > 1 &&
			    r["walk_error"].s != "ERROR READING FILE")
				s += indent +
				     fmt("Animation: %" PRId64 " images, ",
				         t.images) +
				     seconds(t.duration) + ", " +
				     (t.hasloop ? loop_words(t.loop)
				                : std::string("no loop")) +
				     "\n";
			// A null walk_error means that the walk reached the terminator; only then is there a
			// number of trailing bytes.
			const Json &we = r["walk_error"];
			EXPECT_EQ(r["terminator"].b, we.kind == Json::NUL);
			EXPECT_EQ(r["trailing"].kind,
			          we.kind == Json::NUL ? Json::NUM : Json::NUL);
			if (we.s == "ERROR READING FILE") {
				/* Its message record follows, and the line
				 * stands in place of the closing line. */
				EXPECT_LT(k + 1, recs.size());
				if (k + 1 < recs.size()) {
					EXPECT_EQ(recs[k + 1]["error"].s, we.s);
					EXPECT_EQ(
					    shown(name_of(recs[k + 1], "path")),
					    path);
				}
				// Steps over the message record, whose line is written here; without this the next
				// turn would write it again. This case comes before the test of lng because the
				// message also appears under -t alone.
				k++;
				s += fmt("   %-20s : ", path.c_str()) + we.s +
				     "\n";
			} else if (!lng) {
			} else if (we.kind != Json::NUL) {
				s += indent + we.s + "\n";
			} else if (r["trailing"].n == 0) {
				s += indent + "GIF terminator\n";
			} else {
				s += fmt("%sGIF terminator and %" PRId64
				         " extra characters\n",
				         indent.c_str(), r["trailing"].n);
			}
		}
		if (test && r["damage"].kind != Json::NUL)
			s += fmt("   %-20s : DAMAGED", path.c_str()) +
			     damage_text(r["damage"]) + "\n";
	}
	return s;
}

/* Whether an option of the letter stands before any "--". */
bool
has_option(const std::vector<std::string> &args, char letter)
{
	for (const std::string &a : args) {
		if (a == "--")
			break;
		// The first letter decides, so "-ls" is l and not s. letter must be in lower case, as just
		// the argument's side is folded.
		if (a.size() >= 2 && a[0] == '-' && tolower(a[1]) == letter)
			return true;
	}
	return false;
}

/* The run of args in dir and the same run with -j in front: the same
 * standard error and status, and records that stand for the listing, its
 * separator lines left out. */
void
expect_json_in(const std::string &dir, const std::vector<std::string> &args)
{
	const std::string prog = program(TAVRO_BIN),
	                  sep = "        ----------\n";
	Outcome plain = run_in(dir, prog, args);
	// In front, so that a "--" among args cannot turn -j into a target.
	std::vector<std::string> j = {"-j"};
	j.insert(j.end(), args.begin(), args.end());
	Outcome o = run_in(dir, prog, j);
	EXPECT_EQ(o.err, plain.err);
	EXPECT_EQ(o.status, plain.status);
	std::string want = plain.out;
	// The rebuilt listing has no separator lines, so they are taken out of the plain output before
	// the two are compared.
	for (size_t at; (at = want.find(sep)) != std::string::npos;)
		want.erase(at, sep.size());
	EXPECT_EQ(listing_of(records_of(o.out), has_option(args, 'l'),
	                     has_option(args, 't')),
	          want);
}
