#include "dvi/preview/preview_stops.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <utility>

#include "dvi/dvi_document.h"
#include "dvi/dvi_reader.h"
#include "dvi/source_special.h"
#include "dvi/stop_point_columns.h"
#include "dvi/preview/page_placement.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_source_texts.h"
#include "dvi/preview/preview_stops_virtual.h"
#include "dvi/preview/page_spelling.h"
#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"

namespace {

StopPointList shown_stops;
StopPointList scratch;
// The caret by page across a paint.
PagePosition caret_position;
bool caret_on_page = false;
int caret_index_at_begin = -2;
const PagePlacement* shown_placements = nullptr;
int shown_placement_count = 0;

constexpr int HIT_DISTANCE = 1000;      // squared pixels
constexpr int COLUMN_DISTANCE = 20;

const StopPoint& at(int index) { return shown_stops.points[static_cast<size_t>(index)]; }

bool valid_index(int index) { return index >= 0 && index < shown_stops.count; }

// The first record of the (line, column) group that holds index.
int group_start(int index)
{
    while (index > 0 && Same_Source_Position(at(index - 1), at(index)))
        --index;
    return index;
}

// The first of the characters commands typeset after the words of a line
// (their columns guessed: where those words reached), when index is one of
// them. The guess stands for all of it, up to the next place read from the
// source: a citation's number, and after it a bibliography's heading and
// labels, carry the column the words before the \cite reached, or one more.
int guessed_run_start(int index)
{
    while (index > 0 && at(index).column_guessed && at(index - 1).column_guessed &&
           at(index - 1).line == at(index).line && at(index - 1).file_special == at(index).file_special)
        --index;
    return index;
}

// Source positions in one order: line, then column.
long source_key(int line, int column) { return static_cast<long>(line) * 65536 + column; }

// Whether stop points come from one source file, each file special's
// name read and compared once. An empty name takes every file.
class SourceFileFilter {
public:
    explicit SourceFileFilter(std::string file) : file_(std::move(file)) {}
    bool operator()(const StopPoint& p)
    {
        if (file_.empty())
            return true;
        for (const auto& v : verdicts_)
            if (v.first == p.file_special)
                return v.second;
        const std::string name = Stop_Source_File(p);
        const std::string folder = Preview.document ? DVI_Directory(Preview.document) : std::string("/");
        const bool same = !name.empty() && Same_Source_File(name, file_, folder);
        verdicts_.emplace_back(p.file_special, same);
        return same;
    }

private:
    std::string file_;
    std::vector<std::pair<uint32_t, bool>> verdicts_;
};

// The source of the thing the last hit test found.
HitRange last_hit;
// Whether the caret was last on a character typeset in math.
bool caret_in_math = false;

// What a hit on index stands for in the source: its group of characters
// set from one source position, up to the next position of the file
// typeset after it (the whole "\LaTeX" for its logo).
HitRange group_range(int index)
{
    const int start = group_start(index);
    const StopPoint& first = at(start);
    if (!Stop_Has_Source(first) || first.column <= 0)
        return {};
    HitRange range{true, first.file_special, first.line, first.column, first.line, first.column};
    int next = start;
    while (next < shown_stops.count && Same_Source_Position(at(next), first))
        ++next;
    if (next < shown_stops.count && Stop_Has_Source(at(next)) && at(next).file_special == first.file_special
        && at(next).column > 0 && source_key(at(next).line, at(next).column) > source_key(first.line, first.column)) {
        range.line2 = at(next).line;
        range.column2 = at(next).column;
    }
    return range;
}

// A point inside the box of a picture (a box entry and the record after
// it): the nearer end, and the picture's source between the two ends'
// positions when both are of one file. -1 when no box holds the point.
int box_hit(int x, int y)
{
    for (int i = 0; i + 1 < shown_stops.count; ++i) {
        const StopPoint& box = at(i);
        const StopPoint& next = at(i + 1);
        if (box.code != STOP_BOX_ENTRY || x < box.x || x > next.x || y > box.y || y < box.y - box.height)
            continue;
        if (box.file_special == next.file_special && Stop_Has_Source(box) && Stop_Has_Source(next))
            last_hit = HitRange{true, box.file_special, box.line, box.column, next.line, next.column};
        return x - box.x <= next.x - x ? i : i + 1;
    }
    return -1;
}

// Mode 2 of Set_SP_Caret: the topmost of the caret and the selection's
// start goes 16 pixels below the window's top when the caret's line then
// still shows; else the caret's line goes to the window's bottom.
void scroll_caret_with_selection(const StopPoint& caret, int height)
{
    int top = caret.y - height;
    const PreviewSelection& selection = Preview_Selection();
    if (selection.active && valid_index(selection.first)) {
        const StopPoint& first = at(selection.first);
        top = std::min(top, first.y - (first.height > 0 ? first.height : 10));
    }
    const int bottom = caret.y + height / 3;
    const int delta = bottom - top + 16 > Preview.slide.window_height ? bottom + 8 - Preview.slide.window_height
                                                                       : top - 16;
    Scroll_Preview(false, SCROLL_TO, Preview.slide.scroll_y + delta);
}

}  // namespace

