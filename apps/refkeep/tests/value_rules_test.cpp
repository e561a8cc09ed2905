/*
 * Checks the rules for entry keys and for field values. Keys go through two steps in order: the
 * validity check, which already changes the key, and then the stripping of forbidden characters.
 * Values are written with visible guillemets, converted to their stored form and checked for the
 * first syntax problem.
 */
#include <gtest/gtest.h>

#include "apps/refkeep/tests/bib_fixture.h"
#include "apps/refkeep/value_display.h"
#include "apps/refkeep/value_rules.h"

namespace {

struct KeyCase {
    const char* key;
    int valid;
    const char* after_check;  // the key after IsValidKey
    const char* after_strip;  // then after StripKeyChars
};

class KeyRules : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyRules, ControlCharactersGoAndForbiddenOnesAreFound)
{
    const KeyCase& c = GetParam();
    std::string key = c.key;
    // IsValidKey edits its argument: blanks and control characters are removed, while forbidden
    // characters stay and make the result 0. Stripping must therefore follow the check, as the two
    // expected texts describe successive states of the same string.
    EXPECT_EQ(IsValidKey(key), c.valid);
    EXPECT_EQ(key, c.after_check);
    StripKeyChars(key);
    EXPECT_EQ(key, c.after_strip);
}

// `  knuth 84` with a tab becomes `knuth84` and is valid. `knuth,84` keeps its comma through the
// check and loses it only when stripped. Colon and hyphen are allowed, and an empty key passes.
INSTANTIATE_TEST_SUITE_P(Keys, KeyRules,
                         ::testing::Values(KeyCase{"  knuth 84\t", 1, "knuth84", "knuth84"},
                                           KeyCase{"knuth,84", 0, "knuth,84", "knuth84"},
                                           KeyCase{"a\"#%'(),={}b", 0, "a\"#%'(),={}b", "ab"},
                                           KeyCase{"Lamport:LaTeX-94", 1, "Lamport:LaTeX-94",
                                                   "Lamport:LaTeX-94"},
                                           KeyCase{"", 1, "", ""}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

struct ValueCase {
    const char* shown;    // markers written as guillemets
    const char* problem;  // NULL for a good value
};

class ValueRules : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueRules, FirstProblemIsNamed)
{
    const ValueCase& c = GetParam();
    const char* problem = CheckValueSyntax(StoredValue(c.shown));
    if (!c.problem) {
        // The pointer is streamed only when the expectation fails, and then it is not null.
        EXPECT_EQ(problem, nullptr) << problem;
    } else {
        ASSERT_NE(problem, nullptr);
        EXPECT_STREQ(problem, c.problem);
    }
}

// `a}b{` has equal numbers of braces but fails at the first `}`, where the depth would drop below
// zero. `{a{b}` ends at depth 1, one closing brace short. A brace inside an abbreviation is
// reported as an invalid character, not as unbalanced. The literals are split after a marker
// because a hex escape would otherwise swallow a following letter such as `a` or `b`.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueRules,
    ::testing::Values(ValueCase{"Proc. \xC2\xAB" "conf\xC2\xBB, 2003", nullptr},
                      ValueCase{"{The {\\TeX}book}", nullptr},
                      ValueCase{"a}b{", "Unbalanced braces (extra `}')"},
                      ValueCase{"{a{b}", "Unbalanced braces (too few closing braces)"},
                      ValueCase{"\xC2\xAB" "a{b\xC2\xBB", "Invalid char in abbreviation"},
                      ValueCase{"\xC2\xAB" "a,b\xC2\xBB", "Invalid char in abbreviation"},
                      ValueCase{"\xC2\xAB" "a\xC2\xAB" "b\xC2\xBB", "Recursive Abbriviation is imposible"},
                      ValueCase{"{\xC2\xAB" "a\xC2\xBB}", "Abbreviation can't be appeared inside braces"},
                      ValueCase{"a\xC2\xBB", "Closing Abbreviation without an opening"},
                      ValueCase{"\xC2\xAB" "jan", "Unclosed abbreviation"},
                      // UTF-8 letters whose bytes include 0xAB and 0xBB are text.
                      ValueCase{"Bront\xC3\xAB and Andr\xC3\xBB", nullptr}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
