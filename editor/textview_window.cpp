/*
 * Connects an edit window to its view and to the program that handles its events. Keys, mouse and
 * scroll actions become named events passed on by Send, and the Scr functions carry the view's
 * state back to the window as caret position, scroll bars and repaints. Keys that arrive while the
 * program is busy wait in a queue, which a timer sends later in the order typed. Painting goes
 * through a kept canvas, with the caret inverted onto it just for the copy to the window. Window
 * and view point to each other, and the destructor cuts both links.
 */
#include "editor/textview_window.h"

#include <algorithm>
#include <cstdio>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/caret.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/textview_display.h"
#include "editor/textview_paint.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "platform/drawn_caret.h"
#include "ps/message.h"

namespace {

// The callbacks are optional: each use tests its pointer first, so a window also works before
// TextView_SetProgram has run.
TextViewProgram program{};

// How often keys typed ahead try to reach a program that was busy.
constexpr int TYPED_AHEAD_RETRY_MS = 20;
// The keys typed ahead in all windows together.
int typed_ahead_count = 0;

// Mouse events leave the Meta bit out, key events include it.
int script_modifiers(const wxKeyboardState& state, bool with_meta) {
    int bits = 0;
    if (state.ControlDown()) bits |= SCR_CONTROL;
    if (state.AltDown()) bits |= SCR_ALT;
    if (state.ShiftDown()) bits |= SCR_SHIFT;
    if (with_meta && state.MetaDown()) bits |= SCR_META;
    return bits;
}

// Keys that never give a character: the caret and function keys, not the
// keypad's digits and operators.
bool special_key(int code) {
    return (code >= 300 && code <= 323) || (code >= 334 && !(code >= 386 && code <= 392));
}

// A nonzero value after a KeyDown event means that the script did not take the key. Without a
// program it reads as 0, as if the key had been taken.
int32_t pending_key() { return program.undefined_key ? *program.undefined_key : 0; }
void clear_pending_key() {
    if (program.undefined_key) *program.undefined_key = 0;
}

// Inverts a rectangle of the bitmap: the white XOR fill of the caret or
// its box, so that painting it twice takes it away.
void invert(wxBitmap& bitmap, const wxRect& area) {
    // A caret outside the view, such as the initial one at -10, leaves an empty rectangle here.
    // GetSubBitmap needs one that lies inside the bitmap.
    const wxRect r = area.Intersect(wxRect(0, 0, bitmap.GetWidth(), bitmap.GetHeight()));
    if (r.IsEmpty()) return;
    wxImage image = bitmap.GetSubBitmap(r).ConvertToImage();
    unsigned char* p = image.GetData();
    // Three bytes make a pixel. A value of 30 becomes 225, and the second call turns it back into
    // 30.
    for (int i = 0, n = r.width * r.height * 3; i < n; ++i) p[i] = static_cast<unsigned char>(255 - p[i]);
    wxMemoryDC dc(bitmap);
    dc.DrawBitmap(wxBitmap(image), r.x, r.y);
}

}  // namespace

void TextView_SetProgram(const TextViewProgram& p) { program = p; }

bool TextView_KeysTypedAhead() { return typed_ahead_count > 0; }

wxIMPLEMENT_DYNAMIC_CLASS(TeXEdit, wxControl);

wxBEGIN_EVENT_TABLE(TeXEdit, wxControl)
    EVT_PAINT(TeXEdit::OnPaint)
    EVT_KEY_DOWN(TeXEdit::OnKeyDown)
    EVT_CHAR(TeXEdit::OnChar)
    EVT_KEY_UP(TeXEdit::OnKeyUp)
    EVT_MOUSEWHEEL(TeXEdit::OnWheel)
    EVT_SCROLLWIN(TeXEdit::OnScroll)
    EVT_LEFT_DOWN(TeXEdit::OnMouse)
    EVT_LEFT_DCLICK(TeXEdit::OnMouse)
    EVT_LEFT_UP(TeXEdit::OnMouse)
    EVT_RIGHT_DOWN(TeXEdit::OnMouse)
    EVT_RIGHT_DCLICK(TeXEdit::OnMouse)
    EVT_RIGHT_UP(TeXEdit::OnMouse)
    EVT_MIDDLE_DOWN(TeXEdit::OnMouse)
    EVT_MIDDLE_UP(TeXEdit::OnMouse)
    EVT_MOTION(TeXEdit::OnMouse)
    EVT_SET_FOCUS(TeXEdit::OnSetFocus)
    EVT_KILL_FOCUS(TeXEdit::OnKillFocus)
    EVT_SIZE(TeXEdit::OnSize)
    EVT_ERASE_BACKGROUND(TeXEdit::OnEraseBackground)
