// Filling the stop-point list while a page is drawn: source specials set
// the source position, each run of characters adds its records and an end
// marker.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dvi/source_special.h"
#include "dvi/stop_points.h"

namespace {

// Null except while a StopPointRecording is alive.
StopPointList* recording = nullptr;

// 1 pt in DVI units: a wider gap between runs separates words.
constexpr int32_t WORD_GAP = 65536;

// Stop_File_Name returns a reference, so its empty answer needs a string that outlives the call.
const std::string no_name;

// Keeps one entry per offset: drawing the same special again replaces the name instead of growing
// the list.
void remember_file(StopPointList* list, uint32_t offset, const std::string& name)
{
    for (auto& entry : list->files)
        if (entry.first == offset) {
            entry.second = name;
            return;
        }
    list->files.emplace_back(offset, name);
}

// Whether the run that begins at h on baseline v starts a new source unit
// after the previous run, whose end marker sits at list->count.
bool starts_new_unit(StopPointList* list, int32_t h, int32_t v, bool font_changed)
{
    // This marker got its line and column after the last character's step, so it holds the place
    // the next character would have. Three characters from column 10 with step 1 leave 13 here: a
    // run at 13 goes on, one at 20 is new.
    const StopPoint& marker = list->points[static_cast<size_t>(list->count)];
    const bool other_line = v != list->last_v;
    // Widened first, since the difference of two 32-bit positions can overflow. A move to the left
    // gives a negative gap, which separates nothing.
    const int64_t gap = static_cast<int64_t>(h) - list->last_end_h;
    SourceInfo& info = list->info;
    switch (info.kind) {
    case SourceInfoKind::OmColumn:
        return marker.line != info.line || marker.column != info.column;
    case SourceInfoKind::Compact: {
        // The marker is not counted yet, so count - 1 is the last character of the run before.
        const StopPoint* previous = list->count > 0 ? &list->points[static_cast<size_t>(list->count) - 1] : nullptr;
        if (previous && previous->column == info.column && previous->line == info.line
            && previous->file_special == info.file_special) {
            // On a font change Record_Stop_Run has already flipped the toggle; a second flip would
            // cancel it.
            if (!font_changed) {
                // After a hyphen a new baseline does not separate, so a word broken across lines
                // keeps one toggle value.
                const bool separated = previous->code == '-' ? (!other_line && gap > WORD_GAP)
                                                             : (other_line || gap > WORD_GAP);
                if (separated)
                    list->toggle = !list->toggle;
            }
            return false;
        }
        return marker.line != info.line || marker.column != info.column;
    }
    default: {
        const bool separate = other_line || gap > WORD_GAP;
        // Changes the shared position before the run's records are made, so call this once per
        // run.
        if (separate && info.kind == SourceInfoKind::OmLines)
            ++info.column;
        return separate;
    }
    }
}

StopPoint source_record(const SourceInfo& info, bool toggle)
{
    StopPoint p;
    // The offset sits above the three flag bits: offset 100 with math set gives 800 + 2 = 802, and
    // Stop_Info_Offset shifts back to 100.
    p.flags = (info.info_special << STOP_INFO_SHIFT) | (info.math ? STOP_MATH : 0u) | (toggle ? STOP_TOGGLE : 0u);
    p.file_special = info.file_special;
    p.line = info.line;
    p.column = info.column;
    return p;
}

}  // namespace

StopPointList* Stop_Recording_List() { return recording; }

// Remembering the former list lets recordings nest, provided they end in reverse order.
StopPointRecording::StopPointRecording(StopPointList* list) : previous_(recording) { recording = list; }

StopPointRecording::~StopPointRecording() { recording = previous_; }

// Count, points and files stay, so a page is appended to what the list holds. Clearing
// page_has_run keeps the first run from being compared with an older page's marker.
void Begin_Stop_Page(StopPointList* list, const SourceInfo& start)
{
    list->info = start;
    list->last_font = nullptr;
    list->page_has_run = false;
    list->last_v = list->last_end_h = 0;
}

void End_Stop_Page(StopPointList* list)
{
    if (list->page_has_run && list->count < STOP_POINT_LIMIT
        && list->points[static_cast<size_t>(list->count)].code == STOP_RUN_END)
        ++list->count;
    list->page_has_run = false;
}

