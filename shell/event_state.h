// The state that script events, the update step and the timers share.
// Everything here lives on the GUI thread.
#pragma once

struct TextBuffer;
struct Viewport;

// The rectangle a popup is placed against: the text caret during "KeyDown",
// a clicked toolbar tool, or a docked bar (side 1..4: top, bottom, left,
// right). side 0: nothing valid.
struct CaretAnchor {
    int side;
    int left, right, top, bottom;
};

struct ShellEventState {
    int run_level;           // events running now
    Viewport* current_view;  // the event's view, read by the editor's operators
    TextBuffer* current_buffer;
    bool viewless;             // the event came without a view
    Viewport* main_source_view;  // the text view typesetting runs on
    bool restart_request;      // set during an event to restart the engine after it
    int prolog_counter;        // positive while the prolog runs: events are ignored
    int busy;                  // non-zero while the preview prints, exports or draws
    CaretAnchor anchor;
};
extern ShellEventState Shell_Events;

// Services of windows that other parts of the program provide; an empty
// slot means that window does not exist in this build.
struct ShellWindowHooks {
    // The screen rectangle of the caret of the view's text window (view
    // none: the preview's caret); false when there is no visible caret.
    bool (*caret_rect)(Viewport* view, CaretAnchor* out);
    // The text view's redraw of the whole window, its caret and its
    // scroll bars.
    void (*redraw)(Viewport* view);
    void (*update_caret)(Viewport* view);
    void (*update_scroll_bars)(Viewport* view);
    // Writes a status-bar field (ids 301..307).
    void (*status_text)(int field_id, const char* text);
    // Paints the status bar at once (a wait that paints nothing else).
    void (*paint_status_now)();
    // True while keys typed into a text window wait for the program.
    bool (*typing_ahead)();
    // True while a key or a click of the user's waits in the toolkit.
    bool (*user_input_waiting)();
    // Runs task once the program is idle: after the events that wait,
    // keys typed meanwhile included.
    void (*when_idle)(void (*task)());
};
void Shell_SetWindowHooks(const ShellWindowHooks& hooks);
const ShellWindowHooks& Shell_WindowHooks();

// What the typesetting link does after events (the engine, the preview
// and the source synchronisation). Empty slots: no engine in this build.
struct ShellPreviewLink {
    // Restarts the engine and brings the preview up to date.
    void (*restart)();
    // A TeX input buffer changed from its first-modified line on; returns
    // true when typeset pages were invalidated.
    bool (*buffer_changed)(TextBuffer* buffer);
    // The caret of a TeX input view is at 1-based logical (line, column);
    // selection_changed tells whether its selection moved. Returns 1 when
    // the caret's stop point was found in the preview.
    int (*caret_moved)(Viewport* view, int line, int column, bool selection_changed, bool invalidated);
    // True while the preview prints, exports or saves a page image:
    // events are dropped until it ends.
    bool (*job_running)();
};
void Shell_SetPreviewLink(const ShellPreviewLink& link);
const ShellPreviewLink& Shell_PreviewLink();