wxEND_EVENT_TABLE()

TeXEdit::TeXEdit() { PS_Message("ERROR: TeXEdit default constructor failed.", nullptr); }

TeXEdit::TeXEdit(wxWindow* parent, Viewport* view, wxWindowID id, const wxPoint& position, const wxSize& size,
                 long data)
    : KeptDefaultAttributes<wxControl>(parent, id, position, size, wxVSCROLL | wxHSCROLL | wxWANTS_CHARS | wxNO_BORDER),
      data_(data),
      view_(view) {
    // The paint handler draws the background itself, so the system need not erase the window
    // first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (view_) view_->window = this;
    auto* caret = new DrawnCaret(this, 3, 10, [this] { RefreshCaretMark(); });
    SetCaret(caret);
    // The caret waits outside the window until ScrUpdateCaret gives it a place.
    caret->Move(-10, -10);
    caret->Show();
    // The timer gets its id here, so this must come before the Bind that asks for it.
    typed_ahead_timer_.SetOwner(this);
    Bind(wxEVT_TIMER, &TeXEdit::OnTypedAheadTimer, this, typed_ahead_timer_.GetId());
}

TeXEdit::~TeXEdit() {
    // The caret tells this window of its changes; it goes first.
    SetCaret(nullptr);
    // The unsent keys disappear with this window and must leave the total, or
    // TextView_KeysTypedAhead would stay true.
    typed_ahead_count -= static_cast<int>(typed_ahead_.size());
    if (!view_) return;
    Viewport* view = view_;
    // Both links are cut before the view is handed to buf_detachview, so nothing called from there
    // can reach this half-destroyed window through the view.
    view->window = nullptr;
    view_ = nullptr;
    buf_detachview(view);
}

// The code goes with the arguments: 1 for a character, 2 for a key and its modifiers, 3 for
// modifiers, row and column, 10 for none and 11 for a scroll position. The result is 0 when there
// is no program.
int TeXEdit::Send(const char* name, int code, intptr_t a1, intptr_t a2, intptr_t a3) {
    if (!program.event) return 0;
    return program.event(view_, name, code, a1, a2, a3);
}

// The box is one pixel larger on every side: a 2 x 15 caret at (18, 30) gives a 4 x 17 box at (17,
// 29).
wxRect TeXEdit::CaretBox() const {
    const wxCaret* caret = GetCaret();
    if (!caret) return wxRect();
    const wxPoint p = caret->GetPosition();
    const wxSize s = caret->GetSize();
    return wxRect(p.x - 1, p.y - 1, s.x + 2, s.y + 2);
}

bool TeXEdit::CaretBoxShown() const { return !has_focus_ && GetCaret() && GetCaret()->IsVisible(); }

// The area to invert on the window: the bar itself with focus, the larger box without, and an
// empty rectangle while the caret is not shown.
wxRect TeXEdit::CaretMark() const {
    const auto* caret = static_cast<const DrawnCaret*>(GetCaret());
    if (!caret || !caret->Shown()) return wxRect();
    return has_focus_ ? wxRect(caret->GetPosition(), caret->GetSize()) : CaretBox();
}

// The old place is repainted as well as the new one, otherwise the earlier mark would stay on the
// window. OnPaint updates shown_mark_ too, so the next comparison is with what is really there.
void TeXEdit::RefreshCaretMark() {
    const wxRect mark = CaretMark();
    if (mark == shown_mark_) return;
    if (!shown_mark_.IsEmpty()) RefreshRect(shown_mark_, false);
    if (!mark.IsEmpty()) RefreshRect(mark, false);
    shown_mark_ = mark;
}

