// Brace-expansion cases shared by the unit test and the comparison with
// kpsewhich -expand-braces.
#pragma once

#include <string>
#include <vector>

struct BraceCase {
    const char* text;
    std::vector<std::string> expansion;
    // false where our rules and kpathsea's knowingly differ: kpathsea drops
    // an unmatched '{', expands quoted and escaped braces, variables and
    // top-level commas, and takes "{}" and "{ " as brace expressions.
    bool kpathsea_agrees;
};

inline const std::vector<BraceCase>& brace_cases() {
    static const std::vector<BraceCase> cases = {
        {"{a,b}{c,d}", {"ac", "bc", "ad", "bd"}, true},
        {"x{,y}", {"x", "xy"}, true},
        {"a{b,c{d,e}}f", {"abf", "acdf", "acef"}, true},
        {"{a}", {"a"}, true},
        {"x{}y", {"xy"}, true},
        {"{,}", {"", ""}, true},
        {"{{a,b}}", {"a", "b"}, true},
        {"{a,{b,c}}", {"a", "b", "c"}, true},
        {"{a,b}/{c,d}//", {"a/c//", "b/c//", "a/d//", "b/d//"}, true},
        {"!!{a,b}", {"!!a", "!!b"}, true},
        {"plain/path", {"plain/path"}, true},
        {"a{b", {"a{b"}, false},
        {"x { y,z}", {"x { y,z}"}, false},
        {"{}", {"{}"}, false},
        {"a\\{b,c}", {"a\\{b,c}"}, false},
        {"\"{a,b}\"", {"\"{a,b}\""}, false},
        {"'{a,b}'", {"'{a,b}'"}, false},
        {"${A}{b,c}", {"${A}b", "${A}c"}, false},
        {"a,b", {"a,b"}, false},
    };
    return cases;
}
