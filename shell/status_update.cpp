/*
 * Turns the state of a text view into status-bar text and calls of PostScript handlers, running a
 * handler only when its bit has changed. updateStatusBar writes the position, gets the mode from
 * Status_ModeIndex and the state bits from Status_StateWord, and compares both with the values of
 * the call before. Those values, last_mode and last_state, are shared by all views, so a switch of
 * view can run handlers too. The current view and the interpreter's dictionary stack are saved
 * before the handlers and put back after them.
 */
#include "shell/status_update.h"

#include "editor/positions.h"

#include <cstdio>

#include "editor/positions.h"
#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "shell/event_state.h"
#include "shell/shell_post.h"

namespace {

const char* const mode_texts[5] = {"View", "Edit", "Modified", "Saved", ""};
// Entry i belongs to state bit 1 << i, so the order must match the STATE_ values: ".Save" is entry
// 4 and STATE_SAVE is 16.
const char* const handler_names[6] = {".File", ".Select", ".Undo", ".Redo", ".Save", ".SaveAll"};
int32_t handler_ids[6];

int last_mode = 2;
int last_state = 0;

bool selection_nonempty(const Viewport* view) {
    return view->regionstart.line < view->regionend.line ||
           (view->regionstart.line == view->regionend.line && view->regionstart.column < view->regionend.column);
}

bool any_modified() {
    for (const TextBuffer* b = buf_first; b; b = b->next)
        if (b->flags & BUF_MODIFIED) return true;
    return false;
}

void set_field(int id, const char* text) {
    if (Shell_WindowHooks().status_text) Shell_WindowHooks().status_text(id, text);
}

// Runs one handler with its new bit; what it leaves on the stacks is
// reported and undone.
void run_handler(int row, bool value) {
    if (!PS_statusdict) return;
    if (!handler_ids[row]) handler_ids[row] = PS_intern(handler_names[row], 0);
    PSObject* handler = PS_lookup(PS_statusdict, handler_ids[row]);
    if (!handler) return;
    const PSObject procedure = *handler;
    const int depth = PS_dictcount;
    // Counted before the boolean is pushed, so a handler has to consume it; one left behind is
    // reported as garbage and dropped.
    const int count = PS_ocount;
    PS_dictstack[1] = PS_customdict;
    PS_DictStackChanged();
    PS_push_bool(value);
    if (int32_t error = PS_execobject(procedure, nullptr)) PS_handleerror(error);
    if (PS_dictcount < depth) Shell_Post("ERROR: Discard dictionaries lost by handler: ", handler_names[row], 1);
    else if (PS_dictcount > depth) Shell_Post("ERROR: Distroyed dictionary stack by handler: ", handler_names[row], 1);
    if (PS_dictcount != depth) {
        PS_dictcount = depth;
        PS_DictStackChanged();
    }
    if (PS_ocount != count) {
        Shell_Post("ERROR: Remove garbage returned by handler: ", handler_names[row], 1);
        // Only the depth is restored, not the contents: if 3 objects were there and 1 is left, two
        // nulls fill the gap.
        if (PS_ocount > count) PS_ocount = count;
        while (PS_ocount < count) PS_ostack[PS_ocount++] = PS_make_null();
    }
}

}  // namespace

// The first matching flag decides: a read-only buffer is "View" whatever else is set, and an
// edited one is "Saved" only once BUF_MODIFIED is gone.
int Status_ModeIndex(const Viewport* view) {
    if (!view || !view->buffer) return 4;
    const uint32_t flags = view->buffer->flags;
    if (flags & BUF_READONLY) return 0;
    if (flags & BUF_MODIFIED) return 2;
    if (flags & BUF_EDITED) return 3;
    return 1;
}

int Status_StateWord(const Viewport* view) {
    if (!view || !view->buffer) return 0;
    const TextBuffer* b = view->buffer;
    int word = STATE_FILE;
    if (selection_nonempty(view)) word |= STATE_SELECT;
    if (b->undogroup || (b->undoring && b->undoring[b->undoindex])) word |= STATE_UNDO;
    if (b->redolist) word |= STATE_REDO;
    if (b->flags & BUF_MODIFIED) word |= STATE_SAVE;
    // Another buffer's changes count here: an unmodified view with a selection and nothing to undo
    // or redo gives 1 + 2 + 32 = 35 while some other buffer is modified.
    if ((b->flags & BUF_MODIFIED) || any_modified()) word |= STATE_SAVEALL;
    return word;
}

int updateStatusBar(Viewport* view) {
    int state = 0;
    if (view) {
        // The file's line and the column in it, as the author finds them
        // (and as the engine and the messages name them), not the row
        // of the view's soft-wrapped pieces.
        int line = view->cursor.line, column = view->cursor.column;
        if (view->buffer) buf_computelinecol(view->buffer, 0, view->cursor.line, view->cursor.column, &line, &column);
        char position[48];
        std::snprintf(position, sizeof position, "%ld:%d", static_cast<long>(line) + 1, column + 1);
        set_field(301, position);
        // Leaves before last_mode and last_state are touched, so no handler runs and the next call
        // still compares with the older state.
        if (!view->buffer) return 0;
        const int mode = Status_ModeIndex(view);
        if (mode != last_mode) {
            set_field(303, mode_texts[mode]);
            last_mode = mode;
        }
        state = Status_StateWord(view);
    } else {
        set_field(301, mode_texts[4]);
        set_field(303, mode_texts[4]);
    }
    if (state != last_state) {
        TextBuffer* kept_buffer = psedit_buffer;
        Viewport* kept_view = psedit_view;
        PSDict* kept_second = PS_dictstack[1];
        const int kept_depth = PS_dictcount;
        PSEdit_SetCurrentView(view);
        // The exclusive or keeps just the changed bits: going from 1 to 35 gives 34, so rows 1 and
        // 5 run with true and ".File" stays quiet.
        for (int row = 0; row < 6; ++row)
            if ((state ^ last_state) & (1 << row)) run_handler(row, (state >> row) & 1);
        psedit_buffer = kept_buffer;
        psedit_view = kept_view;
        PS_dictstack[1] = kept_second;
        PS_dictcount = kept_depth;
        PS_DictStackChanged();
    }
    last_state = state;
    return 1;
}

void UpdateGUI() {
    Shell_Post("INFO: UpdateGUI ", "Begin", LKD_KIND_RUN);
    if (buf_isview(psedit_view)) {
        Shell_Post("INFO: UpdateGUI ", "updateStatusBar", LKD_KIND_RUN);
        updateStatusBar(psedit_view);
    }
    Shell_Post("INFO: UpdateGUI ", "End", LKD_KIND_RUN);
}
