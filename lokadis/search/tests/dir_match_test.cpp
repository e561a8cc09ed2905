/*
 * Checks DirMatch and PathPrefix against tables of paths and expected answers, then puts DirMatch
 * under a pattern that is costly to match naively. Each row stands alone, and a failing row prints
 * its own inputs, so a new case needs only a new row.
 */
#include "lokadis/search/dir_match.h"

#include <gtest/gtest.h>

using namespace pellix::lokadis;

namespace {

TEST(DirMatch, CaseTable) {
    struct Row {
        const char* file;
        const char* pattern;
        bool matches;
    };
    // A plain pattern accepts files directly in that folder, while "//" stands for zero or more
    // levels: "/t/fonts//tfm" takes both "/t/fonts/tfm/x.tfm" and "/t/fonts/a/b/tfm/x.tfm". Levels
    // compare whole, so "xtfm" does not pass for "tfm".
    const Row rows[] = {
        {"/t/fonts/tfm/x.tfm", "/t/fonts/tfm", true},
        {"/t/fonts/tfm/x.tfm", "/t/fonts/tfm/", true},
        {"/t/fonts/tfm/sub/x.tfm", "/t/fonts/tfm", false},
        {"/t/fontsx/tfm/x.tfm", "/t/fonts", false},
        {"/t/fonts/tfm/sub/x.tfm", "/t/fonts/tfm//", true},
        {"/t/x.tfm", "/t//", true},
        {"/t/fonts/a/b/tfm/x.tfm", "/t/fonts//tfm", true},
        {"/t/fonts/tfm/x.tfm", "/t/fonts//tfm", true},
        {"/t/fonts/a/xtfm/x.tfm", "/t/fonts//tfm", false},
        {"/t/fonts/a/tfm/b/x.tfm", "/t/fonts//tfm", false},
        {"/t/fonts/a/tfm/b/x.tfm", "/t/fonts//tfm//", true},
        {"/t/a/b/c/d/x.tfm", "/t//c//", true},
        {"/t/x.tfm", "/t//fonts", false},
        {"/t/fonts/tfm/x.tfm", "/t/fonts/tfm/x.tfm", true},
        {"/T/fonts/tfm/x.tfm", "/t/fonts/tfm", false},  // file names are case-sensitive
        {"\\t\\fonts\\tfm\\x.tfm", "/t/fonts/tfm", true},
        {":pkgA:/fonts/x.tfm", ":*:/fonts", true},
        {":pkgA:fonts/x.tfm", ":*:/fonts", true},
        {":pkgA:/other/x.tfm", ":*:/fonts", false},
        {"", "/t", false},
        {"/t/x", "", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DirMatch(row.file, row.pattern), row.matches) << row.file << " in " << row.pattern;
}

TEST(PathPrefix, CaseTable) {
    struct Row {
        const char* root;
        const char* path;
        bool prefix;
    };
    // An empty root is a prefix of any path here, and ":*:" stands for any package name but not
    // for a disk path. Backslash and slash count as equal.
    const Row rows[] = {
        {"/t/", "/t/fonts/", true},
        {"/t/fonts", "/t/f", false},
        {"/t/", "/T/fonts/", false},
        {"\\t\\", "/t/a", true},
        {":*:", ":pkg:doc/", true},
        {":*:", "/t/", false},
        {"", "/t/", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PathPrefix(row.root, row.path), row.prefix) << row.root << " of " << row.path;
}

}  // namespace

namespace {

// Each "//" may stand for any number of levels, so a naive match tries
// every way to split the path among them: exponential in the number of
// "//". A hostile search path must not hang the search.
TEST(DirMatch, ManyDoubledSeparatorsStayFast) {
    std::string pattern = "/x";
    for (int i = 0; i < 30; ++i)
        pattern += "//x";
    pattern += "//y";
    // The file has 61 "x" levels and the pattern asks for 31 before its "y". The "z" path
    // therefore fails only at the last level, after many possible splits; the "y" path shows that
    // the same pattern can still match.
    std::string file = "/x";
    for (int i = 0; i < 60; ++i)
        file += "/x";
    EXPECT_FALSE(DirMatch(file + "/z/f.tfm", pattern));
    EXPECT_TRUE(DirMatch(file + "/y/f.tfm", pattern));
}

}  // namespace
