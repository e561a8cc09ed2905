// The state the editor's operator family keeps between operators: the
// current buffer and view, the type names its dictionaries carry, and the
// services of the shell and the text view that some operators call.
//
// The shell makes a view (and its buffer) current before every script
// event; the operators loadbuffer, selectview, attachview and the loops
// forallbuffers and forallviews change them too.
#pragma once

#include <cstdint>

struct TextBuffer;
struct Viewport;

extern TextBuffer* psedit_buffer;
extern Viewport* psedit_view;

// Makes a view and its buffer current (none clears both).
void PSEdit_SetCurrentView(Viewport* view);
// Makes a buffer current with no current view.
void PSEdit_SetCurrentBuffer(TextBuffer* buffer);

// Name ids of "buffertype" and "viewporttype", interned by the family's
// init; bufferdict and viewdict stamp them into the records.
extern int32_t psedit_buffertype;
extern int32_t psedit_viewporttype;

// What the shell and the text view provide. A slot left empty means the
// program has no such window machinery (tools and tests): views then
// never get windows, and the operators that only act on windows find
// none to act on.
struct PSEditShellHooks {
    // Creates the view's window in the notebook that place selects
    // (20..29 sources, 30..39 working files); 1 done, 0 refused.
    int (*attach_window)(Viewport* view, const int32_t rect[4], int place);
    // Shows the view's window; flags 1 also gives it the focus.
    void (*show_window)(Viewport* view, int flags);
    // The shell's update step after an event, for one view.
    void (*update_view)(Viewport* view);
    // Repaints the whole window of the view at once.
    void (*repaint_window)(Viewport* view);
    // Asks the program to end (the exitserver operator).
    void (*exit_editor)();
};
void PSEdit_SetShellHooks(const PSEditShellHooks& hooks);
const PSEditShellHooks& PSEdit_ShellHooks();

// The display settings of the text view: palette, syntax colouring and
// the display font. Empty slots mean the program shows no text view; the
// operators that need them then raise "unregistered".
struct PSEditDisplayHooks {
    // index 0..23 sets the palette entry; 24 or more switches TeX syntax
    // colouring on, a negative index off.
    void (*set_colour)(int index, int r, int g, int b);
    // 1 and the entry, or 0 for an index outside 0..23.
    int (*get_colour)(int index, int* r, int* g, int* b);
    void (*apply_system_colours)();
    // 1 when the user chose a font.
    int (*choose_font)();
    // The face (at most 63 bytes), pixel height, weight and italic flag.
    void (*get_font)(char face[64], int* height, int* weight, int* italic);
    void (*set_font)(const char* face, int height, int weight, int italic);
};
void PSEdit_SetDisplayHooks(const PSEditDisplayHooks& hooks);
const PSEditDisplayHooks& PSEdit_DisplayHooks();
