#include "dvi/preview/preview_stops_virtual.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"

namespace {

bool same_file(const StopPointList& list, const StopPoint& a, const StopPoint& b)
{
    return a.file_special == b.file_special
        || Stop_File_Name(list, a.file_special) == Stop_File_Name(list, b.file_special);
}

// Whether the source goes on past the marker before the next record: the
// next record is of another file, on a later line, or more than one
// column further on the marker's line.
bool gap_after(const StopPointList& list, const StopPoint& marker, const StopPoint* next)
{
    if (!next || !same_file(list, marker, *next) || next->line > marker.line)
        return true;
    return next->line == marker.line && next->column > marker.column + 1;
}

// The source place a virtual stop point after the marker stands for;
// false when the source has no blank or line end there.
bool virtual_place(const StopPointList& list, const StopPoint& marker, const StopPoint* next,
                   const SourceTextLookup& sources, int* line, int* column)
{
    const SourceText* source = sources(Stop_File_Name(list, marker.file_special));
    if (!source)
        return false;
    const std::vector<std::string>& lines = source->lines;
    if (marker.line > static_cast<int>(lines.size()))
        return false;
    const std::string& text = lines[static_cast<size_t>(marker.line) - 1];
    const size_t at = static_cast<size_t>(marker.column) - 1;
    if (at < text.size()) {
        if (text[at] != ' ' && text[at] != '\t')
            return false;
        *line = marker.line;
        *column = marker.column + 1;
        return true;
    }
    // The line's end: the next line's start, unless the next record
    // already stands there or no line follows.
    if (marker.line >= static_cast<int>(lines.size()))
        return false;
    if (next && same_file(list, marker, *next) && next->line == marker.line + 1 && next->column == 1)
        return false;
    *line = marker.line + 1;
    *column = 1;
    return true;
}

// Halfway to the next record on the marker's baseline; else one step on
// as far as from the record before; else half a glyph height on.
int32_t virtual_x(const StopPoint& marker, const StopPoint* before, const StopPoint* next)
{
    if (next && next->y == marker.y)
        return marker.x + (next->x - marker.x) / 2;
    if (before && before->y == marker.y)
        return marker.x + (marker.x - before->x);
    return marker.x + (marker.height > 0 ? marker.height / 2 : 10);
}

}  // namespace

int Add_Virtual_StopPoints(StopPointList* list, int first, const SourceTextLookup& lookup)
{
    const auto start = std::chrono::steady_clock::now();
    if (first < 0 || first >= list->count)
        return 0;
    const std::vector<StopPoint> page(list->points.begin() + first, list->points.begin() + list->count);
    std::vector<StopPoint> merged;
    merged.reserve(page.size());
    int added = 0;
    bool lost = false;
    for (size_t i = 0; i < page.size(); ++i) {
        const StopPoint& p = page[i];
        merged.push_back(p);
        if (p.code != STOP_RUN_END || (p.flags & STOP_MATH) || !Stop_Has_Source(p) || p.column <= 0)
            continue;
        const StopPoint* next = i + 1 < page.size() ? &page[i + 1] : nullptr;
        int line = 0, column = 0;
        if (!gap_after(*list, p, next) || !virtual_place(*list, p, next, lookup, &line, &column))
            continue;
        if (list->count + added >= STOP_POINT_LIMIT) {
            lost = true;
            continue;
        }
        StopPoint point = p;
        point.line = line;
        point.column = column;
        point.x = virtual_x(p, i > 0 ? &page[i - 1] : nullptr, next);
        merged.push_back(point);
        ++added;
    }
    std::copy(merged.begin(), merged.end(), list->points.begin() + first);
    list->count = first + static_cast<int>(merged.size());
    if (lost)
        Preview_Post("WARNING: StopPoints Array is full. ", "Virtual points lost.", LKD_KIND_WARNING);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    char text[96];
    std::snprintf(text, sizeof text, " %d points for %d in %d ms", added, static_cast<int>(page.size()),
                  static_cast<int>(ms.count()));
    Preview_Post("Added Virtual ", text, LKD_KIND_PLAIN);
    return added;
}
