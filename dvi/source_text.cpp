/*
 * Holds a source as lines and as one joined text, with line offsets and formula spans that must
 * change together with them. The constructor derives all of these from the lines; an edit narrows
 * itself to the lines that differ, splices them in and has the formulas found again from the old
 * ones. Line and column come from a search of the offsets. A lookup makes such texts on demand and
 * keeps them.
 */
#include "dvi/source_text.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <utility>

SourceText::SourceText(std::vector<std::string> logical_lines) : lines(std::move(logical_lines))
{
    line_start.reserve(lines.size());
    size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    // Room for what the user types next: a text made to its length is
    // copied whole, with the first touches of new memory, by the first key
    // that lengthens it (some 3 ms in a long document).
    text.reserve(size + size / 8 + 64);
    for (const std::string& line : lines) {
        line_start.push_back(text.size());
        text += line;
        text.push_back('\n');
    }
    math = Source_Math_Spans(text);
}

// With lines a, b, c, d, first 1, tail b, x and same_last 1, b is found unchanged and only c is
// replaced, by x.
void SourceText::replace_from(size_t first, std::vector<std::string>* tail, size_t same_last)
{
    first = std::min(first, lines.size());
    same_last = std::min(same_last, lines.size() - first);
    const size_t end = lines.size() - same_last;  // past the lines that may differ
    const size_t old_count = end - first;
    const size_t tail_count = tail->size();
    // The lines at either end of the tail that are as they were.
    size_t same_end = 0;
    while (same_end < old_count && same_end < tail_count
           && lines[end - 1 - same_end] == (*tail)[tail_count - 1 - same_end])
        ++same_end;
    size_t same_start = 0;
    // The two counts together stay within both ranges, so no line is matched twice: going from a,
    // a to a single a removes one line.
    while (same_start + same_end < old_count && same_start + same_end < tail_count
           && lines[first + same_start] == (*tail)[same_start])
        ++same_start;
    const size_t from = first + same_start;                       // the first changed line
    const size_t old_end = end - same_end;                        // past the old changed lines
    const size_t new_count = tail_count - same_start - same_end;  // the new changed lines
    if (from == old_end && new_count == 0)
        return;

    // Both offsets are read before text and line_start change; past the last line they are the
    // text's end, which is how lines are appended.
    const size_t changed_from = offset_of(from);
    const size_t old_tail = offset_of(old_end);
    std::string joined;
    std::vector<size_t> starts;
    starts.reserve(new_count);
    for (size_t k = same_start; k < same_start + new_count; ++k) {
        starts.push_back(changed_from + joined.size());
        joined += (*tail)[k];
        joined.push_back('\n');
    }
    text.replace(changed_from, old_tail - changed_from, joined);
    const size_t new_tail = changed_from + joined.size();

    // Runs before the erase, while old_end still indexes the old offsets. Subtracting first cannot
    // wrap, as these offsets are not below old_tail.
    for (size_t i = old_end; i < line_start.size(); ++i)
        line_start[i] = line_start[i] - old_tail + new_tail;
    line_start.erase(line_start.begin() + static_cast<std::ptrdiff_t>(from),
                     line_start.begin() + static_cast<std::ptrdiff_t>(old_end));
    line_start.insert(line_start.begin() + static_cast<std::ptrdiff_t>(from), starts.begin(), starts.end());

    // The changed lines trade places with the tail's, whose strings are
    // then the old ones.
    const size_t swapped = std::min(old_end - from, new_count);
    for (size_t k = 0; k < swapped; ++k)
        std::swap(lines[from + k], (*tail)[same_start + k]);
    if (old_end - from > swapped)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from + swapped),
                    lines.begin() + static_cast<std::ptrdiff_t>(old_end));
    else
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(from + swapped),
                     std::make_move_iterator(tail->begin() + static_cast<std::ptrdiff_t>(same_start + swapped)),
                     std::make_move_iterator(tail->begin() + static_cast<std::ptrdiff_t>(same_start + new_count)));

    // Needs the text already spliced, and math still holding the spans of the text before the
    // change.
    math = Update_Math_Spans(text, math, changed_from, old_tail, new_tail);
}

size_t SourceText::start_of(int line) const
{
    if (line < 1)
        return 0;
    if (static_cast<size_t>(line) > line_start.size())
        return text.size();
    return line_start[static_cast<size_t>(line) - 1];
}

void SourceText::position(size_t offset, int* line, int* column) const
{
    size_t lo = 0, hi = line_start.size();
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (line_start[mid] <= offset)
            lo = mid;
        else
            hi = mid;
    }
    *line = static_cast<int>(lo) + 1;
    *column = static_cast<int>(offset - line_start[lo]) + 1;
}

void SourceText::position_after(size_t offset, size_t* line_index, int* line, int* column) const
{
    size_t index = *line_index;
    // The walk below only goes forward, so an index out of range or a line starting past the
    // offset needs the full search.
    if (index >= line_start.size() || line_start[index] > offset) {
        position(offset, line, column);
        *line_index = static_cast<size_t>(*line) - 1;
        return;
    }
    while (index + 1 < line_start.size() && line_start[index + 1] <= offset)
        ++index;
    *line_index = index;
    *line = static_cast<int>(index) + 1;
    *column = static_cast<int>(offset - line_start[index]) + 1;
}

SourceTextLookup Source_Texts_From_Lines(SourceLinesLookup lines)
{
    // std::function needs a copyable callable, which a map of unique_ptr is not; being shared, the
    // map also serves the copies of the lookup.
    auto made = std::make_shared<std::map<std::string, std::unique_ptr<SourceText>>>();
    return [lines = std::move(lines), made](const std::string& file) -> const SourceText* {
        auto found = made->find(file);
        if (found == made->end()) {
            std::vector<std::string> read;
            std::unique_ptr<SourceText> text;
            // A failed or empty read leaves text null, and the null is stored too: this lookup
            // does not ask for the file again.
            if (!file.empty() && lines && lines(file, &read) && !read.empty())
                text = std::make_unique<SourceText>(std::move(read));
            found = made->emplace(file, std::move(text)).first;
        }
        return found->second.get();
    };
}
