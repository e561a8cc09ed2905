// The stop points of what the preview shows, and what works on them: the
// caret among the typeset characters, hit tests, and keeping page and
// source in step both ways.
//
// Each paint rebuilds the list from the pages it shows (each page's own
// list, recorded when the page was drawn and kept with its page image),
// moved to window pixels. The caret is an index into that list; a paint
// carries it over by (page, place on the page).
#pragma once

#include <string>

#include "dvi/stop_points.h"

struct PagePlacement;

// The paint's list (window pixels) and the list a page is drawn into.
StopPointList& Preview_Stops();
StopPointList& Preview_Scratch_Stops();
// The paint's stop point at index, or none.
const StopPoint* Preview_Stop(int index);

// Whether two stop points come from one source position.
inline bool Same_Source_Position(const StopPoint& a, const StopPoint& b)
{
    return a.line == b.line && a.column == b.column && a.file_special == b.file_special;
}

// A paint begins: the list is emptied, the caret remembered by page.
void Begin_Stop_Paint(const PagePlacement* placements, int count);
// A drawn page's stop points (page pixels) join the paint's list, moved
// by the page's origin.
void Append_Page_Stops(const StopPoint* points, int count,
                       const std::vector<std::pair<uint32_t, std::string>>& files, int x, int y);
// The paint ended: the caret index is found again and the caret placed.
// The placements stay the shown pages' until the next paint ends.
void End_Stop_Paint(const PagePlacement* placements, int count);
// The last paint's page placements (count records, then the end marker),
// or none before the first paint.
const PagePlacement* Shown_Placements(int* count);

// A freshly drawn page in the scratch list gets its source columns, its
// glyph-less heights and the stop points between its words.
void Complete_Page_Stops(StopPointList* list);

// The source file the stop point's special names, or "".
std::string Stop_Source_File(const StopPoint& point);

// The stop point nearest to the window point: within a squared distance
// of 1000 pixels (any distance when forced); -1 when none. A point on a
// picture's box takes the nearer of the box's two ends.
int Find_StopPoint_At(int x, int y, bool forced);

// The source of what the last hit test found, as 1-based positions of the
// file its file special names: a group of characters set from one source
// position runs to the next position typeset after it, a picture from the
// position before it to the one after it.
struct HitRange {
    bool found = false;
    uint32_t file_special = 0;
    int line1 = 0, column1 = 0;
    int line2 = 0, column2 = 0;
};
const HitRange& Last_Hit_Range();
// Moves the caret to the stop point under the point (and the editor to
// its source): 1 when one was hit.
int Caret_At_Point(int x, int y);

// The caret goes to stop point index and the editor to its source
// position. mode < 0 leaves the selection, 0 hides it, > 0 extends it.
// 1 when the editor found the source, else 0.
int DVI_Update_Caret(int index, int mode);
// Whether the caret is in math: the math mark of the last character with
// a source that the caret stood on.
bool Caret_In_Math();
// Tells the shell whether the caret's stop point is in math (tag: who
// moved the caret); with only_on_change, when that differs from the last
// caret's. Nothing without a caret on a character with a source.
void Report_Caret_Math(const char* tag, bool only_on_change);
// Places the window's caret on the caret's stop point; mode 1 scrolls it
// into view first (a caret left or right of the window to the window's
// middle, one above or below it 8 pixels inside); mode 2 always scrolls: the top of the selection (or
// of the caret's line) 16 pixels below the window's top, or the caret's
// line at the window's bottom when both do not fit. 1 when there is a
// caret stop point.
int Set_SP_Caret(int mode);

// The stop point nearest to a source position: same line, the least
// column distance below 20 (an exact column ends the search), looked for
// outward from start. file "" takes any file. The index of the first
// record of its (line, column) group, or -1.
int Find_Source_StopPoint(const std::string& file, int line, int column, int start);

// The characters that stand nearest around a source position: the first
// of the last position at or before it and the first of the next one
// after it (file "" takes any file). 1 when both exist.
int Match_StopPoints(const std::string& file, int line, int column, int* before, int* after);

// The typeset characters of a source range [(line1, column1), (line2,
// column2)) of file: the first and the last in page order. 1 when any.
int Search_Selection(const std::string& file, int line1, int column1, int line2, int column2, int* first, int* last);

// The editor's caret moved to (line, column) of file: the preview's caret
// follows when the position is on a page shown. 1 when it was found.
int Preview_Follow_Source(const std::string& file, int line, int column);
