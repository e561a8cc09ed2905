// Comparisons "without regard to case" as the collection uses them: ASCII
// letters fold to lower case, every other byte compares by its unsigned
// value, so keywords in any encoding keep a fixed order.
#pragma once

#include <string>
#include <string_view>

namespace guidara {

// <0, 0 or >0 as a sorts before, equal to or after b.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
// text with A-Z as a-z, the form the comparisons above compare.
std::string LowerCase(std::string_view text);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// Whether needle occurs in haystack without regard to case.
bool ContainsNoCase(std::string_view haystack, std::string_view needle);

}  // namespace guidara