void TeXEdit::MoveCaret(int x, int y, int width, int height) {
    wxCaret* caret = GetCaret();
    if (!caret) return;
    // Every update places the caret, most often where it is (a key's
    // KeyDown before its character): a caret that stays neither restarts
    // its blinking nor repaints.
    if (caret->GetPosition() == wxPoint(x, y) && caret->GetSize() == wxSize(width, height)) return;
    caret->Move(x, y);
    caret->SetSize(width, height);
}

void TeXEdit::OnPaint(wxPaintEvent&) {
    // The paint DC must exist even when the handler returns early. Without it the system would
    // consider the window still unpainted and could keep sending paint events.
    wxPaintDC window_dc(this);
    // Nothing to paint: the paint ends here, reported as an ended process.
    if (!view_) {
        LKDMessage(nullptr, "ERROR: NO data associated with window", LKD_KIND_END);
        return;
    }
    if (!view_->buffer) {
        LKDMessage(nullptr, "ERROR: NO buffer associated with view", LKD_KIND_END);
        return;
    }
    const wxSize client = GetClientSize();
    // A bitmap needs a size above zero in both directions.
    if (client.x <= 0 || client.y <= 0) return;
    // The rows are painted off screen, so the window never shows half a
    // paint, and kept for the next paint of the same size, which draws only
    // the rows that changed.
    if (!canvas_.IsOk() || canvas_.GetWidth() != client.x || canvas_.GetHeight() != client.y) {
        canvas_ = wxBitmap(client.x, client.y);
        // A new bitmap holds none of the old drawing, so the kept rows have to be dropped with it
        // or unchanged rows would stay blank.
        canvas_rows_ = TextViewRows{};
    }
    {
        // The inner block ends the DC's hold on the bitmap before invert reads and draws on it.
        wxMemoryDC dc(canvas_);
        TextView_Paint(dc, view_, client.x, client.y, &canvas_rows_);
    }
    // The caret goes on the window, not into the kept rows.
    const wxRect mark = CaretMark();
    if (!mark.IsEmpty()) invert(canvas_, mark);
    window_dc.DrawBitmap(canvas_, 0, 0);
    // The second inversion takes the mark off again, so the canvas matches the kept rows at the
    // next paint.
    if (!mark.IsEmpty()) invert(canvas_, mark);
    shown_mark_ = mark;
}

// Keys also queue while older ones are still waiting, even if the program is free by now.
// Otherwise a new key would overtake them.
bool TeXEdit::TypingAhead() const {
    const bool accepting = !program.accepts_events || program.accepts_events();
    return !accepting || !typed_ahead_.empty();
}

// The queue and the total over all windows must change together. The timer runs only while there
// is something to send.
void TeXEdit::KeepTyped(const TypedKey& typed) {
    typed_ahead_.push_back(typed);
    ++typed_ahead_count;
    if (!typed_ahead_timer_.IsRunning()) typed_ahead_timer_.Start(TYPED_AHEAD_RETRY_MS);
}

void TeXEdit::OnTypedAheadTimer(wxTimerEvent&) { SendTypedAhead(); }

void TeXEdit::SendTypedAhead() {
    // The timer also fires while a sent key waits for the engine.
    if (sending_typed_ahead_) return;
    sending_typed_ahead_ = true;
    // The program is asked again before each key, since the key just sent may have made it busy.
    // The remaining keys then wait for the next tick.
    while (!typed_ahead_.empty() && (!program.accepts_events || program.accepts_events())) {
        // The entry is copied and removed before it is sent, because events handled during Send
        // can add keys to the same queue.
        const TypedKey typed = typed_ahead_.front();
        typed_ahead_.pop_front();
        --typed_ahead_count;
        clear_pending_key();
        if (typed.has_key_down) {
            // While nesting_ is above 0, OnChar knows that a key's event is still running.
            ++nesting_;
            Send("KeyDown", 2, typed.key, typed.modifiers);
            --nesting_;
            // A key the script took makes no character, as when typed live.
            if (pending_key() == 0) continue;
        }
        if (typed.character >= 0) {
            clear_pending_key();
            Send("UniChar", 1, typed.character);
        } else if (const int32_t pending = pending_key()) {
            // A key left over without a character is reported right here, as OnKeyUp does for a
            // live one. The low 8 bits are the key and the rest the modifiers, so 0x0241 is sent
            // as 65 and 2.
            Send("UndefinedKey", 2, pending & 255, pending >> 8);
        }
        clear_pending_key();
    }
    // With keys left the timer goes on and tries again.
    if (typed_ahead_.empty()) typed_ahead_timer_.Stop();
    sending_typed_ahead_ = false;
}

