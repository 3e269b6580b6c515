// SPDX-License-Identifier: ISC
/* End-to-end tests of -j, JSON Lines: names as JSON strings, the screen
 * descriptor's fields, and every sample under every kind of run, each
 * record against the listing of the same run without -j. */
#include "e2e.h"
#include "jsonlist.h"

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

/* '!', the function code and the data in sub-blocks of at most 255
 * bytes, then the closing count. */
Bytes
extwith(unsigned func, const std::string &data)
{
	Bytes b = {'!', (unsigned char)func};
	for (size_t i = 0; i < data.size(); i += 255) {
		std::string d = data.substr(i, 255);
		b.push_back((unsigned char)d.size());
		b.insert(b.end(), d.begin(), d.end());
	}
	b.push_back(0);
	return b;
}

/* The facts of each extension under -j, exactly: graphic control, the
 * application and its loop, comments and plain text as JSON strings
 * under the rule of the paths, and the file's tally behind the walk. */
TEST_F(Tavro, JsonExtensionFacts)
{
	Bytes b = header(2, 2, 0x80, 0, 0, "GIF89a");
	gifgen::colmap(b, 2);
	gifgen::loop(b, 5);
	gifgen::gce(b, 3, 250, true, 1);
	b = gifgen::cat({b, extwith(254, std::string("a\0\"\\\n\xC3\xA9", 7)),
	                 extwith(254, "\xFF\xC3"),
	                 extwith(249, std::string("\x02\x07\x00\x00", 4))});
	gifgen::image(b, 0, 0, 2, 2, 1, false, false);
	gifgen::plaintext(b, 0, 0, 2, 1, 1, 0, "hi");
	b = gifgen::cat({b, extwith(255, "XMP DataXMP"), extwith(249, "bad")});
	gifgen::term(b);
	put("F.GIF", b);
	const std::string e = "{\"type\":\"extension\",\"function\":";
	char head[256];
	snprintf(head, sizeof head,
	         "{\"path\":\"F.GIF\",\"size\":%zu,\"version\":\"89a\","
	         "\"width\":2,\"height\":2,\"colors\":2,\"global_map\":true,"
	         "\"color_resolution\":1,\"sort\":false,\"background\":0,"
	         "\"aspect\":0,\"blocks\":[",
	         b.size());
	expect({"-j", "-9", "-l", "F.GIF"},
	       head + e +
	           "255,\"bytes\":14,\"sub_blocks\":2,"
	           "\"application\":\"NETSCAPE2.0\",\"loop_count\":5}," +
	           e +
	           "249,\"bytes\":4,\"sub_blocks\":1,\"disposal\":3,"
	           "\"user_input\":false,\"delay_cs\":250,\"transparent\":1}," +
	           e +
	           "254,\"bytes\":7,\"sub_blocks\":1,"
	           "\"comment\":\"a\\u0000\\\"\\\\\\u000a\xC3\xA9\"}," +
	           e +
	           "254,\"bytes\":2,\"sub_blocks\":1,"
	           "\"comment\":\"\xEF\xBF\xBD\xEF\xBF\xBD\",\"comment_b64\":"
	           "\"/8M=\"}," +
	           e +
	           "249,\"bytes\":4,\"sub_blocks\":1,\"disposal\":0,"
	           "\"user_input\":true,\"delay_cs\":7,\"transparent\":null}," +
	           "{\"type\":\"image\",\"left\":0,\"top\":0,\"width\":2,"
	           "\"height\":2,\"local_map\":false,\"colors\":2,"
	           "\"interlaced\":false,\"code_size\":2,\"bytes\":3,"
	           "\"sub_blocks\":1}," +
	           e + "1,\"bytes\":14,\"sub_blocks\":2,\"text\":\"hi\"}," + e +
	           "255,\"bytes\":11,\"sub_blocks\":1,"
	           "\"application\":\"XMP DataXMP\"}," +
	           e +
	           "249,\"bytes\":3,\"sub_blocks\":1}],\"terminator\":true,"
	           "\"trailing\":0,\"walk_error\":null,\"images\":1,"
	           "\"duration_cs\":7,\"loop_count\":5}\n");
	expect_json({"-9", "-l", "-t", "F.GIF"});
}

/* A comment longer than 64 KiB: its first 64 KiB, up to its last whole
 * character there, and "cut"; one of 64 KiB whole. Memory stays that of
 * a short file's however long the comment. */
TEST_F(Tavro, JsonCommentCut)
{
	const std::string k64(65536, 'x');
	/* A character of two bytes across the cut, and one of four whose
	 * end is the cut. */
	const struct {
		std::string text;
		std::string want; /* the string's bytes */
		bool cut;
	} cases[] = {
	    {k64, k64, false},
	    {k64 + "y", k64, true},
	    {k64.substr(1) + "\xC3\xA9", k64.substr(1), true},
	    {k64.substr(4) + "\xF0\x9F\x98\x80z",
	     k64.substr(4) + "\xF0\x9F\x98\x80", true},
	    {k64.substr(2) + "\xF0\x9F\x98\x80", k64.substr(2), true},
	};
	int k = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(k);
		std::string name = "C";
		name += std::to_string(k++) + ".GIF";
		Bytes b = header(2, 2, 0, 0, 0, "GIF89a");
		b = gifgen::cat({b, extwith(254, c.text)});
		gifgen::term(b);
		put(name, b);
		Outcome o = run({"-j", "-9", "-l", name});
		EXPECT_EQ(o.status, 0);
		std::vector<Json> r = records_of(o.out);
		ASSERT_EQ(r.size(), 1u);
		const Json &x = r[0]["blocks"].a.at(0);
		EXPECT_EQ(x["comment"].s, c.want);
		EXPECT_FALSE(x.has("comment_b64"));
		EXPECT_EQ(x.has("cut"), c.cut);
		EXPECT_EQ(x["cut"].kind, c.cut ? Json::BOOL : Json::NUL);
		EXPECT_TRUE(x["cut"].b == c.cut);
		expect_json({"-9", "-l", name});
	}
	/* One comment of 64 MiB, and one of 1 KiB. */
	for (const char *n : {"BIG.GIF", "SMALL.GIF"}) {
		Bytes b = header(2, 2, 0, 0, 0, "GIF89a");
		b.push_back('!');
		b.push_back(0xFE);
		for (size_t left = n[0] == 'B' ? 64u << 20 : 1024; left > 0;) {
			size_t m = left < 255 ? left : 255;
			b.push_back((unsigned char)m);
			b.insert(b.end(), m, 'z');
			left -= m;
		}
		b.push_back(0);
		gifgen::term(b);
		put(n, b);
	}
	Outcome big = run({"-j", "-9", "-l", "BIG.GIF"}),
	        small = run({"-j", "-9", "-l", "SMALL.GIF"});
	EXPECT_EQ(big.status, 0);
	EXPECT_LT(big.maxrss, small.maxrss + 1024)
	    << big.maxrss << " KiB against " << small.maxrss;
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
