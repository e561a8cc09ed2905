// Which characters of a LaTeX source stand in a formula: the math mark
// that the page's characters take from their place in the source.
#include <gtest/gtest.h>

#include <string>

#include "dvi/source_math.h"

namespace {

struct MathCase {
    const char* text;
    const char* probe;  // the first occurrence of this text is tested
    bool in_math;
};

TEST(SourceMath, FormulasOfEachKindAndWhatIsNotOne) {
    const MathCase cases[] = {
        {"Some $x+y$ words", "x+y", true},
        {"Some $x+y$ words", "words", false},
        {"Some $x+y$ words", "$x", true},  // the delimiters belong to the formula
        {"a $$E=mc^2$$ b", "E=", true},
        {"a $$E=mc^2$$ b", " b", false},
        {"a \\(p\\) b \\[q\\] c", "p", true},
        {"a \\(p\\) b \\[q\\] c", "b", false},
        {"a \\(p\\) b \\[q\\] c", "q", true},
        {"a \\(p\\) b \\[q\\] c", "c", false},
        {"\\begin{equation}\nz = 1\n\\end{equation}\nafter", "z =", true},
        {"\\begin{equation}\nz = 1\n\\end{equation}\nafter", "after", false},
        {"\\begin{align*}\nw &= 2\n\\end{align*} text", "w &", true},
        {"\\begin{itemize}\n\\item one\n\\end{itemize}", "one", false},
        {"costs \\$5 and $n$ more", "5", false},   // an escaped dollar opens nothing
        {"costs \\$5 and $n$ more", "n$", true},
        {"% a $ in a comment\nplain $k$ then", "plain", false},
        {"% a $ in a comment\nplain $k$ then", "k$", true},
        {"open $x\n\nnext paragraph", "next", false},  // a blank line ends it
        {"line\\\\[2pt] text", "text", false},         // a line break with space
        {"unclosed $y and", "and", true},
    };
    for (const MathCase& c : cases) {
        const std::string text = c.text;
        const size_t at = text.find(c.probe);
        ASSERT_NE(at, std::string::npos) << c.probe;
        EXPECT_EQ(In_Math_Span(Source_Math_Spans(text), at), c.in_math) << '"' << c.text << "\" at " << c.probe;
    }
}

}  // namespace