StopPointList& Preview_Stops() { return shown_stops; }
StopPointList& Preview_Scratch_Stops() { return scratch; }
const StopPoint* Preview_Stop(int index) { return valid_index(index) ? &at(index) : nullptr; }

void Begin_Stop_Paint(const PagePlacement* placements, int count)
{
    caret_position = PagePosition{};
    caret_position.index = caret_index_at_begin = Preview.caret_stop_index;
    caret_on_page = Preview.caret_stop_index >= 0
        && Slide_To_Page_Pos(&caret_position, placements, count) != 0;
    shown_stops.count = 0;
    shown_stops.files.clear();
}

void Append_Page_Stops(const StopPoint* points, int count,
                       const std::vector<std::pair<uint32_t, std::string>>& files, int x, int y)
{
    for (int i = 0; i < count && shown_stops.count < STOP_POINT_LIMIT; ++i) {
        StopPoint p = points[i];
        p.x += x;
        p.y += y;
        shown_stops.points[static_cast<size_t>(shown_stops.count++)] = p;
    }
    for (const auto& entry : files)
        if (Stop_File_Name(shown_stops, entry.first).empty())
            shown_stops.files.push_back(entry);
}

void End_Stop_Paint(const PagePlacement* placements, int count)
{
    shown_placements = placements;
    shown_placement_count = count;
    if (Preview.caret_stop_index != caret_index_at_begin) {
        // Put on this paint's stop points while it drew (a found match).
        Set_SP_Caret(0);
    } else if (caret_on_page && Page_To_Slide_Pos(&caret_position, placements, count)) {
        Preview.caret_stop_index = caret_position.index;
        Set_SP_Caret(0);
    } else if (Preview.caret_stop_index >= 0) {
        // The caret's page is no longer shown.
        Preview.caret_stop_index = -1;
        if (Preview.window.set_caret)
            Preview.window.set_caret(Preview.window.window, -10, -10, 2, 10);
    }
    Report_Caret_Math("EndPaint", true);
}

const PagePlacement* Shown_Placements(int* count)
{
    *count = shown_placement_count;
    return shown_placements;
}

void Complete_Page_Stops(StopPointList* list)
{
    for (int i = 1; i < list->count; ++i)
        if (list->points[static_cast<size_t>(i)].height == 0)
            list->points[static_cast<size_t>(i)].height = list->points[static_cast<size_t>(i) - 1].height;
    const SourceTextLookup sources = Page_Source_Texts();
    Resolve_Stop_Columns(list, 0, sources);
    Add_Virtual_StopPoints(list, 0, sources);
}

std::string Stop_Source_File(const StopPoint& point)
{
    if (point.file_special == 0)
        return "";
    const std::string& known = Stop_File_Name(shown_stops, point.file_special);
    if (!known.empty() || !Preview.document)
        return known;
    char text[512];
    if (!DVI_Read_Special(Preview.document, point.file_special, text, sizeof text))
        return "";
    return Parse_Source_Special(text).file;
}

