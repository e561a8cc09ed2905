/*
 * Cleans and checks keys, and checks stored values, around one shared set of forbidden characters.
 * IsValidKey and StripKeyChars change the caller's string. CheckValueSyntax only reads, in a
 * single scan, and applies the set just inside macro references; its messages are string literals,
 * so nobody frees them.
 */
#include "apps/refkeep/value_rules.h"

#include <algorithm>
#include <cstring>

namespace {

// strchr also finds the NUL that ends the list, so a NUL byte needs its own test.
bool is_forbidden(char c) { return c != '\0' && std::strchr("\"#%'(),={} ", c) != nullptr; }

}  // namespace

int IsValidKey(std::string& key)
{
    // The deletion stands even when the answer is 0: " my key," becomes "mykey," and fails on the
    // comma.
    std::erase_if(key, [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 1 && u <= 32;
    });
    return std::none_of(key.begin(), key.end(), is_forbidden) ? 1 : 0;
}

void StripKeyChars(std::string& key) { std::erase_if(key, is_forbidden); }

const char* CheckValueSyntax(const std::string& value)
{
    // Macro references may stand only at depth 0 and hold no braces. "{a" ends at depth 1 and gets
    // the too-few message, while "}" is refused at once.
    int depth = 0;
    bool in_macro = false;
    for (char c : value) {
        if (c == '{' || c == '}') {
            if (in_macro) return "Invalid char in abbreviation";
            if (c == '{') {
                ++depth;
            } else if (depth == 0) {
                return "Unbalanced braces (extra `}')";
            } else {
                --depth;
            }
        } else if (c == MacroOpen) {
            if (in_macro) return "Recursive Abbriviation is imposible";
            if (depth > 0) return "Abbreviation can't be appeared inside braces";
            in_macro = true;
        } else if (c == MacroClose) {
            if (!in_macro) return "Closing Abbreviation without an opening";
            in_macro = false;
        } else if (in_macro && is_forbidden(c)) {
            return "Invalid char in abbreviation";
        }
    }
    if (in_macro) return "Unclosed abbreviation";
    if (depth > 0) return "Unbalanced braces (too few closing braces)";
    return nullptr;
}
