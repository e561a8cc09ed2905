// Brace expansion of one search-path element: "a{b,c}d" is "abd", "acd".
//
// Quotes ('"', '\'', '`') and backslash escapes hide braces and commas and
// stay in the result; braces nest; "${NAME}" is a variable reference, never
// a brace expression; a '{' at the start or after a blank that is followed
// by a blank, '}' or the end is literal. Two expressions in a row multiply
// with the left one varying fastest: "{a,b}{c,d}" gives ac, bc, ad, bd.
#pragma once

#include "lokadis/search/search_log.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::lokadis {

// A hostile value can ask for 2^n strings with n pairs of braces; the
// expansion stops growing at this many results (and says so).
constexpr std::size_t kMaxBraceResults = 4096;

// The expansions of `text`, in order. An unmatched '{' posts
// text + ": Unmatched {" and leaves that text as it is.
std::vector<std::string> BraceExpand(std::string_view text, const SearchLog& log = {});

}  // namespace pellix::lokadis
