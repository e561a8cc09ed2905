// A kept source text brought up to date from the first changed line on
// must be exactly the text a fresh one made of the new lines is: its
// joined text, line starts and formulas. Positions found from a line
// before are the ones a search finds.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dvi/source_text.h"

namespace {

using Lines = std::vector<std::string>;

void expect_same(const SourceText& updated, const Lines& lines, const std::string& what)
{
    const SourceText fresh(lines);
    EXPECT_EQ(updated.lines, fresh.lines) << what;
    EXPECT_EQ(updated.text, fresh.text) << what;
    EXPECT_EQ(updated.line_start, fresh.line_start) << what;
    ASSERT_EQ(updated.math.size(), fresh.math.size()) << what;
    for (size_t i = 0; i < fresh.math.size(); ++i) {
        EXPECT_EQ(updated.math[i].begin, fresh.math[i].begin) << what << ", formula " << i;
        EXPECT_EQ(updated.math[i].end, fresh.math[i].end) << what << ", formula " << i;
    }
}

// Brings text up to date with lines, which differ from line `first` on.
void update(SourceText* text, const Lines& lines, size_t first)
{
    Lines tail(lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end());
    text->replace_from(first, &tail);
}

const Lines kDocument = {
    "\\documentclass{article}",
    "\\begin{document}",
    "Text with $a+b$ inline and more.",
    "A display \\[ x = y \\] here.",
    "\\begin{equation}",
    "E = mc^2",
    "\\end{equation} and $left open",
    "",
    "Dollar open $ across",
    "two lines $ closed.",
    "% a comment with $ sign",
    "Last words $$z$$.",
    "\\end{document}",
};

TEST(SourceTextUpdate, EditsGiveTheTextAFreshBuildGives)
{
    const struct {
        const char* what;
        size_t first;  // the lowest line the edit changes
        std::function<void(Lines*)> edit;
    } cases[] = {
        {"typing inside a formula", 2, [](Lines* l) { (*l)[2] = "Text with $a+bc$ inline and more."; }},
        {"typing outside formulas", 11, [](Lines* l) { (*l)[11] = "Last wordsx $$z$$."; }},
        {"opening a dollar", 2, [](Lines* l) { (*l)[2] = "Text with $a+b$ inline $and more."; }},
        {"closing a dollar early", 8, [](Lines* l) { (*l)[8] = "Dollar open $ across $"; }},
        {"taking a dollar away", 9, [](Lines* l) { (*l)[9] = "two lines closed."; }},
        {"leaving \\[ open", 3, [](Lines* l) { (*l)[3] = "A display \\[ x = y here."; }},
        {"closing \\[ a line later", 3,
         [](Lines* l) {
             (*l)[3] = "A display \\[ x = y";
             l->insert(l->begin() + 4, "\\] here.");
         }},
        {"misspelling an environment", 4, [](Lines* l) { (*l)[4] = "\\begin{equatio}"; }},
        {"ending another environment", 6, [](Lines* l) { (*l)[6] = "\\end{equation*}"; }},
        {"typing in an environment", 5, [](Lines* l) { (*l)[5] = "E = mc^22"; }},
        {"adding a paragraph", 8, [](Lines* l) { l->insert(l->begin() + 8, {"New $q$ para", ""}); }},
        {"deleting the environment's lines", 4, [](Lines* l) { l->erase(l->begin() + 4, l->begin() + 7); }},
        {"typing on the blank line that ends a formula", 7, [](Lines* l) { (*l)[7] = "x"; }},
        {"deleting the blank line", 7, [](Lines* l) { l->erase(l->begin() + 7); }},
        {"blanking a line in an open dollar", 2,
         [](Lines* l) {
             (*l)[2] = "Text $a";
             l->insert(l->begin() + 3, "");
         }},
        {"uncommenting a dollar", 10, [](Lines* l) { (*l)[10] = "a comment with $ sign"; }},
        {"commenting a formula out", 2, [](Lines* l) { (*l)[2] = "% Text with $a+b$ inline and more."; }},
        {"changing the first line", 0, [](Lines* l) { (*l)[0] = "$\\documentclass{article}"; }},
        {"changing the last line", 12, [](Lines* l) { (*l)[12] = "\\end{document} \\(x"; }},
        {"appending lines", 13, [](Lines* l) { l->insert(l->end(), {"$a", "b$"}); }},
        {"deleting the last lines", 11, [](Lines* l) { l->erase(l->begin() + 11, l->end()); }},
        {"deleting everything", 0, [](Lines* l) { l->clear(); }},
        {"escaping a line end", 8, [](Lines* l) { (*l)[8] = "Dollar open $ across\\"; }},
    };
    for (const auto& c : cases) {
        Lines lines = kDocument;
        c.edit(&lines);
        // The exact line, and lower ones as a buffer that cannot tell may give.
        for (size_t first : {c.first, c.first / 2, size_t{0}}) {
            SourceText text(kDocument);
            update(&text, lines, std::min(first, c.first));
            expect_same(text, lines, std::string(c.what) + " from line " + std::to_string(first));
        }
    }
}

// A real document typed on line after line, each change applied to the
// text the one before left: a dollar added at each line's start, then taken
// away again.
TEST(SourceTextUpdate, TypingThroughARealDocumentKeepsTheFreshText)
{
    std::ifstream in("/usr/share/texlive/texmf-dist/tex/latex/base/sample2e.tex");
    ASSERT_TRUE(in) << "TeX Live's sample2e.tex";
    Lines lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    SourceText text(lines);
    for (const char* typed : {"$", "\\[", "\\begin{equation}", "%"}) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string before = lines[i];
            lines[i] = typed + before;
            update(&text, lines, i);
            expect_same(text, lines, std::string("after typing ") + typed + " on line " + std::to_string(i + 1));
            lines[i] = before;
            update(&text, lines, i);
            expect_same(text, lines, std::string("after deleting ") + typed + " on line " + std::to_string(i + 1));
            if (HasFailure())
                return;
        }
    }
}

// From any line at or before the offset's, or after it (a search then),
// on a text with empty lines and a last line without text.
TEST(SourceTextPosition, FromALineBeforeAsFromASearch)
{
    Lines lines = kDocument;
    lines.push_back("");
    const SourceText text(lines);
    for (size_t offset = 0; offset < text.text.size(); ++offset) {
        int line = 0, column = 0;
        text.position(offset, &line, &column);
        for (size_t from = 0; from <= text.line_start.size(); ++from) {
            size_t index = from;
            int found_line = 0, found_column = 0;
            text.position_after(offset, &index, &found_line, &found_column);
            ASSERT_EQ(found_line, line) << "offset " << offset << " from line index " << from;
            ASSERT_EQ(found_column, column) << "offset " << offset << " from line index " << from;
            ASSERT_EQ(index, static_cast<size_t>(line) - 1);
        }
    }
}

}  // namespace
