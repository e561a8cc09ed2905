/*
 * Remembers one source range and turns it into a highlighted run of stop points, at once or after
 * a paint. Transfer_Source_Selection replaces the range, and Redraw_Source_Selection searches for
 * it again on the stop points of the new paint. Both report a change only when the selection goes
 * from shown to not shown or back.
 */
#include "dvi/preview/source_selection.h"

#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "lokadis/lokadis.h"

namespace {

struct SourceRange {
    bool kept = false;
    std::string file;
    int line1 = 0, column1 = 0, line2 = 0, column2 = 0;
};
SourceRange kept_range;

// The kept range highlighted on the paint's stop points: true when any of
// its characters is shown.
bool highlight_kept() {
    int first = -1, last = -1;
    const SourceRange range = kept_range;
    const bool found = Search_Selection(range.file, range.line1, range.column1, range.line2, range.column2,
                                        &first, &last) != 0;
    // The search gives an inclusive last index and the selection an exclusive end: 12 and 15
    // become [12, 16).
    Set_Preview_Selection(found ? first : -1, found ? last + 1 : -1);
    kept_range = range;  // setting the selection forgets it
    return found;
}

}  // namespace

void Forget_Source_Selection() { kept_range = SourceRange{}; }

void Transfer_Source_Selection(const std::string& file, int line1, int column1, int line2, int column2,
                               bool invalidated) {
    Preview_Post("update(): ", "Transfer changed selection to Preview", LKD_KIND_PLAIN);
    const bool was_shown = Preview_Selection().active;
    // Must precede storing the new range, because setting the selection forgets the kept one.
    Set_Preview_Selection(-1, -1);
    const bool empty = line1 > line2 || (line1 == line2 && column1 >= column2);
    if (!empty) kept_range = SourceRange{true, file, line1, column1, line2, column2};
    bool shown = false;
    // An invalidated range counts as shown although its highlight waits for the next paint.
    if (!empty) shown = invalidated || highlight_kept();
    if (shown != was_shown) Selection_Changed("update()");
}

void Redraw_Source_Selection() {
    if (!kept_range.kept) return;
    const bool was_shown = Preview_Selection().active;
    if (highlight_kept() != was_shown) Selection_Changed("Display_Paint");
}
