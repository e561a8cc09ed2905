// A heading's title as the outline pane shows it: the text the title
// prints, not its TeX source.
#include "shell/outline_title_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TitleCase {
    const char* source;
    const char* shown;
};

TEST(ReadableTitle, ShowsWhatTheTitlePrints) {
    const TitleCase cases[] = {
        // Logos: btxdoc's BibTeX built of kerns and boxes, and the macros.
        {"New {\\rm B\\kern-.05em{\\sc i\\kern-.025em b}\\kern-.08em "
         "T\\kern-.1667em\\lower.7ex\\hbox{E}"
         "\\kern-.125emX}",
         "New BibTeX"},
        {"\\LaTeX{} and \\emph{this}", "LaTeX and this"},
        // The same as LaTeX writes them into the .aux file.
        {"1 New {\\rm  B\\kern -.05em{\\sc  i\\kern -.025em b}\\kern -.08em "
         "T\\kern -.1667em\\lower .7ex\\hbox {E}"
         "\\kern -.125emX}",
         "1 New BibTeX"},
        {"2 \\LaTeX  {} and \\emph  {this} \\LaTeXe  ", "2 LaTeX and this LaTeX2e"},
        {"3 R\\&D\\nobreakspace  {}1--2, \\c {c} \\TeX  \\ \\dots  \\ \\textbf  "
         "{b}",
         "3 R&D 1\xe2\x80\x93"
         "2, \xc3\xa7 TeX \xe2\x80\xa6 b"},
        {"\\TeX\\ and \\LaTeXe", "TeX and LaTeX2e"},
        {"Using \\BibTeX", "Using BibTeX"},
        {"Plain T\\kern-.1667em\\lower.5ex\\hbox{E}\\kern-.125emX", "Plain TeX"},
        // Text commands keep their argument; glue and lengths go.
        {"\\textbf{Bold} \\mbox{box}\\hskip 1em plus 2pt minus 1fil end", "Bold box end"},
        {"A\\hspace*{2em}B\\raise 3pt\\hbox{C}", "A BC"},
        {"Group {8} and \\texorpdfstring{$\\alpha$}{alpha}", "Group 8 and alpha"},
        {"Note\\footnote[2]{Hidden.} here\\label{sec:x}", "Note here"},
        // Characters, ties, dashes.
        {"R\\&D, 50\\% of \\$5, a\\_b \\#1", "R&D, 50% of $5, a_b #1"},
        {"Fig.~3 pages 1--2 --- done",
         "Fig. 3 pages 1\xe2\x80\x93"
         "2 \xe2\x80\x94 done"},
        // Accents, symbol and letter forms, with and without braces.
        {"Caf\\'e, G\\\"{o}del, Fran\\c{c}ais, Fran\\c cais, na\\\"\\i ve, "
         "\\v{S}koda, \\ss",
         "Caf\xc3\xa9, G\xc3\xb6"
         "del, Fran\xc3\xa7"
         "ais, Fran\xc3\xa7"
         "ais, na\xc3\xafve, \xc5\xa0koda, \xc3\x9f"},
        // Math keeps its letters.
        {"The case $x^2 + y_{i}$", "The case x2 + yi"},
        // Already plain text and UTF-8 stay as they are.
        {"2 Plain title", "2 Plain title"},
        {"\xc3\x9c"
         "bersicht",
         "\xc3\x9c"
         "bersicht"},
        // Unfinished source still gives text.
        {"Broken {\\emph{open", "Broken open"},
        {"Trailing \\", "Trailing"},
        {"\\kern", ""},
    };
    // Accents nested past any word's need cost no stack.
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += "\\'{";
    nested += "e" + std::string(100000, '}');
    EXPECT_EQ(Readable_Title(nested), "");
    for (const TitleCase& c : cases) EXPECT_EQ(Readable_Title(c.source), c.shown) << c.source;
}

}  // namespace
