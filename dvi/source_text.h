// A source file as the stop points' source columns work on it: its
// logical lines, the same joined into one text (each line ending in a
// newline) with each line's start offset, and the formulas of that text.
// Making one reads the whole file; a caller that shows page after page of
// one unchanged source keeps it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dvi/source_math.h"

struct SourceText {
    std::vector<std::string> lines;
    std::string text;
    std::vector<size_t> line_start;  // line_start[i]: offset of line i + 1
    std::vector<MathSpan> math;      // the formulas, in order

    explicit SourceText(std::vector<std::string> logical_lines);

    // Becomes the text of its first `first` lines followed by *tail and
    // then its own last `same_last` lines, as one made of those lines
    // would be, working only on the lines that differ (typing changes a
    // line or two of a long text). The strings of *tail are taken; it is
    // left holding strings to reuse.
    void replace_from(size_t first, std::vector<std::string>* tail, size_t same_last = 0);

    // The offset where 1-based line begins (0 before the first line, the
    // text's end after the last).
    size_t start_of(int line) const;
    // 1-based line and column of an offset.
    void position(size_t offset, int* line, int* column) const;
    // The same for the offsets of one word in turn: each is looked for
    // from the line the one before lay on (*line_index, 0-based, which it
    // then receives), a step or two instead of a search of all the lines.
    void position_after(size_t offset, size_t* line_index, int* line, int* column) const;

private:
    // The offset where the 0-based line begins, the text's end past the last.
    size_t offset_of(size_t index) const { return index < line_start.size() ? line_start[index] : text.size(); }
};

// Fills the logical lines of a source file (soft-wrapped pieces joined by
// one blank, as the engine reads them); false when it cannot be had.
using SourceLinesLookup = std::function<bool(const std::string& file, std::vector<std::string>* lines)>;

// The source text of a file, or none when it cannot be had or is empty.
// What it returns stays valid while the lookup lives.
using SourceTextLookup = std::function<const SourceText*(const std::string& file)>;

// A lookup that makes each file's text from its lines once, on first use.
SourceTextLookup Source_Texts_From_Lines(SourceLinesLookup lines);
