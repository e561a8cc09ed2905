// Brace expansion against kpathsea's, through kpsewhich -expand-braces.
#include "lokadis/search/brace_expand.h"

#include "brace_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

using namespace pellix::lokadis;

namespace {

// Nothing can be escaped inside single quotes in a shell, so a quote in the text closes the
// string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// kpsewhich's answer, split at its ':' separators; nullopt without kpsewhich.
std::optional<std::vector<std::string>> kpathsea_expansion(const std::string& text) {
    std::string command = "kpsewhich -expand-braces " + shell_quoted(text) + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, n);
    // popen starts a shell, so it succeeds even when kpsewhich is not installed; that case shows
    // as a failing status with no output.
    if (pclose(pipe) != 0 && output.empty())
        return std::nullopt;
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty parts are kept, as "{,}" needs: the answer ":" splits into two empty strings.
    for (std::size_t colon; (colon = output.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(output.substr(start, colon - start));
    parts.push_back(output.substr(start));
    return parts;
}

// The probe with "a" separates a missing program, which skips the test, from a later failure on a
// row. Rows listed as differences must really differ, so one that comes to agree fails until its
// flag is changed.
TEST(BraceExpandPeer, AgreesWithKpathseaExceptTheListedRows) {
    if (!kpathsea_expansion("a"))
        GTEST_SKIP() << "kpsewhich is not installed";
    for (const BraceCase& c : brace_cases()) {
        std::optional<std::vector<std::string>> theirs = kpathsea_expansion(c.text);
        ASSERT_TRUE(theirs) << c.text;
        if (c.kpathsea_agrees)
            EXPECT_EQ(*theirs, BraceExpand(c.text)) << c.text;
        else
            EXPECT_NE(*theirs, BraceExpand(c.text)) << c.text << " is listed as a difference";
    }
}

}  // namespace
