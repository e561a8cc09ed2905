// TeXEdit: the window that shows one view. It decides nothing itself:
// keys, characters, mouse actions, wheel turns and scroll-bar actions go
// to the program's script events, and the window keeps its caret, scroll
// bars and the view's size in step with the view.
#pragma once

#include <cstdint>
#include <deque>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/timer.h>

#include "platform/kept_default_attributes.h"

#include "editor/textview_paint.h"

struct Viewport;

// What the program that shows text windows gives them.
struct TextViewProgram {
    // The program's script-event entry (code = 10 * mode + argument count).
    int (*event)(Viewport* view, const char* name, int code, intptr_t a1, intptr_t a2, intptr_t a3);
    // Toolkit key code to the script's key code.
    int (*map_key)(int toolkit_code);
    // The integer parameter "UndefinedKey": key code in the low byte,
    // modifier bits above; the script sets it for a key it left unhandled.
    int32_t* undefined_key;
    // False while the program cannot take an event because it waits inside
    // one (for the engine, say). Keys typed meanwhile are kept in order and
    // sent when it can again, so that no typed character is lost. None:
    // always true.
    bool (*accepts_events)() = nullptr;
};
void TextView_SetProgram(const TextViewProgram& program);

// True while keys typed ahead wait to be sent: a program can leave the
// work that only the last of them needs (following the caret in the
// typeset pages) until then.
bool TextView_KeysTypedAhead();

// Script modifier bits.
enum : int { SCR_CONTROL = 1, SCR_ALT = 2, SCR_SHIFT = 4, SCR_META = 8 };

class TeXEdit : public KeptDefaultAttributes<wxControl> {
public:
    TeXEdit();
    // Shows the view (its window link is set to this window); data is kept
    // for the caller.
    TeXEdit(wxWindow* parent, Viewport* view, wxWindowID id, const wxPoint& position, const wxSize& size,
            long data);
    // Detaches the view, which goes back to the pool.
    ~TeXEdit() override;

    Viewport* View() const { return view_; }
    // Moves and resizes the caret; what marks it on the window goes with it.
    void MoveCaret(int x, int y, int width, int height);
    // The unfocused caret box: one pixel around the caret.
    wxRect CaretBox() const;
    bool CaretBoxShown() const;
    // What marks the caret on the window, inverted: the caret itself with
    // the focus (every other blink), else its box; empty when hidden.
    wxRect CaretMark() const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnTypedAheadTimer(wxTimerEvent& event);

    // A key typed while the program could not take it: its "KeyDown"
    // (has_key_down), the character the toolkit made of it, or both.
    struct TypedKey {
        bool has_key_down;
        int key;
        int modifiers;
        int character;  // -1: none
    };
    bool TypingAhead() const;
    void KeepTyped(const TypedKey& typed);
    // Sends the kept keys in order while the program takes events.
    void SendTypedAhead();

    int Send(const char* name, int code, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0);
    void Focus(bool gained);
    // Repaints where the caret's mark was and where it now is.
    void RefreshCaretMark();

    wxBitmap canvas_;
    TextViewRows canvas_rows_;
    long data_ = 0;
    Viewport* view_ = nullptr;
    int wheel_ = 0;
    bool has_focus_ = false;
    int nesting_ = 0;
    std::deque<TypedKey> typed_ahead_;
    wxTimer typed_ahead_timer_;
    bool sending_typed_ahead_ = false;
    wxRect shown_mark_;  // the caret's mark as the window shows it

    wxDECLARE_DYNAMIC_CLASS(TeXEdit);
    wxDECLARE_EVENT_TABLE();
};

// The caret to the view's cursor, in cells of the display font.
void ScrUpdateCaret(Viewport* view);
// Vertical bar: top line of the line count, a page of view lines;
// horizontal: left column of 1024, a page of view columns.
void ScrScrollUpdateBars(Viewport* view);
// The window's client size into the view; columns + 1, or 0 without view
// or window.
int ScrUpdateViewSize(wxWindow* window, Viewport* view);
// The notebook page container of the view's window, or none.
wxWindow* ScrViewParent(Viewport* view);
// Repaints what is pending at once.
void ScrUpdateWindow(Viewport* view);
// Repaints a rectangle, or the whole window when width and height are 0.
void ScrRedraw(Viewport* view, int x, int y, int width, int height);
// Brings the window's notebook page forward; bit 0 of flags gives it the
// focus, flags above 1 split the page off to the side they name.
void ScrShowWindow(Viewport* view, int flags);
// The caret's rectangle on the screen; false without a window or caret.
bool ScrCaretScreenRect(Viewport* view, wxRect* out);
