// SPDX-License-Identifier: ISC
/* End-to-end tests of -j, JSON Lines: names as JSON strings, the screen
 * descriptor's fields, and every sample under every kind of run, each
 * record against the listing of the same run without -j. */
#include "e2e.h"

namespace
{

/* -j writes every name as a JSON string: escaped, and where it is not
 * valid UTF-8 with U+FFFD for each byte of no valid sequence, its exact
 * bytes beside it in base64. */
TEST_F(Tavro, JsonNames)
{
	SKIP_WRAPPED(
	    "names that are not UTF-8, which the Windows host cannot hold");
	const std::string tail =
	    "\"size\":13,\"version\":\"87a\",\"width\":8,\"height\":8,"
	    "\"colors\":2,\"global_map\":false,\"color_resolution\":1,"
	    "\"sort\":false,\"background\":0,\"aspect\":0}\n";
	const std::string fffd = "\xEF\xBF\xBD";
	const struct {
		const char *name;
		std::string path; /* the record's members of the name */
	} files[] = {
	    {"caf\xC3\xA9.GIF", "\"path\":\"caf\xC3\xA9.GIF\""},
	    {"\xF0\x9F\x98\x80.GIF", "\"path\":\"\xF0\x9F\x98\x80.GIF\""},
	    {"\"Q\".GIF", "\"path\":\"\\\"Q\\\".GIF\""},
	    {"\xFF.GIF",
	     "\"path\":\"" + fffd + ".GIF\",\"path_b64\":\"/y5HSUY=\""},
	    /* Overlong, a surrogate, cut short, beyond U+10FFFF. */
	    {"\xC0\xAF.GIF",
	     "\"path\":\"" + fffd + fffd + ".GIF\",\"path_b64\":\"wK8uR0lG\""},
	    {"\xED\xA0\x80.GIF", "\"path\":\"" + fffd + fffd + fffd +
	                             ".GIF\",\"path_b64\":\"7aCALkdJRg==\""},
	    {"\xE2\x82.GIF",
	     "\"path\":\"" + fffd + fffd + ".GIF\",\"path_b64\":\"4oIuR0lG\""},
	    /* Three-byte forms: overlong, and a bad continuation byte. */
	    {"\xE0\x80\x80.GIF", "\"path\":\"" + fffd + fffd + fffd +
	                             ".GIF\",\"path_b64\":\"4ICALkdJRg==\""},
	    {"\xE2\x82\xC0.GIF", "\"path\":\"" + fffd + fffd + fffd +
	                             ".GIF\",\"path_b64\":\"4oLALkdJRg==\""},
	    {"\xF0\x9F\x98.GIF", "\"path\":\"" + fffd + fffd + fffd +
	                             ".GIF\",\"path_b64\":\"8J+YLkdJRg==\""},
	    {"\xF4\x90\x80\x80.GIF",
	     "\"path\":\"" + fffd + fffd + fffd + fffd +
	         ".GIF\",\"path_b64\":\"9JCAgC5HSUY=\""},
	};
	Args names;
	std::string want;
	for (const auto &f : files) {
		put(f.name, header(8, 8, 0));
		names.push_back(f.name);
		want += "{" + f.path + "," + tail;
	}
	Args args = {"-j"};
	args.insert(args.end(), names.begin(), names.end());
	expect(args, want);
	for (const char *o : {"-l", "-t", "-s"}) {
		Args a = {o};
		a.insert(a.end(), names.begin(), names.end());
		expect_json(a);
	}
	/* Targets that name nothing hold what a name cannot: control
	 * characters, a line end; base64 of each length. */
	const struct {
		const char *target;
		const char *members;
	} bad[] = {
	    {"\x01\x1F\x7F\"\\/\n\xC3\xA9",
	     "\"target\":\"\\u0001\\u001f\\u007f\\\"\\\\/\\u000a\xC3\xA9\""},
	    {"\xFE", "\"target\":\"\xEF\xBF\xBD\",\"target_b64\":\"/g==\""},
	    {"\xFE\xFF", "\"target\":\"\xEF\xBF\xBD\xEF\xBF\xBD\","
	                 "\"target_b64\":\"/v8=\""},
	    {"a\xFE\xFF", "\"target\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\","
	                  "\"target_b64\":\"Yf7/\""},
	    {"ab\xFE\xFF", "\"target\":\"ab\xEF\xBF\xBD\xEF\xBF\xBD\","
	                   "\"target_b64\":\"YWL+/w==\""},
	};
	for (const auto &b : bad) {
		SCOPED_TRACE(b.target);
		expect({"-j", "-l", b.target},
		       std::string("{") + b.members +
		           ",\"error\":\"BAD TARGET\",\"read_error\":false}\n");
		expect_json({"-l", b.target});
	}
}

/* -j combines with every option but -f: with -f it is the usage screen,
 * shown when -j comes first, discarded behind -f as any bad option. */
TEST_F(Tavro, JsonWithFrontEndIsUsage)
{
	put("A.GIF", header(320, 200, 0xB3));
	expect_bad({"-j", "-f", "A.GIF"},
	           "tavro: -f: cannot be used with -j\n");
	expect_bad({"-J", "-9", "-F", "A.GIF"},
	           "tavro: -F: cannot be used with -j\n");
	expect_bad({"-f", "-j", "A.GIF"}, "tavro: -j: cannot be used with -f\n",
	           "", TO_PIPE);
	expect_bad({"-j", "-x", "A.GIF"}, "tavro: unknown option '-x'\n");
	expect({"-jx", "-s", "A.GIF"},
	       "{\"path\":\"A.GIF\",\"size\":13,\"version\":\"87a\","
	       "\"width\":320,\"height\":200,\"colors\":16,\"global_map\":true,"
	       "\"color_resolution\":4,\"sort\":false,\"background\":0,"
	       "\"aspect\":0}\n");
}

/* The rest of the screen descriptor under -j: the sort flag (GIF87a's
 * reserved bit) and the aspect ratio byte, with the fields of the
 * summary line. */
TEST_F(Tavro, JsonScreenDescriptor)
{
	put("S89.GIF", header(320, 200, 0x7B, 9, 49, "GIF89a"));
	put("RB.GIF", header(8, 8, 0x08 | 0x80 | 0x10, 3));
	put("PLAIN.GIF", header(65535, 1, 0xF0, 255));
	expect({"-j", "-9", "S89.GIF", "RB.GIF", "PLAIN.GIF"},
	       "{\"path\":\"S89.GIF\",\"size\":13,\"version\":\"89a\","
	       "\"width\":320,\"height\":200,\"colors\":16,"
	       "\"global_map\":false,\"color_resolution\":8,\"sort\":true,"
	       "\"background\":9,\"aspect\":49}\n"
	       "{\"path\":\"RB.GIF\",\"size\":13,\"version\":\"87a\","
	       "\"width\":8,\"height\":8,\"colors\":2,\"global_map\":true,"
	       "\"color_resolution\":2,\"sort\":true,\"background\":3,"
	       "\"aspect\":0}\n"
	       "{\"path\":\"PLAIN.GIF\",\"size\":13,\"version\":\"87a\","
	       "\"width\":65535,\"height\":1,\"colors\":2,"
	       "\"global_map\":true,\"color_resolution\":8,\"sort\":false,"
	       "\"background\":255,\"aspect\":0}\n");
}

/* The samples under each kind of run: the records of -j stand for the
 * listing, for every file, the text file and a bad target included. */
TEST(Json, EverySampleAndOption)
{
	TempDir t;
	ASSERT_EQ(run_in(t.path, MKSAMPLES_BIN, {t.path}).status, 0);
	const Args opts[] = {
	    {},           {"-l"},         {"-9"},
	    {"-9", "-l"}, {"-t"},         {"-t", "-l"},
	    {"-s"},       {"-c16", "-l"}, {"-9", "-wg64", "-s", "-l", "-t"},
	};
	for (const Args &o : opts)
		for (const Args &targets : {Args{"*", "NONE.GIF"}, Args{}}) {
			Args a = o;
			a.insert(a.end(), targets.begin(), targets.end());
			SCOPED_TRACE(testing::PrintToString(a));
			expect_json_in(t.path, a);
		}
}

} // namespace
