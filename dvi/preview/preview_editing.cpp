/*
 * Turns pointer drags, caret moves and source positions into a selection of stop points on the
 * page, and passes selections and deletions on to the source through the shell's procedures. One
 * selection, held here as two stop point indices, is shared by it all. A drag goes from
 * Text_Tool_Begin to repeated Text_Tool calls and ends with the one that has release set. Keyboard
 * selection asks Selection_Anchor for the fixed end before the caret moves, then calls
 * Extend_Selection with the new caret. The deletions all end in DVI_DELETE, which checks the
 * source before touching it.
 */
#include "dvi/preview/preview_editing.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "dvi/preview/caret_moves.h"
#include "dvi/preview/preview_source_texts.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/selection_highlight.h"
#include "dvi/preview/source_selection.h"
#include "dvi/typeset_source_span.h"
#include "lokadis/lokadis.h"

namespace {

PreviewSelection selection;

}  // namespace

// Tells the script whether region commands apply. The flag is pushed first, and where then looks
// for EnableRegionCommands: if found, the dictionary is popped and the procedure takes the flag,
// otherwise the flag itself is popped, so the stack is left level either way.
void Selection_Changed(const char* by)
{
    Preview_Post("Selection changed by ", by, LKD_KIND_PLAIN);
    if (Preview.shell.run_procedure)
        Preview.shell.run_procedure(selection.active
                                        ? "true /EnableRegionCommands where { pop EnableRegionCommands } { pop } ifelse"
                                        : "false /EnableRegionCommands where { pop EnableRegionCommands } { pop } ifelse");
}

PreviewSelection& Preview_Selection() { return selection; }

// Sets or clears the selection without announcing it; callers follow with Selection_Changed where
// the script must know. Only first < last makes a selection, so -1, -1 clears it, and so do equal
// indices.
void Set_Preview_Selection(int first, int last)
{
    Forget_Source_Selection();
    selection = first < last ? PreviewSelection{true, first, last} : PreviewSelection{};
    Set_Selection_Highlight(first, last);
}

void DVI_Hide_Selection()
{
    if (!selection.active)
        return;
    Set_Preview_Selection(-1, -1);
    Selection_Changed("DVI_Hide_Selection");
}

int Text_Tool_Begin(TextToolState* state, int x, int y)
{
    if (Preview_Stops().count == 0)
        return 0;
    if (selection.active) {
        Set_Preview_Selection(-1, -1);
        Selection_Changed("Text_Tool");
    }
    // An anchor below 0 means the press met no stop point; Text_Tool then ignores the whole drag.
    state->anchor = state->current = Find_StopPoint_At(x, y, false);
    return state->anchor >= 0 ? 1 : 0;
}

int Text_Tool(TextToolState* state, int x, int y, bool release)
{
    if (state->anchor < 0)
        return release ? 1 : 0;
    const int at = Find_StopPoint_At(x, y, false);
    // Off any stop point the last one met stays current, so the highlight does not collapse while
    // the pointer crosses blank space.
    if (at >= 0)
        state->current = at;
    const int from = std::min(state->anchor, state->current), to = std::max(state->anchor, state->current);
    // The highlight follows the pointer: always anchor..current.
    Set_Selection_Highlight(from, to);
    if (!release)
        return 0;
    // A click without a drag ends here, with no selection made or announced.
    if (from == to)
        return 1;
    const std::string first_file = Stop_Source_File(*Preview_Stop(from)), last_file = Stop_Source_File(*Preview_Stop(to));
    if (first_file != last_file) {
        Preview_Post("WARNING: Selection among different files is disabled", "", LKD_KIND_WARNING);
        Set_Preview_Selection(-1, -1);
        state->current = state->anchor;
        return 1;
    }
    Set_Preview_Selection(from, to);
    Selection_Changed("Text_Tool");
    const StopPoint& a = *Preview_Stop(from);
    const StopPoint& b = *Preview_Stop(to);
    if (Stop_Has_Source(a) && Stop_Has_Source(b) && Preview.shell.select_source) {
        Preview_Post("Adjust Selection: ", "[Begin]", LKD_KIND_PLAIN);
        // The ends go in page order whichever way the drag went. A column below 1 is passed as 1.
        Preview.shell.select_source(a.file_special, first_file.c_str(), a.line, std::max(a.column, 1), b.line,
                                    std::max(b.column, 1));
        Preview_Post("Adjust Selection: ", "[End]", LKD_KIND_PLAIN);
    }
    return 1;
}

// Deletes the source between two stop points, given in page order. Gives 0 when an end has no
// usable source, the files differ or the shell has no delete procedure, -1 when the page does not
// show all of the source there, and otherwise the shell's own result.
int DVI_DELETE(int first, int second)
{
    const StopPoint* a = Preview_Stop(first);
    const StopPoint* b = Preview_Stop(second);
    if (!a || !Stop_Has_Source(*a) || a->column < 0) {
        Preview_Post("DELETE-WARNING: First Stop Point has no defined source", "", LKD_KIND_WARNING);
        return 0;
    }
    if (!b || !Stop_Has_Source(*b) || b->column < 0) {
        Preview_Post("DELETE-WARNING: Second Stop Point has no defined source", "", LKD_KIND_WARNING);
        return 0;
    }
    const std::string file = Stop_Source_File(*a);
    if (file != Stop_Source_File(*b)) {
        Preview_Post("DELETE-WARNING: Can't delete not continuous stuff", "", LKD_KIND_WARNING);
        return 0;
    }
    if (!Preview.shell.delete_source)
        return 0;
    const SourceText* source = Page_Source_Texts()(file);
    if (!source || !Source_Spells_Typeset(Preview_Stops(), first, second, *source)) {
        // A command's output (a reference's number), a comment, a place the
        // page cannot tell exactly: deleting there would take source text
        // the page does not show.
        Preview_Post("DELETE-WARNING: The page does not show all of the source text there", "", LKD_KIND_WARNING);
        return -1;
    }
    const int done = Preview.shell.delete_source(a->file_special, file.c_str(), a->line, std::max(a->column, 1),
                                                 b->line, std::max(b->column, 1));
    // The selection goes only after a positive result; a refused deletion leaves it in place.
    if (done > 0)
        DVI_Hide_Selection();
    return done;
}