void TeXEdit::OnKeyDown(wxKeyEvent& event) {
    clear_pending_key();
    const int key = event.GetKeyCode();
    // These keys cause no KeyDown event; a space reaches the program as a character through
    // OnChar.
    if (key == WXK_SPACE || key == WXK_SHIFT || key == WXK_ALT || key == WXK_CONTROL || key == 0) {
        event.Skip();
        return;
    }
    if (key == WXK_TAB && event.ControlDown()) {
        // Switching between the preview and the sources is the frame's.
        if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr) wxPostEvent(top, event);
        return;
    }
    if (TypingAhead()) {
        // The character -1 means that none has come yet; OnChar fills it in if the toolkit
        // produces one.
        KeepTyped(TypedKey{true, program.map_key ? program.map_key(key) : key, script_modifiers(event, true), -1});
        // The toolkit makes the key's character, which joins it; Alt keys
        // go on to the menus' letters as when typed live.
        if (!special_key(key) || event.AltDown()) event.Skip();
        return;
    }
    ++nesting_;
    Send("KeyDown", 2, program.map_key ? program.map_key(key) : key, script_modifiers(event, true));
    --nesting_;
    // A key the script took must not produce a character as well. Alt combinations are passed on
    // in any case.
    const bool handled = pending_key() == 0 && !event.AltDown();
    if (special_key(key) || handled) return;
    // Skipping lets the toolkit make the character, which arrives in OnChar. Special keys have
    // returned above, so their pending value remains for OnKeyUp to report.
    event.Skip();
}

void TeXEdit::OnChar(wxKeyEvent& event) {
    // Control or Alt alone belongs to shortcuts and menus. Both together go through as text, since
    // that is how AltGr characters are reported on Windows.
    if (event.ControlDown() != event.AltDown()) {
        event.Skip();
        return;
    }
    int code = event.GetUnicodeKey();
    // Keys without a Unicode value fall back to their key code.
    if (code == WXK_NONE) code = event.GetKeyCode();
    // A character typed while a key's event runs (F5 waits for the engine
    // inside it) is kept with the others typed while the program waits.
    if (TypingAhead()) {
        // Inside a running KeyDown the outer handler has yet to read the pending key, so it may be
        // cleared only at the outermost level.
        if (nesting_ == 0) clear_pending_key();
        // The character joins the key typed just before it if that one still lacks a character.
        // Anything else becomes an entry of its own.
        if (!typed_ahead_.empty() && typed_ahead_.back().has_key_down && typed_ahead_.back().character < 0)
            typed_ahead_.back().character = code;
        else
            KeepTyped(TypedKey{false, 0, 0, code});
        return;
    }
    // Here the program accepts events although a KeyDown is still running; the character is
    // dropped with a warning.
    if (nesting_ > 0) {
        PS_Message("WARNING: TeXEdit::OnChar ", "nested processing...");
        return;
    }
    clear_pending_key();
    Send("UniChar", 1, code);
}

// If a character followed the key, OnChar has already cleared the pending value and no event is
// sent.
void TeXEdit::OnKeyUp(wxKeyEvent& event) {
    const int32_t pending = pending_key();
    if (pending) Send("UndefinedKey", 2, pending & 255, pending >> 8);
    clear_pending_key();
    event.Skip();
}

void TeXEdit::OnWheel(wxMouseEvent& event) {
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    // Fine wheels turn in parts of a notch, so the parts are added up. With a delta of 120, three
    // turns of 50 give 150, which is one notch with 30 carried over.
    wheel_ += event.GetWheelRotation();
    const int notches = wheel_ / delta;
    if (notches == 0) return;
    wheel_ -= notches * delta;
    if (event.IsPageScroll()) {
        if (!view_ || !view_->buffer) return;
        // Page scrolling moves the view directly, without an event to the program. Even a view
        // with no whole row moves by at least one line.
        const int top = view_->origin.line - notches * std::max(1, view_->rows);
        // The upper limit is the line count itself, so the end-of-file row can become the top one.
        view_->origin.line = std::clamp(top, 0, std::max(0, view_->buffer->lines));
        ScrScrollUpdateBars(view_);
        Refresh(false);
        return;
    }
    // Each notch is sent as one line event of its own; a positive rotation scrolls up.
    for (int i = 0; i < std::abs(notches); ++i) Send(notches > 0 ? "VS_LINEUP" : "VS_LINEDOWN", 10);
}

