// SPDX-License-Identifier: ISC
/* jsonlist.h: the tests' own reader of JSON, strict, and the listing that
 * the records of -j stand for, made from them alone: run with the same
 * options, the program must print that listing. */
#ifndef JSONLIST_H
#define JSONLIST_H

#include <cstdint>
#include <string>
#include <vector>

struct Json {
	enum Kind { NUL, BOOL, NUM, STR, ARR, OBJ } kind = NUL;
	bool b = false;
	int64_t n = 0;                  /* integers only */
	std::string s;                  /* UTF-8 */
	std::vector<Json> a;            /* ARR */
	std::vector<std::string> names; /* OBJ: its members' names, in order */
	std::vector<Json> values;       /* OBJ: their values */

	/* The member, or a null value when there is none. */
	const Json &operator[](const std::string &key) const;
	bool has(const std::string &key) const;
	/* The members' names in order. */
	std::vector<std::string> keys() const;
};

/* Parses one JSON text (RFC 8259; numbers must be integers), whitespace
 * around it allowed; the raw bytes of its strings must be valid UTF-8.
 * False, with the reason in *why, on any fault. */
bool parse_json(const std::string &text, Json *out, std::string *why);

/* The records of a -j run, one a line: every line must parse as an object
 * and end with a line end; a fault is a test failure. */
std::vector<Json> records_of(const std::string &out);

/* The bytes of a base64 text (RFC 4648, padded); false when it is not
 * one. */
bool unbase64(const std::string &s, std::string *out);

/* The listing that the records stand for, under -l (lng) and -t (test):
 * summary lines, the walk's lines, damage lines and message lines, but
 * no separator lines, which -l prints after every file, listed or not.
 * The members of each record are checked against their documented names
 * and order; a fault is a test failure. */
std::string listing_of(const std::vector<Json> &recs, bool lng, bool test);

/* Whether args hold the option of letter, in either case, before any
 * "--". */
bool has_option(const std::vector<std::string> &args, char letter);

/* The run of args in dir and the same run with -j in front: the same
 * standard error and status, and records that stand for the listing, its
 * separator lines left out. */
void expect_json_in(const std::string &dir,
                    const std::vector<std::string> &args);

#endif
