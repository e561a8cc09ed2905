// Where a LaTeX source sets formulas: $...$, $$...$$, \(...\), \[...\]
// and the display environments of LaTeX and amsmath. TeX's own source
// specials do not say whether a character was typeset in math; the
// characters found again in their source take it from there.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One formula: the offsets of its opening and closing delimiter's first
// bytes (end is the text's size for a formula left open).
struct MathSpan {
    size_t begin = 0, end = 0;
};

// The formulas of a source text, in order. Comments and escaped dollars
// do not count; a blank line ends an inline formula left open, as TeX does.
std::vector<MathSpan> Source_Math_Spans(const std::string& text);

// Whether the offset lies inside one of the spans (delimiters included).
bool In_Math_Span(const std::vector<MathSpan>& spans, size_t offset);