void TeXEdit::OnScroll(wxScrollWinEvent& event) {
    const bool vertical = event.GetOrientation() == wxVERTICAL;
    const wxEventType type = event.GetEventType();
    struct Action {
        wxEventType type;
        const char* vertical_name;
        const char* horizontal_name;
        bool position;
    };
    // The toolkit's event types are not compile-time constants, so they are looked up in a table
    // instead of a switch.
    const Action actions[] = {
        {wxEVT_SCROLLWIN_TOP, "VS_TOP", "HS_TOP", false},
        {wxEVT_SCROLLWIN_BOTTOM, "VS_BOTTOM", "HS_BOTTOM", false},
        {wxEVT_SCROLLWIN_LINEUP, "VS_LINEUP", "HS_LINEUP", false},
        {wxEVT_SCROLLWIN_LINEDOWN, "VS_LINEDOWN", "HS_LINEDOWN", false},
        {wxEVT_SCROLLWIN_PAGEUP, "VS_PAGEUP", "HS_PAGEUP", false},
        {wxEVT_SCROLLWIN_PAGEDOWN, "VS_PAGEDOWN", "HS_PAGEDOWN", false},
        {wxEVT_SCROLLWIN_THUMBTRACK, "VS_THUMBTRACK", "HS_THUMBTRACK", true},
        {wxEVT_SCROLLWIN_THUMBRELEASE, "VS_THUMBPOSITION", "HS_THUMBPOSITION", true},
    };
    for (const Action& a : actions) {
        if (a.type != type) continue;
        const char* name = vertical ? a.vertical_name : a.horizontal_name;
        if (a.position) Send(name, 11, event.GetPosition());
        else Send(name, 10);
        return;
    }
    event.Skip();
}

void TeXEdit::OnMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    const char* name = nullptr;
    // A double click is sent as another press, so the program gets a press before each release.
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) name = "LBUTTONDOWN";
    else if (type == wxEVT_LEFT_UP) name = "LBUTTONUP";
    else if (type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_DCLICK) name = "RBUTTONDOWN";
    else if (type == wxEVT_RIGHT_UP) name = "RBUTTONUP";
    else if (type == wxEVT_MIDDLE_DOWN) name = "MBUTTONDOWN";
    else if (type == wxEVT_MIDDLE_UP) name = "MBUTTONUP";
    else if (type == wxEVT_MOTION && event.ButtonIsDown(wxMOUSE_BTN_ANY)) name = "MOUSEMOVE";
    if (!name) {
        event.Skip();
        return;
    }
    // A click gives this window the keyboard, as a text field does.
    if (event.ButtonDown() && FindFocus() != this) SetFocus();
    const int row = event.GetY() / scr_cell.height;
    // Row and column count from the view's top left, not from the start of the buffer. With x0 =
    // 18 and cells 8 wide, x = 34 is column 2, and a click in the margin gives -1.
    const int column = event.GetX() < scr_cell.x0 ? -1 : (event.GetX() - scr_cell.x0) / scr_cell.width;
    Send(name, 3, script_modifiers(event, false), row, column);
}

void TeXEdit::Focus(bool gained) {
    PS_Message("INFO: TeXEdit::OnFocus ", gained ? "SET" : "KILL");
    // The flag is set before the caret is told, because a change of the caret leads to
    // RefreshCaretMark, which reads the flag to choose between bar and box.
    has_focus_ = gained;
    if (auto* caret = static_cast<DrawnCaret*>(GetCaret())) caret->SetFocused(gained);
}

void TeXEdit::OnSetFocus(wxFocusEvent& event) {
    Focus(true);
    event.Skip();
}

void TeXEdit::OnKillFocus(wxFocusEvent& event) {
    Focus(false);
    event.Skip();
}

