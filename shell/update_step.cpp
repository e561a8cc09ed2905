#include "shell/update_step.h"

#include <algorithm>
#include <cstdio>

#include "dvi/engine/tex_family.h"
#include "dvi/engine/tex_sync.h"
#include "dvi/preview/preview_state.h"
#include "dvi/time_record.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "shell/event_state.h"
#include "shell/status_update.h"
#include "shell/timing_trace.h"

namespace {

// The step's timings go to the time record of whoever times the program:
// in the messages window, which every program of the suite shares, they
// were five lines for each key that nobody could act on.
void timing_line(const char* text, double step_started = -1) {
    if (!Time_Record_On()) return;
    char line[128];
    if (step_started < 0)
        std::snprintf(line, sizeof line, "%s%g ms", text, Timing_Since());
    else
        std::snprintf(line, sizeof line, "%s%g ms (processed in %g ms)", text, Timing_Since(),
                      Timing_Since() - step_started);
    Time_Record_Line("update", line);
}

bool selection_moved(const Viewport* view) {
    return view->painted[2] != view->regionstart.line || view->painted[3] != view->regionstart.column ||
           view->painted[4] != view->regionend.line || view->painted[5] != view->regionend.column;
}

bool any_view_attached() {
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (b->views) return true;
    return false;
}

int follow_in_preview(Viewport* view, bool selection_changed) {
    TextBuffer* buffer = view->buffer;
    int logical_line = 0, logical_column = 0;
    buf_computelinecol(buffer, 0, view->cursor.line, view->cursor.column, &logical_line, &logical_column);
    const ShellPreviewLink& link = Shell_PreviewLink();
    // The edit drops the pages after the caret's and typesetting brings
    // them back: the page commands follow the count the key leaves.
    const PageCommandsHold page_commands;
    bool invalidated = false;
    if (buffer->firstmodline < buffer->lines && link.buffer_changed) invalidated = link.buffer_changed(buffer);
    // Typing ahead of the engine: the pages are typeset once, for the
    // caret after the last key.
    if (Shell_WindowHooks().typing_ahead && Shell_WindowHooks().typing_ahead()) return 0;
    const int found =
        link.caret_moved ? link.caret_moved(view, logical_line + 1, logical_column + 1, selection_changed, invalidated)
                         : 0;
    TeXLink::Toggle_Sync_Preview_Bar(found == 0);
    return found;
}

}  // namespace

void Update_ScrollOrigin(Viewport* view, int display_column, int row_margin, int column_margin) {
    if (view->rows < 2 * row_margin + 1) row_margin = 0;
    if (view->columns < 2 * column_margin + 1) column_margin = 0;
    if (view->rows < 1) return;
    int top = std::max(0, std::min(view->origin.line, view->cursor.line - row_margin));
    int left = std::max(0, std::min<int>(view->origin.column, display_column - column_margin));
    left = std::min(left, display_column);
    if (view->cursor.line + row_margin >= view->rows + top) top = view->cursor.line + row_margin - view->rows + 1;
    if (display_column + column_margin >= view->columns + left)
        left = display_column + column_margin - view->columns + 1;
    view->origin.line = top;
    view->origin.column = static_cast<int16_t>(left);
}

int update(Viewport* view) {
    const double started = Timing_Since();
    timing_line("Update started at ");
    int found = 0;
    if (view && buf_isview(view)) {
        const ShellWindowHooks& hooks = Shell_WindowHooks();
        if (view->cursor.line < 0) view->cursor.line = 0;
        if (view->cursor.column < 0) view->cursor.column = 0;
        const int display_column = buf_charcolumn(view->buffer, view->cursor.line, view->cursor.column);
        Update_ScrollOrigin(view, display_column, buf_scrollrows, buf_scrollcolumns);
        const bool scrolled = view->painted[0] != view->origin.line || view->painted[1] != view->origin.column;
        const bool selection_changed = selection_moved(view);
        if ((scrolled || selection_changed) && hooks.redraw) hooks.redraw(view);

        timing_line("Update - updateStatusBar at ");
        updateStatusBar(view);
        timing_line("Update - ScrUpdateCaret at ");
        if (hooks.update_caret) hooks.update_caret(view);
        timing_line("Update - ScrScrollUpdateBars at ");
        if (hooks.update_scroll_bars) hooks.update_scroll_bars(view);

        if (view->buffer->flags & BUF_TEXINPUT) found = follow_in_preview(view, selection_changed);
    } else if (!any_view_attached()) {
        updateStatusBar(nullptr);
    }
    // "tex.restart" asks during the event; the restart runs once it ended.
    if (TeXLink::Take_Restart_Request()) Shell_Events.restart_request = true;
    timing_line("Update ended at ", started);
    return found;
}