int Find_StopPoint_At(int x, int y, bool forced)
{
    last_hit = HitRange{};
    Remember_Misspelled_Hit(shown_stops, -1);
    const int in_box = box_hit(x, y);
    if (in_box >= 0)
        return in_box;
    const long limit = forced ? 100000000L : HIT_DISTANCE;
    long best = LONG_MAX;
    int found = -1;
    for (int i = 0; i < shown_stops.count; ++i) {
        const StopPoint& p = at(i);
        // The middle of the glyph's box, not its origin on the baseline.
        const long dx = x - p.x;
        const long dy = y - (p.y - p.height / 2);
        const long d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            found = i;
        }
    }
    if (found < 0 || best >= limit)
        return -1;
    Remember_Misspelled_Hit(shown_stops, found);
    // A character whose special gave a file but no line stands for its
    // group; characters of a page without source specials stand alone.
    if (at(found).line == 0 && at(found).file_special != 0)
        found = group_start(found);
    last_hit = group_range(found);
    return found;
}

const HitRange& Last_Hit_Range() { return last_hit; }

int Caret_At_Point(int x, int y)
{
    const int index = Find_StopPoint_At(x, y, false);
    if (index < 0)
        return 0;
    // The selection stays: a right click's menu copies it.
    DVI_Update_Caret(index, -1);
    return 1;
}

int Set_SP_Caret(int mode)
{
    const int index = Preview.caret_stop_index;
    if (!valid_index(index))
        return 0;
    const StopPoint& p = at(index);
    const int height = p.height > 0 ? p.height : 10;
    if (mode == 2) {
        scroll_caret_with_selection(p, height);
        return 1;  // the repaint places the caret
    }
    if (mode == 1) {
        const int x = p.x, top = p.y - height, bottom = p.y + height / 3;
        // A caret left or right of the window (a line wider than the
        // window, typed on at its end) comes to the window's middle, so
        // that the next keys typed there show too.
        const int width = Preview.slide.window_width;
        const bool off_left = x - 1 < 0, off_right = x + 8 > width;
        if (off_left || off_right) {
            Preview_Post("Set_SP_Caret: ", off_left ? "Move Left" : "Move Right", LKD_KIND_PLAIN);
            Scroll_Preview(true, SCROLL_TO, Preview.slide.scroll_x + x - width / 2);
        }
        if (top < 0) {
            Preview_Post("Set_SP_Caret: ", "Move Up", LKD_KIND_PLAIN);
            Scroll_Preview(false, SCROLL_TO, Preview.slide.scroll_y + top - 8);
            return 1;  // the repaint places the caret
        }
        if (bottom + 8 > Preview.slide.window_height) {
            Preview_Post("Set_SP_Caret: ", "Move Down", LKD_KIND_PLAIN);
            Scroll_Preview(false, SCROLL_TO,
                           Preview.slide.scroll_y + bottom + 8 - Preview.slide.window_height);
            return 1;
        }
        if (off_left || off_right) return 1;
    }
    if (Preview.window.set_caret)
        Preview.window.set_caret(Preview.window.window, p.x - 1, p.y - height, 2, 4 * height / 3);
    return 1;
}

bool Caret_In_Math()
{
    const int index = Preview.caret_stop_index;
    if (valid_index(index) && Stop_Has_Source(at(index)))
        caret_in_math = (at(index).flags & STOP_MATH) != 0;
    return caret_in_math;
}

void Report_Caret_Math(const char* tag, bool only_on_change)
{
    const bool was = caret_in_math;
    const int index = Preview.caret_stop_index;
    if (!Preview.shell.math_caret || !valid_index(index) || !Stop_Has_Source(at(index)))
        return;
    if (Caret_In_Math() != was || !only_on_change)
        Preview.shell.math_caret(caret_in_math, tag);
}

