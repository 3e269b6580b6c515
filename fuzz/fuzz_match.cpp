// SPDX-License-Identifier: ISC
/* Fuzz target: the path split and TAVRO's own wildcard matcher over
 * arbitrary strings. The matcher is private to its module, so its source
 * is compiled in here. */
#include "../depend/depend.cpp"

#include <algorithm>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::string in((const char *)data, size);
	size_t nul = in.find('\0');
	std::string pat = in.substr(0, nul);
	std::string name = nul == std::string::npos ? "" : in.substr(nul + 1);
	name = name.substr(0, name.find('\0'));

	/* The split cuts nothing but the blanks that lead the path: its four
	 * parts put back together give the rest, and the wildcard bit tells
	 * of '*' or '?' in name or extension. */
	size_t n = pat.size() + 1;
	std::string drive(n, '\0'), dir(n, '\0'), nm(n, '\0'), ext(n, '\0');
	int bits = dos::fnsplit(pat.c_str(), drive.data(), dir.data(),
	                        nm.data(), ext.data());
	std::string parts =
	    drive.c_str() + std::string(dir.c_str()) + nm.c_str() + ext.c_str();
	if (parts !=
	    pat.substr(std::min(pat.find_first_not_of(' '), pat.size())))
		abort();
	std::string last = std::string(nm.c_str()) + ext.c_str();
	bool wild = last.find_first_of("*?") != std::string::npos;
	if (wild != ((bits & dos::WILDCARDS) != 0))
		abort();

	int16_t r = wcmatch(pat.c_str(), name.c_str());
	if (r != 0 && r != 1)
		abort();
	/* A pattern without a star is a name compared ignoring case. */
	if (pat.find('*') == std::string::npos) {
		bool same = pat.size() == name.size();
		for (size_t i = 0; same && i < pat.size(); i++)
			same = dos::upper(pat[i]) == dos::upper(name[i]);
		if (r != (same ? 1 : 0))
			abort();
	}
	/* A lone star takes any name that holds no star itself. */
	if (name.find('*') == std::string::npos &&
	    wcmatch("*", name.c_str()) != 1)
		abort();
	return 0;
}
