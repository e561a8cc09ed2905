// Spelling on the page: the words a checker rejects are underlined on the
// composed page image, under their own box only, and the hit test gives
// the marked word. The checker here knows every word but the nonsense
// ones of the documents, so what is underlined is the preview's doing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "dvi/preview/dvi_view_family.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/page_spelling.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/tests/preview_window_fixture.h"

namespace ic = pellix::image_compare;

namespace {

using PreviewSpellingTest = PreviewWindowTest;

std::vector<std::string> checked_words;

bool ascii_letter(uint16_t code) { return code < 128 && std::isalpha(code); }

bool known(const uint16_t* codes, int n) {
    const std::string word(codes, codes + n);
    checked_words.push_back(word);
    return word != "Qwzrtx" && word != "Qwzrtxvbn";
}

bool checking(PageSpelling* checker) {
    checker->is_letter = ascii_letter;
    checker->correct = known;
    return true;
}

// The page as the window composes it, drawn afresh with spelling on or
// off.
ic::Image page_with_spelling(TeXView* view, bool on) {
    Preview.shell.page_spelling = on ? checking : nullptr;
    Invalidate_PageCache(0, "spelling test");
    checked_words.clear();
    ic::Image image = painted(view);
    Preview.shell.page_spelling = nullptr;
    return image;
}

struct Rect {
    int x0, y0, x1, y1;  // inclusive
    bool holds(int x, int y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
};

// The box below each line of the word whose first character is the
// first stop point with that code: from its origin to the end of its last
// character on that line, the rows just under the baseline.
std::vector<Rect> underline_boxes(uint16_t first_code) {
    const StopPointList& stops = Preview_Stops();
    std::vector<Rect> boxes;
    int i = 0;
    while (i < stops.count && stops.points[static_cast<size_t>(i)].code != first_code) ++i;
    for (; i < stops.count; ++i) {
        const StopPoint& p = stops.points[static_cast<size_t>(i)];
        if (!(p.flags & STOP_MISSPELLED)) break;
        if (p.code == STOP_RUN_END) continue;
        const int end = stops.points[static_cast<size_t>(i) + 1].x;
        if (boxes.empty() || boxes.back().y0 != p.y + 1)
            boxes.push_back(Rect{p.x - 1, p.y + 1, end + 1, p.y + 3});
        boxes.back().x1 = std::max(boxes.back().x1, end + 1);
    }
    return boxes;
}

int differences_outside(const ic::Image& a, const ic::Image& b, const std::vector<Rect>& boxes, int* inside) {
    int outside = 0;
    *inside = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const ic::Rgb &p = a.at(x, y), &q = b.at(x, y);
            if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
            bool in = false;
            for (const Rect& r : boxes) in = in || r.holds(x, y);
            ++(in ? *inside : outside);
        }
    return outside;
}

TEST_F(PreviewSpellingTest, AMisspelledWordIsUnderlinedUnderItsOwnBox) {
    const std::string dvi = latex("spelled", "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
                                             "\\noindent Good words and one Qwzrtx word, don't mark it.\n"
                                             "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    const ic::Image plain = page_with_spelling(view, false);
    const ic::Image checked = page_with_spelling(view, true);
    EXPECT_NE(std::find(checked_words.begin(), checked_words.end(), "don't"), checked_words.end())
        << "an apostrophe between letters stays in the word";

    const std::vector<Rect> boxes = underline_boxes('Q');
    ASSERT_EQ(boxes.size(), 1u);
    int inside = 0;
    EXPECT_EQ(differences_outside(plain, checked, boxes, &inside), 0);
    EXPECT_GE(inside, (boxes[0].x1 - boxes[0].x0) / 2) << "the underline runs under the whole word";
    for (int x = boxes[0].x0 + 2; x < boxes[0].x1 - 2; ++x) {
        const ic::Rgb& p = checked.at(x, boxes[0].y0 + 1);
        EXPECT_TRUE(p.r > 160 && p.g < 100 && p.b < 100) << "red below the word at x=" << x;
    }

    // Only the misspelled word bears the mark; a hit on it gives the word
    // and its place.
    const StopPointList& stops = Preview_Stops();
    int marked = 0, q = -1;
    for (int i = 0; i < stops.count; ++i) {
        const StopPoint& p = stops.points[static_cast<size_t>(i)];
        if (!(p.flags & STOP_MISSPELLED) || p.code == STOP_RUN_END) continue;
        ++marked;
        if (p.code == 'Q') q = i;
    }
    EXPECT_EQ(marked, 6);
    ASSERT_GE(q, 0);
    const MisspelledWord word = Misspelled_Word_At(stops, q + 3, Preview_Character_Map());
    EXPECT_TRUE(word.found);
    EXPECT_EQ(word.word, u"Qwzrtx");
    EXPECT_FALSE(Misspelled_Word_At(stops, 0, Preview_Character_Map()).found) << "\"Good\" is not marked";
}

// A word TeX broke at a hyphen is checked whole and underlined in two
// pieces, one on each line.
TEST_F(PreviewSpellingTest, AHyphenatedWordIsCheckedWholeAndUnderlinedOnBothLines) {
    const std::string dvi = latex("hyphenated", "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
                                                "\\newlength\\w\\settowidth\\w{Good Qwzrt-}\n"
                                                "\\noindent\\parbox{\\w}{Good Qwzrt\\-xvbn and more words.}\n"
                                                "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    const ic::Image plain = page_with_spelling(view, false);
    const ic::Image checked = page_with_spelling(view, true);
    EXPECT_NE(std::find(checked_words.begin(), checked_words.end(), "Qwzrtxvbn"), checked_words.end());
    EXPECT_EQ(std::find(checked_words.begin(), checked_words.end(), "Qwzrt"), checked_words.end());

    const std::vector<Rect> boxes = underline_boxes('Q');
    ASSERT_EQ(boxes.size(), 2u) << "the word was not broken over two lines";
    EXPECT_GT(boxes[1].y0, boxes[0].y0);
    int inside = 0;
    EXPECT_EQ(differences_outside(plain, checked, boxes, &inside), 0);
    EXPECT_GT(inside, 0);
}

}  // namespace