void TeXEdit::OnSize(wxSizeEvent& event) {
    // The sizes come first, as the scroll bars are set from the view's rows and columns.
    ScrUpdateViewSize(this, view_);
    ScrScrollUpdateBars(view_);
    Refresh(true);
    event.Skip();
}

void ScrUpdateCaret(Viewport* view) {
    if (!view || !view->window || !view->buffer) return;
    const int column = buf_charcolumn(view->buffer, view->cursor.line, view->cursor.column);
    // With cells 8 wide and x0 = 18, character column 12 in a view starting at column 2 lands at
    // 98. A cursor outside the view gets a position outside the window.
    view->window->MoveCaret((column - view->origin.column) * scr_cell.width + scr_cell.x0,
                            (view->cursor.line - view->origin.line) * scr_cell.height, 2, scr_cell.height);
}

void ScrScrollUpdateBars(Viewport* view) {
    if (!view || !view->window || !view->buffer) return;
    view->window->SetScrollbar(wxVERTICAL, view->origin.line, view->rows, view->buffer->lines, true);
    // The horizontal range is a fixed 1024 columns and does not follow the longest line.
    view->window->SetScrollbar(wxHORIZONTAL, view->origin.column, view->columns, 1024, true);
}

int ScrUpdateViewSize(wxWindow* window, Viewport* view) {
    if (!window || !view) return 0;
    const wxSize client = window->GetClientSize();
    return TextView_SetViewSize(view, client.x, client.y);
}

wxWindow* ScrViewParent(Viewport* view) {
    return view && view->window ? view->window->GetParent() : nullptr;
}

void ScrUpdateWindow(Viewport* view) {
    // Repaints what is already marked as changed at once, without waiting for the event loop.
    if (view && view->window) view->window->Update();
}

void ScrRedraw(Viewport* view, int x, int y, int width, int height) {
    if (!view || !view->window) return;
    // Width and height both 0 stand for the whole window.
    if (width == 0 && height == 0) view->window->Refresh(false);
    else view->window->RefreshRect(wxRect(x, y, width, height), false);
}

// On false the output rectangle is left unchanged.
bool ScrCaretScreenRect(Viewport* view, wxRect* out) {
    if (!view || !view->window || !view->window->GetCaret()) return false;
    const wxCaret* caret = view->window->GetCaret();
    if (!caret->IsVisible()) return false;
    *out = wxRect(view->window->ClientToScreen(caret->GetPosition()), caret->GetSize());
    return true;
}

void ScrShowWindow(Viewport* view, int flags) {
    char detail[32];
    std::snprintf(detail, sizeof detail, "Flags=%x", static_cast<unsigned>(flags));
    PS_Message("INFO: ScrShowWindow ... ", detail);
    if (!view || !view->window) return;
    TeXEdit* window = view->window;
    auto* book = dynamic_cast<wxAuiNotebook*>(window->GetParent());
    if (!book) {
        PS_Message("ERROR: ScrShowWindow ", "Can't find container of closing page.");
        return;
    }
    const int index = book->GetPageIndex(window);
    if (index == wxNOT_FOUND) {
        PS_Message("ERROR: ScrShowWindow ", "Can't find our control among notebook pages");
        return;
    }
    // Bit 0 asks for the focus and the other bits give the split direction. Flags of 5 mean focus
    // and a split in direction 4, and flags of 1 mean focus without a split.
    const bool focus = flags & 1;
    const bool split = flags > 1;
    const int direction = flags & ~1;
    if (book->GetSelection() == index) {
        if (split) book->Split(index, direction);
        if (focus && wxWindow::FindFocus() != window) window->SetFocus();
        return;
    }
    // Bringing a page to the front can move the focus, so the window that had it is noted first
    // and gets it back below. If that was itself a page of this notebook, the focus is left where
    // the notebook puts it.
    wxWindow* next_focus = wxWindow::FindFocus();
    if (focus) next_focus = window;
    else if (next_focus && book->GetPageIndex(next_focus) != wxNOT_FOUND) next_focus = nullptr;
    if (split) book->Split(index, direction);
    else book->SetSelection(index);
    if (next_focus && wxWindow::FindFocus() != next_focus) next_focus->SetFocus();
}