bool Record_Source_Special(StopPointList* list, uint32_t offset, const std::string& text)
{
    const SourceSpecial special = Parse_Source_Special(text);
    SourceInfo& info = list->info;
    switch (special.kind) {
    case SourceSpecialKind::Compact:
        info.kind = SourceInfoKind::Compact;
        info.info_special = offset;
        info.column = special.column;
        info.step = special.step;
        info.math = special.math;
        // A negative line means the special gave none, and the line before stays in force.
        if (special.line >= 0)
            info.line = special.line;
        if (special.names_file) {
            // An empty name clears the file, after which Stop_Has_Source is false for new records.
            info.file_special = special.file.empty() ? 0 : offset;
            if (!special.file.empty())
                remember_file(list, offset, special.file);
        }
        return true;
    case SourceSpecialKind::Src:
        info.kind = SourceInfoKind::Src;
        info.info_special = info.file_special = offset;
        info.line = special.line;
        info.column = 0;
        info.step = 1;
        info.math = false;
        remember_file(list, offset, special.file);
        return true;
    case SourceSpecialKind::OmLines:
        info.kind = SourceInfoKind::OmLines;
        info.info_special = info.file_special = offset;
        info.line = special.line;
        info.column = 0;
        remember_file(list, offset, special.file);
        return true;
    case SourceSpecialKind::OmColumn:
        info.info_special = offset;
        info.column = special.column;
        // Line and file stay from earlier specials. Column 0 drops back to counting by gaps.
        info.kind = special.column != 0 ? SourceInfoKind::OmColumn : SourceInfoKind::OmLines;
        return true;
    default:
        return false;
    }
}

int Record_Stop_Run(StopPointList* list, const TeXFont* font, const uint32_t* codes, const int32_t* h,
                    int count, int32_t end_h, int32_t v, int32_t size, double hdiv, double vdiv)
{
    // The end marker needs a slot too: with 16380 points held, 3 characters put it at 16383, the
    // last index, and 4 are refused.
    if (!list || count <= 0 || list->count + count >= STOP_POINT_LIMIT)
        return -1;
    const bool font_changed = font != list->last_font;
    if (font_changed)
        list->toggle = !list->toggle;
    list->last_font = font;
    if (list->page_has_run && list->points[static_cast<size_t>(list->count)].code == STOP_RUN_END
        && starts_new_unit(list, h[0], v, font_changed))
        ++list->count;
    // Checked again because keeping the old marker moves the start up by one.
    if (list->count + count >= STOP_POINT_LIMIT)
        return -1;
    SourceInfo& info = list->info;
    // Three quarters of the font size, capped to fit 16 bits: size 655360 with vdiv 65536 gives
    // 7.5, rounded to 8.
    const int16_t height = static_cast<int16_t>(std::lround(std::min(32000.0, size * 0.75 / vdiv)));
    const int32_t y = static_cast<int32_t>(v / vdiv);
    const int first = list->count;
    for (int i = 0; i < count; ++i) {
        StopPoint p = source_record(info, list->toggle);
        // Clamped below the two reserved codes, so no character can pass for a marker or box
        // entry.
        p.code = static_cast<uint16_t>(codes[i] > 0xFFFD ? 0xFFFD : codes[i]);
        p.x = static_cast<int32_t>(h[i] / hdiv);
        p.y = y;
        p.height = height;
        list->points[static_cast<size_t>(first + i)] = p;
        // Column 0 means none and must not start counting.
        if (info.column > 0 && info.step > 0)
            info.column += info.step;
    }
    StopPoint marker = source_record(info, list->toggle);
    marker.code = STOP_RUN_END;
    marker.x = static_cast<int32_t>(end_h / hdiv);
    marker.y = y;
    marker.height = height;
    list->points[static_cast<size_t>(first + count)] = marker;
    // Leaves the marker just past the counted points, where the next run overwrites or keeps it.
    list->count = first + count;
    list->page_has_run = true;
    list->last_v = v;
    list->last_end_h = end_h;
    return first;
}

const std::string& Stop_File_Name(const StopPointList& list, uint32_t offset)
{
    for (const auto& entry : list.files)
        if (entry.first == offset)
            return entry.second;
    return no_name;
}
