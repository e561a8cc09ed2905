/*
 * Folds A-Z byte by byte and rests the order, equality, prefix and substring tests on that one
 * fold, so they agree with each other whatever the locale.
 */
#include "apps/guidara/text_compare.h"

namespace guidara {
namespace {

unsigned char fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    // The first differing byte decides: "Ab" against "aC" gives 'b' - 'c' = -1. If none differs,
    // the shorter text sorts first.
    for (std::size_t i = 0; i < n; ++i)
        if (int d = fold(a[i]) - fold(b[i]))
            return d;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(fold(c));
    return lower;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
    // Adding on the left avoids the unsigned wrap that a subtraction would give for a needle
    // longer than the haystack. An empty needle matches at once.
    for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at)
        if (EqualNoCase(haystack.substr(at, needle.size()), needle))
            return true;
    return false;
}

}  // namespace guidara
