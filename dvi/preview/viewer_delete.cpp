/*
 * Checks whether the two ends of a range share one source special and posts a warning when they do
 * not. Viewer_Delete_Key chooses the range, from the selection or the caret, and leaves the
 * verdict to Check_Selection_Delete.
 */
#include "dvi/preview/viewer_delete.h"

#include "dvi/preview/caret_moves.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "lokadis/lokadis.h"

namespace {

// A null stop counts as having no source; lines start at 1, columns at 0.
bool has_source(const StopPoint* p) { return p && p->file_special != 0 && p->line > 0 && p->column >= 0; }

}  // namespace

int Check_Selection_Delete(int first, int second) {
    const StopPoint* a = Preview_Stop(first);
    const StopPoint* b = Preview_Stop(second);
    if (!has_source(a)) {
        Preview_Post("DELETE-WARNING: First Stop Point has no defined source", "", LKD_KIND_WARNING);
        return 0;
    }
    if (!has_source(b)) {
        Preview_Post("DELETE-WARNING: Second Stop Point has no defined source", "", LKD_KIND_WARNING);
        return 0;
    }
    if (a->file_special == b->file_special) return 1;
    Preview_Post("DELETE-WARNING: Can't delete not continuous stuff", "", LKD_KIND_WARNING);
    return 0;
}

void Viewer_Delete_Key(bool word) {
    const PreviewSelection& selection = Preview_Selection();
    if (selection.active) {
        if (!Check_Selection_Delete(selection.first, selection.last) && Preview.shell.run_procedure)
            Preview.shell.run_procedure("(Can't delete incomplete syntax construction.) BellMsg");
        return;
    }
    const int caret = Preview.caret_stop_index;
    if (!Preview_Stop(caret)) return;  // no caret on the pages shown
    const int next = Caret_Move_Target(word ? CaretMove::NextRun : CaretMove::NextPosition, caret);
    // A negative target ends it silently. The result is dropped, so a refusal from the caret posts
    // its warning but rings no bell.
    if (next >= 0) Check_Selection_Delete(caret, next);
}
