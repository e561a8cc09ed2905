// Searching buffers.
#include "editor/search.h"

#include <random>

#include "editor/tests/editor_fixture.h"

namespace {

using SearchTest = EditorTest;

// The result is 0 for no match; otherwise its size is the length of the match and its sign the
// direction. A forward match is negative and gives the position after its end, a backward match is
// positive and gives its start. In "cab ab" the last "ab" is {-2, 0, 6} forward and {2, 0, 4}
// backward.
struct Hit {
    int result, line, column;
    bool operator==(const Hit&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Hit& h) {
    return o << "{" << h.result << ", " << h.line << ", " << h.column << "}";
}

Hit search(TextBuffer* b, int line, int column, const std::string& pattern, int options) {
    int l = -1;
    short c = -1;
    int r = buf_search(b, line, column, pattern.data(), static_cast<int>(pattern.size()), options,
                       &l, &c);
    // On a miss the output position is ignored and replaced by -1, so every miss compares equal to
    // the same Hit.
    return r ? Hit{r, l, c} : Hit{0, -1, -1};
}

TEST_F(SearchTest, ByteSearchCases) {
    TextBuffer* b = make_with("cab ab\nxx ab abc\nAB");
    // A whole-word search passes over the "ab" in "cab" because a letter stands before it, and so
    // ends at column 6. A start line before the buffer begins a forward search at the first line,
    // and one past the end begins a backward search at the last. In the other direction such a
    // start finds nothing.
    struct Case {
        int line, column;
        const char* pattern;
        int options;
        Hit want;
    } cases[] = {
        {0, 0, "ab", BUF_SEARCH_WORDS, {-2, 0, 6}},
        {0, 0, "ab", 0, {-2, 0, 3}},
        {0, 3, "ab", 0, {-2, 0, 6}},
        {0, 6, "ab", BUF_SEARCH_WORDS, {-2, 1, 5}},
        {1, 5, "ab", BUF_SEARCH_WORDS, {0, -1, -1}},  // "abc" is no whole word
        {-4, 0, "cab", 0, {-3, 0, 3}},
        {9, 0, "ab", 0, {0, -1, -1}},
        {2, 2, "ab", BUF_SEARCH_BACKWARD, {2, 1, 6}},
        {1, 6, "ab", BUF_SEARCH_BACKWARD, {2, 1, 3}},
        {1, 5, "ab", BUF_SEARCH_BACKWARD, {2, 1, 3}},
        {1, 1, "ab", BUF_SEARCH_BACKWARD, {2, 0, 4}},  // too close to the start: previous line
        {1, 1, "ab", BUF_SEARCH_BACKWARD | BUF_SEARCH_WORDS, {2, 0, 4}},
        {0, 3, "ab", BUF_SEARCH_BACKWARD | BUF_SEARCH_WORDS, {0, -1, -1}},
        {-1, 0, "ab", BUF_SEARCH_BACKWARD, {0, -1, -1}},
        {99, 0, "AB", BUF_SEARCH_BACKWARD, {2, 2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(b, c.line, c.column, c.pattern, c.options), c.want)
            << c.pattern << " from (" << c.line << "," << c.column << ") options " << c.options;
    }
}

TEST_F(SearchTest, CaseTableFoldsLetters) {
    TextBuffer* b = make_with("Alpha BETA gamma");
    unsigned char fold[256];
    for (int i = 0; i < 256; ++i) fold[i] = static_cast<unsigned char>(tolower(i));
    // The global points at a local array, so it must be cleared before the test returns. It is
    // cleared ahead of the checks, and the second search then shows that matching is exact again.
    buf_casetable = fold;
    Hit hit = search(b, 0, 0, "beta", 0);
    buf_casetable = nullptr;
    EXPECT_EQ(hit, (Hit{-4, 0, 10}));
    EXPECT_EQ(search(b, 0, 0, "beta", 0), (Hit{0, -1, -1}));
}

TEST_F(SearchTest, MatchCrossesASoftLineEndAtABlank) {
    TextBuffer* b = make("*soft*", BUF_WRAP, 10);
    insert(b, 0, 0, "first text wrapped here\nsecond");
    // In this listing ~ marks a soft line end and | a hard one. The searches below depend on this
    // exact break, so the test stops if the wrapping differs.
    ASSERT_EQ(lines_of(b), (std::vector<std::string>{"first text~", "wrapped here|", "second|"}));
    EXPECT_EQ(search(b, 0, 0, "text wrapped", 0), (Hit{-12, 1, 7}));
    EXPECT_EQ(search(b, 0, 0, "text wrapped", BUF_SEARCH_WORDS), (Hit{-12, 1, 7}));
    // A letter stands before "ext" and another after "wrap", so the whole-word search must refuse
    // the match.
    EXPECT_EQ(search(b, 0, 0, "ext wrap", BUF_SEARCH_WORDS), (Hit{0, -1, -1}));
    EXPECT_EQ(search(b, 1, 12, "text wrapped", BUF_SEARCH_BACKWARD), (Hit{12, 0, 6}));
    EXPECT_EQ(search(b, 0, 0, "here second", 0), (Hit{0, -1, -1}));  // a hard end is no blank
}

// The order of the two positions picks the direction: a first position behind the second searches
// backward. The table maps codes before they are compared, and wide selects decoding as UTF-8.
Hit search_text(TextBuffer* b, int l1, int c1, int l2, int c2, const std::string& pattern,
                int options, const uint16_t* table, int wide) {
    int l = -1;
    short c = -1;
    int r = buf_searchtext(b, l1, c1, l2, c2, pattern.data(), static_cast<int>(pattern.size()),
                           options, &l, &c, table, wide);
    return r ? Hit{r, l, c} : Hit{0, -1, -1};
}

TEST_F(SearchTest, SearchTextMapsCodesAndLineEnds) {
    TextBuffer* b = make("*text*", BUF_WRAP, 5);
    insert(b, 0, 0, "Hello World\nfoo bar\nbaz");
    ASSERT_EQ(lines_of(b), (std::vector<std::string>{"Hello~", "World|", "foo bar|", "baz|"}));
    uint16_t fold[256];
    for (int i = 0; i < 256; ++i) fold[i] = static_cast<uint16_t>(tolower(i));
    // The pattern has 5 + 1 + 5 + 1 + 3 = 15 codes. Its blank matches the soft end after "Hello",
    // its newline the hard end after "World", and the table folds both the pattern and the text.
    EXPECT_EQ(search_text(b, 0, 0, 3, 3, "hello world\nFOO", 0, fold, 0), (Hit{-15, 2, 3}));
    EXPECT_EQ(search_text(b, 3, 3, 0, 0, "o", 0, fold, 0), (Hit{1, 2, 2}));
    EXPECT_EQ(search_text(b, 2, 7, 0, 0, "bar", 0, fold, 0), (Hit{3, 2, 4}));  // ends at P1
    // "bar" takes columns 4 to 7, so a backward search from column 6 would need a letter behind
    // its start position.
    EXPECT_EQ(search_text(b, 2, 6, 0, 0, "bar", 0, fold, 0), (Hit{0, -1, -1}));
    // The line end of the end position's line may end a match.
    EXPECT_EQ(search_text(b, 2, 0, 2, 7, "bar\n", 0, fold, 0), (Hit{-4, 3, 0}));
    EXPECT_EQ(search_text(b, 0, 0, 0, 0, "H", 0, fold, 0), (Hit{0, -1, -1}));
    // Every "o" in this text has a letter beside it, so none is a whole word.
    EXPECT_EQ(search_text(b, 0, 0, 3, 3, "o", BUF_SEARCH_WORDS, fold, 0), (Hit{0, -1, -1}));
}

TEST_F(SearchTest, SearchTextWideDecodesUtf8) {
    TextBuffer* b = make_with("na\xC3\xAFve caf\xC3\xA9");
    // The table needs an entry for each code that can be looked up, here 0 to 65534. It starts as
    // the identity so that only the one entry changed below folds anything.
    std::vector<uint16_t> table(65535);
    for (int i = 0; i < 65535; ++i) table[i] = static_cast<uint16_t>(i);
    table[0xC9] = 0xE9;  // É searches as é
    // Codes are compared as characters, but length and column count bytes: the word is four
    // characters in five bytes, from column 7 to 12.
    EXPECT_EQ(search_text(b, 0, 0, 1, 0, "caf\xC3\x89", 0, table.data(), 1), (Hit{-5, 0, 12}));
    EXPECT_EQ(search_text(b, 1, 0, 0, 0, "\xC3\xAF", 0, table.data(), 1), (Hit{2, 0, 2}));
    EXPECT_TRUE(has_message("WARNING: Search in UNICODE"));
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first (or last) match in text with the whole-word tests.
long brute_find(const std::string& text, const std::string& pattern, bool words, bool last) {
    long found = -1;
    // Adding on the left avoids subtracting unsigned sizes, which would wrap round when the
    // pattern is longer than the text.
    for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        if (text.compare(i, pattern.size(), pattern) != 0) continue;
        // The neighbour matters only if the pattern itself has a letter at that end. A pattern
        // that begins with a blank may follow a letter even in a whole-word search.
        if (words && is_letter(pattern.front()) && i > 0 && is_letter(text[i - 1])) continue;
        size_t after = i + pattern.size();
        if (words && is_letter(pattern.back()) && after < text.size() && is_letter(text[after]))
            continue;
        found = static_cast<long>(i);
        // For the last match the loop runs on and each later match replaces the one before.
        if (!last) break;
    }
    return found;
}

TEST_F(SearchTest, SearchTextAgreesWithBruteForceOnRandomRegions) {
    // The fixed seed repeats the same rounds on each run, so a reported round number can be
    // reached again.
    std::mt19937 rng(5);
    for (int round = 0; round < 1000; ++round) {
        TextBuffer* b = make("*random*", BUF_WRAP, 3 + static_cast<int>(rng() % 6));
        std::string text;
        // Few different characters, with blanks and line ends among them, make repeated matches
        // and matches across line ends frequent.
        for (int k = static_cast<int>(rng() % 300); k > 0; --k) text += "ab a\nb  xy"[rng() % 10];
        // The text must not be empty, because its size is used as a divisor when the pattern is
        // cut out.
        if (text.empty()) text = "a";
        insert(b, 0, 0, text);
        int64_t total = buf_dist(b, 0, 0, b->lines, 0);
        int l1, l2;
        short c1, c2;
        // The offset may be 0 up to and including total, so both the start and the very end of the
        // buffer can be drawn.
        buf_shift(b, 0, 0, static_cast<int>(rng() % (total + 1)), &l1, &c1);
        buf_shift(b, 0, 0, static_cast<int>(rng() % (total + 1)), &l2, &c2);
        // Equal positions count as backward here, which leaves an empty region and no match.
        bool forward = std::make_pair(l1, int(c1)) < std::make_pair(l2, int(c2));
        bool words = rng() % 2;
        std::string region;
        if (forward) {
            buf_writeregion(b, l1, c1, l2, c2, string_sink(&region), 0);
            // A forward search also reads the line end of the end position's line, wherever c2
            // stands in it. The model adds that one code, a blank for a soft end, unless the
            // position is already past the last line.
            if (l2 < b->lines) region += buf_line(b, l2)->soft ? ' ' : '\n';
        } else {
            // The positions are swapped so that the region is in reading order; only the choice of
            // the last match makes it a backward search.
            buf_writeregion(b, l2, c2, l1, c1, string_sink(&region), 0);
        }
        // The pattern comes from the whole text, not from the region, so rounds without a match
        // occur too. Near the end of the text it can be shorter than drawn.
        std::string pattern = text.substr(rng() % text.size(), rng() % 5 + 1);
        long at = brute_find(region, pattern, words, !forward);
        Hit want{0, -1, -1};
        if (at >= 0) {
            int l;
            short c;
            if (!forward) {
                // A backward hit reports where the match starts, so its offset is counted from the
                // earlier position.
                buf_shift(b, l2, c2, static_cast<int>(at), &l, &c);
            } else if (at + pattern.size() == region.size() && l2 < b->lines) {
                // Shifting would be wrong here: if c2 is inside its line, the added code is not
                // the next one in the buffer, and the shift would land one column after c2.
                l = l2 + 1;  // ends with the line end read after the end position
                c = 0;
            } else {
                buf_shift(b, l1, c1, static_cast<int>(at + pattern.size()), &l, &c);
            }
            want =
                Hit{forward ? -static_cast<int>(pattern.size()) : static_cast<int>(pattern.size()),
                    l, c};
        }
        EXPECT_EQ(search_text(b, l1, c1, l2, c2, pattern, words ? BUF_SEARCH_WORDS : 0, nullptr, 0),
                  want)
            << "round " << round << " pattern '" << pattern << "' region '" << region << "'";
        // Each round makes a buffer of the same name, so the old one goes first.
        buf_kill(b);
    }
}

}  // namespace
