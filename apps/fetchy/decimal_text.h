// Numbers written in the update server's reply and in the package index.
#pragma once

#include <string_view>

namespace fetchy {

// The decimal number at the start of `text` after blanks, with an optional
// sign, as C's atoi reads it: 0 when there is none, and a number beyond
// the int range stays at the range's end instead of wrapping.
int LeadingDecimal(std::string_view text);

}  // namespace fetchy
