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

// The formulas of a text after a change, found again from `old`, those of
// the text before it: the text before `changed_from` (the changed line's
// start) is as it was, and from `new_tail` on it is the old text from
// `old_tail` on (both line starts). Only the part the change can reach is
// scanned; the result is that of Source_Math_Spans(text).
std::vector<MathSpan> Update_Math_Spans(const std::string& text, const std::vector<MathSpan>& old,
                                        size_t changed_from, size_t old_tail, size_t new_tail);

// Whether the offset lies inside one of the spans (delimiters included).
bool In_Math_Span(const std::vector<MathSpan>& spans, size_t offset);
