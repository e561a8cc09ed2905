/*
 * Builds a LaTeX source in memory, line by line, and notes which of its lines an edit can be typed
 * before. All text goes through one writer that counts lines as it appends them, so the recorded
 * numbers match the finished text only while nothing bypasses it. Sentences are picked from a
 * fixed table by arithmetic on the section number, with no randomness, so the same arguments give
 * the same document.
 */
#include "bench_document.h"

#include <sstream>

namespace {

const char* const SENTENCES[] = {
    "The compositor sets the lines of a paragraph as a whole, weighing every break against the others.",
    "Figures such as 0123456789 and ligatures such as ffi, fl and ff appear in \\emph{italic} and \\textbf{bold}.",
    "A formula in the text, $\\sqrt{a^2+b^2}\\le |a|+|b|$, keeps the interline space unless it is too tall.",
    "Short words fill the gaps: a, an, the, of, to, in, on; long ones such as incomprehensibilities may hyphenate.",
    "When a page is full the output routine ships it out and the next one begins where the text left off.",
    "Footnotes, marks and inserts travel with the lines that hold them and land on the page those lines land on.",
    "Glue stretches and shrinks, penalties discourage breaks, and badness measures how far a line is from ideal.",
};
constexpr int SENTENCE_COUNT = sizeof SENTENCES / sizeof SENTENCES[0];

// The count rises by one per call of `line`, so a text passed in must hold no newline of its own,
// or every later recorded number would be too low.
class Writer {
public:
    void line(const std::string& text)
    {
        out_ << text << '\n';
        ++lines_;
    }
    // A paragraph of `count` lines, each of two sentences, then a blank line.
    void paragraph(int seed, int count, std::vector<int>* paragraph_lines)
    {
        for (int i = 0; i < count; ++i) {
            paragraph_lines->push_back(lines_ + 1);
            // Seed 1 starts with sentences 1 and 4. The factor 3 makes the pairing change with the
            // seed; at seed 3 both indices are 3 and the sentence appears twice.
            line(std::string(SENTENCES[(seed + i) % SENTENCE_COUNT]) + " " +
                 SENTENCES[(seed * 3 + i + 1) % SENTENCE_COUNT]);
        }
        line("");
    }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
    int lines_ = 0;
};

}  // namespace

BenchDocument Bench_Document(int sections, const std::string& figure)
{
    BenchDocument document;
    Writer w;
    w.line("\\documentclass{article}");
    w.line("\\usepackage{amsmath}");
    if (!figure.empty())
        w.line("\\usepackage{graphicx}");
    w.line("\\begin{document}");
    w.line("\\tableofcontents");
    w.line("");
    // Each section records seven lines, four from its first paragraph and three from its second.
    // With no sections the list stays empty.
    for (int s = 1; s <= sections; ++s) {
        std::string n = std::to_string(s);
        w.line("\\section{Section " + n + "}\\label{sec:" + n + "}");
        w.paragraph(s, 4, &document.paragraph_lines);
        // Section 1 has no predecessor, and a reference to section 0 would never resolve. This
        // line is not recorded as a place for edits.
        w.line(s > 1 ? "As section~\\ref{sec:" + std::to_string(s - 1) + "} on page~\\pageref{sec:" +
                           std::to_string(s - 1) + "} showed, and equation~\\eqref{eq:" + std::to_string(s - 1) +
                           "} states:"
                     : "The first section begins here.");
        w.line("\\begin{equation}\\label{eq:" + n + "}");
        w.line("  \\int_0^{" + n + "} x^2\\,dx = \\frac{" + n + "^3}{3}, \\qquad \\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}");
        w.line("\\end{equation}");
        w.line("");
        // The same parity test picks the closing line below; the two must agree or the
        // environments would not match.
        w.line(s % 2 ? "\\begin{itemize}" : "\\begin{enumerate}");
        for (int i = 0; i < 3; ++i)
            w.line("\\item " + std::string(SENTENCES[(s + i * 2) % SENTENCE_COUNT]));
        w.line(s % 2 ? "\\end{itemize}" : "\\end{enumerate}");
        w.line("");
        w.paragraph(s + 3, 3, &document.paragraph_lines);
        if (s % 3 == 0) {
            w.line("\\begin{center}\\begin{tabular}{|l|r|r|}\\hline");
            w.line("Item & Count & Share \\\\ \\hline");
            // Whole-number division gives shares of 50, 33, 25 and 20.
            for (int row = 1; row <= 4; ++row)
                w.line("Row " + std::to_string(row) + " & " + std::to_string(row * s) + " & " +
                       std::to_string(100 / (row + 1)) + "\\% \\\\");
            w.line("\\hline\\end{tabular}\\end{center}");
            w.line("");
        }
        // Sections 5, 15, 25 and so on get the figure, so a document of fewer than five sections
        // has none.
        if (!figure.empty() && s % 10 == 5) {
            w.line("\\begin{figure}[ht]\\centering");
            w.line("\\includegraphics[width=0.4\\textwidth]{" + figure + "}");
            w.line("\\caption{A figure of section " + n + "}\\label{fig:" + n + "}");
            w.line("\\end{figure}");
            w.line("Figure~\\ref{fig:" + n + "} belongs to section~\\ref{sec:" + n + "}.");
            w.line("");
        }
    }
    w.line("\\end{document}");
    document.text = w.text();
    return document;
}