int DVI_Update_Caret(int index, int mode)
{
    if (!valid_index(index))
        return 0;
    const int anchor = mode > 0 ? Selection_Anchor(Preview.caret_stop_index) : -1;
    if (mode == 0)
        DVI_Hide_Selection();
    Preview.caret_stop_index = index;
    Report_Caret_Math("DVI_Update_Caret", true);
    const StopPoint& p = at(index);
    const std::string file = Stop_Source_File(p);
    char line[128];
    std::snprintf(line, sizeof line, "SP %s Col=%d, Line=%d, File=", (p.flags & STOP_MATH) ? "Math" : "Text",
                  p.column, p.line);
    Preview_Post(line, file.c_str(), LKD_KIND_PLAIN);
    if (anchor >= 0 && Extend_Selection(anchor, index) > 0)
        return 1;  // the editor's selection and caret follow
    if (!Stop_Has_Source(p) || file.empty()) {
        Preview_Post("DVI_Update_Caret ", "No Src", LKD_KIND_PLAIN);
        Set_SP_Caret(1);
        return 0;
    }
    const int shown_source = Preview.shell.show_source
        ? Preview.shell.show_source(p.file_special, file.c_str(), p.line, p.column > 0 ? p.column : 1)
        : -1;
    if (shown_source < 0)
        Preview_Post("WARNING: not found source file: ", file.c_str(), LKD_KIND_WARNING);
    if (shown_source <= 0)
        Set_SP_Caret(1);
    return shown_source >= 0 ? 1 : 0;
}

int Find_Source_StopPoint(const std::string& file, int line, int column, int start)
{
    if (shown_stops.count == 0)
        return -1;
    if (start < 0 || start >= shown_stops.count)
        start = 0;
    SourceFileFilter in_file(file);
    int best = -1, best_distance = COLUMN_DISTANCE;
    for (int step = 0; step < shown_stops.count; ++step) {
        for (int index : {start - step, start + step}) {
            if (index < 0 || index >= shown_stops.count || (step == 0 && index != start))
                continue;
            const StopPoint& p = at(index);
            if (p.line != line || p.column <= 0 || !in_file(p))
                continue;
            const int distance = std::abs(p.column - column);
            if (distance < best_distance) {
                best_distance = distance;
                best = index;
            }
        }
        if (best_distance == 0)
            break;
    }
    return best < 0 ? -1 : guessed_run_start(group_start(best));
}

int Preview_Follow_Source(const std::string& file, int line, int column)
{
    const int index = Find_Source_StopPoint(file, line, column, Preview.caret_stop_index);
    if (index < 0) {
        Preview_Post("WARNING: update(): ", "Search_StopPoint has no found it.", LKD_KIND_PLAIN);
        return 0;
    }
    Preview.caret_stop_index = index;
    Set_SP_Caret(0);
    Report_Caret_Math("update", false);
    return 1;
}

int Search_Selection(const std::string& file, int line1, int column1, int line2, int column2, int* first, int* last)
{
    Preview_Post("INFO: Search_Selection file: ", file.empty() ? "(undefined source)" : file.c_str(),
                 LKD_KIND_RUN);
    const long start = source_key(line1, column1), end = source_key(line2, column2);
    *first = *last = -1;
    SourceFileFilter in_file(file);
    for (int i = 0; i < shown_stops.count; ++i) {
        const StopPoint& p = at(i);
        if (!Stop_Is_Char(p) || !Stop_Has_Source(p) || p.column <= 0)
            continue;
        const long key = source_key(p.line, p.column);
        if (key < start || key >= end || !in_file(p))
            continue;
        if (*first < 0)
            *first = i;
        *last = i;
    }
    return *first >= 0 ? 1 : 0;
}

int Match_StopPoints(const std::string& file, int line, int column, int* before, int* after)
{
    const long target = source_key(line, column);
    long before_key = -1, after_key = LONG_MAX;
    *before = *after = -1;
    SourceFileFilter in_file(file);
    for (int i = 0; i < shown_stops.count; ++i) {
        const StopPoint& p = at(i);
        if (!Stop_Is_Char(p) || !Stop_Has_Source(p) || p.column <= 0 || !in_file(p))
            continue;
        const long key = source_key(p.line, p.column);
        if (key <= target && key > before_key) {
            before_key = key;
            *before = i;
        } else if (key > target && key < after_key) {
            after_key = key;
            *after = i;
        }
    }
    if (*before < 0 || *after < 0) {
        char text[128];
        std::snprintf(text, sizeof text, "Pre=%d(%d.%d), Post=%d(%d.%d)", *before,
                      *before < 0 ? 0 : at(*before).line, *before < 0 ? 0 : at(*before).column, *after,
                      *after < 0 ? 0 : at(*after).line, *after < 0 ? 0 : at(*after).column);
        Preview_Post("WARNING: One of matchers is not found: ", text, LKD_KIND_WARNING);
        return 0;
    }
    return 1;
}