int Delete_Forward(bool word)
{
    // A selection takes precedence over the caret, and word then has no effect.
    if (selection.active)
        return DVI_DELETE(selection.first, selection.last);
    const int caret = Preview.caret_stop_index;
    if (!Preview_Stop(caret))
        return 0;  // no caret on the pages shown
    const int next = Caret_Move_Target(word ? CaretMove::NextRun : CaretMove::NextPosition, caret);
    return next < 0 ? 0 : DVI_DELETE(caret, next);
}

int Delete_Backward(bool word)
{
    if (selection.active)
        return DVI_DELETE(selection.first, selection.last);
    const int caret = Preview.caret_stop_index;
    if (!Preview_Stop(caret))
        return 0;  // no caret on the pages shown
    const int previous = Caret_Move_Target(word ? CaretMove::PreviousRun : CaretMove::PreviousPosition, caret);
    // The target lies before the caret, so it goes first here, the reverse of Delete_Forward.
    return previous < 0 ? 0 : DVI_DELETE(previous, caret);
}

// Finds the end that stays put while the caret moves. With 4 to 9 selected and the caret at 9 the
// anchor is 4, so moving on to 10 selects 4 to 10. A caret at neither end drops the old selection
// and becomes the anchor itself; -1 means there is no caret stop point.
int Selection_Anchor(int caret)
{
    if (selection.active && caret == selection.first)
        return selection.last;
    if (selection.active && caret == selection.last)
        return selection.first;
    if (!Preview_Stop(caret))
        return -1;
    if (selection.active)
        Set_Preview_Selection(-1, -1);
    return caret;
}

int Extend_Selection(int anchor, int caret)
{
    const StopPoint* a = Preview_Stop(anchor);
    const StopPoint* b = Preview_Stop(caret);
    if (!a || !b)
        return 0;
    // The page selection is set before the source is looked at, so it stays even when the source
    // selection is rejected below.
    Set_Preview_Selection(std::min(anchor, caret), std::max(anchor, caret));
    Preview_Post("INFO: DVI_Update_Caret ", "DoSelection > 0", LKD_KIND_RUN);
    Selection_Changed("DVI_Update_Caret");
    if (!Stop_Has_Source(*a) || !Stop_Has_Source(*b) || !Preview.shell.select_source)
        return 0;
    const std::string anchor_file = Stop_Source_File(*a), caret_file = Stop_Source_File(*b);
    if (anchor_file != caret_file) {
        Preview_Post("WARNING: Selection rejected because of referencing on different files:", "", LKD_KIND_WARNING);
        Preview_Post("INFO: FIle0 = ", anchor_file.c_str(), LKD_KIND_RUN);
        Preview_Post("INFO: File1 = ", caret_file.c_str(), LKD_KIND_RUN);
        return -1;
    }
    Preview_Post("INFO: DVI_Update_Caret ", "Same file", LKD_KIND_RUN);
    // Anchor first, caret second, even when the caret lies earlier: unlike in Text_Tool, the
    // source range keeps its direction.
    return Preview.shell.select_source(b->file_special, caret_file.c_str(), a->line, std::max(a->column, 1),
                                       b->line, std::max(b->column, 1));
}

int DVI_Search(uint32_t file_special, int line, int column)
{
    // A stop point made only to carry file_special to the file name lookup. A file_special of 0
    // searches with an empty name, while a nonzero one that yields no name fails.
    StopPoint named;
    named.file_special = file_special;
    const std::string file = file_special ? Stop_Source_File(named) : std::string();
    int before = -1, after = -1;
    if ((file_special && file.empty()) || !Match_StopPoints(file, line, column, &before, &after)) {
        char where[64];
        std::snprintf(where, sizeof where, "f=%u,l=%d,c=%d", file_special, line, column);
        Preview_Post("WARNING: Can't find Source for: ", where, LKD_KIND_WARNING);
        return 0;
    }
    Preview.caret_stop_index = before;
    Set_SP_Caret(1);
    // The words around the place: back to the first character that the
    // source special of the one before it placed, on to the last that the
    // special of the one after it placed.
    int first = before, last = after;
    while (first > 0 && Stop_Info_Offset(*Preview_Stop(first - 1)) == Stop_Info_Offset(*Preview_Stop(before)))
        --first;
    // A run end, a box entry or the end of the list also stops this walk.
    while (Preview_Stop(last + 1) && Stop_Is_Char(*Preview_Stop(last + 1))
           && Stop_Info_Offset(*Preview_Stop(last + 1)) == Stop_Info_Offset(*Preview_Stop(after)))
        ++last;
    // One past the last character: with first 10 and last 15 the selection is 10 to 16. This also
    // keeps a single character from giving an empty range.
    Set_Preview_Selection(first, last + 1);
    Selection_Changed("DVI_Search");
    return 1;
}
