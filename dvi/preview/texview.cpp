#include "dvi/preview/texview.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>

#include <wx/caret.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "dvi/preview/hyperlink.h"
#include "dvi/preview/page_placement.h"
#include "dvi/time_record.h"
#include "dvi/preview/caret_moves.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_links.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/viewer_delete.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/selection_highlight.h"
#include "dvi/preview/slide.h"
#include "graphics/gstate.h"
#include "lokadis/lokadis.h"
#include "platform/drawn_caret.h"

namespace {

// How often keys typed ahead on the page try to reach the script.
constexpr int TYPED_AHEAD_RETRY_MS = 20;

TeXView* current_preview = nullptr;

TeXView* as_view(void* window) { return static_cast<TeXView*>(window); }
int orientation(bool horizontal) { return horizontal ? wxHORIZONTAL : wxVERTICAL; }

const PreviewWindowOps window_ops = {
    nullptr,
    [](void* w, bool h, int position, int thumb, int range) {
        as_view(w)->SetScrollbar(orientation(h), position, thumb, range, true);
    },
    [](void* w, bool h) { return as_view(w)->GetScrollPos(orientation(h)); },
    [](void* w, bool h) { return as_view(w)->GetScrollRange(orientation(h)); },
    [](void* w, bool h) { return as_view(w)->GetScrollThumb(orientation(h)); },
    [](void* w, int dx, int dy) { as_view(w)->ScrollWindow(dx, dy); },
    [](void* w, int x, int y, int width, int height) {
        if (width == 0 && height == 0)
            as_view(w)->Refresh(false);
        else
            as_view(w)->RefreshRect(wxRect(x, y, width, height), false);
    },
    [](void* w) { as_view(w)->Update(); },
    [](void*, int x, int y, int w, int h) { Set_DVI_Caret(x, y, w, h); },
    // The pages are composed now; the window's own paint copies them.
    [](void* w) { as_view(w)->ComposedImage(); },
    [](void* w, const XorRect* rects, int count, uint32_t rgb) { as_view(w)->XorRects(rects, count, rgb); },
    [](void* w) { return as_view(w)->Copy_SelectedText_To_Clipboard(); },
    [](void* w) { return as_view(w)->PaintDue(); },
    [](void* w) { as_view(w)->ForgetComposed(); },
};

// Script modifiers: 1 Ctrl, 2 Alt, 4 Shift, 8 Meta.
int script_modifiers(const wxKeyboardState& state) {
    return (state.RawControlDown() ? 1 : 0) | (state.AltDown() ? 2 : 0) | (state.ShiftDown() ? 4 : 0) |
           (state.MetaDown() ? 8 : 0);
}

int mapped(int key) { return Preview.shell.map_key ? Preview.shell.map_key(key) : key; }

void script_event(const char* name, int code, long a1 = 0, long a2 = 0, long a3 = 0) {
    if (Preview.shell.script_event) Preview.shell.script_event(name, code, a1, a2, a3);
}

int undefined_key() { return Preview.shell.undefined_key ? *Preview.shell.undefined_key : 0; }
void clear_undefined_key() {
    if (Preview.shell.undefined_key) *Preview.shell.undefined_key = 0;
}

// Backspace and Delete, with word for Ctrl. Typeset text is deleted
// through its source: a selection by the script's keys on the editor's
// selection, which follows it. A viewer checks a Delete and deletes
// nothing; its Backspace is the script's (it turns pages back).
void delete_key(int key, bool word, int modifiers) {
    if (Preview.shell.viewer && key == WXK_DELETE)
        Viewer_Delete_Key(word);
    else if (Preview_Selection().active || Preview.shell.viewer)
        script_event("KeyDown", 2, mapped(key), modifiers);
    else if ((key == WXK_DELETE ? Delete_Forward(word) : Delete_Backward(word)) < 0)
        wxBell();  // refused; the reason is in the messages
}

// The item a left press at (x, y) follows instead of placing the caret:
// in view mode any item there. In edit mode none, except in a viewer,
// which keeps its caret only to show a source line's place and edits
// nothing: it follows the document's anchors (links, commands, labels),
// while a click on a source marker still places the caret (inverse
// search).
const DisplayItem* followed_item(bool edit_mode, int x, int y) {
    if (edit_mode && !Preview.shell.viewer) return nullptr;
    const DisplayItem* item = Find_Link_At(x, y);
    if (!item || !edit_mode) return item;
    const bool anchor = item->kind == DISPLAY_DO || item->kind == DISPLAY_NAME || item->kind == DISPLAY_HREF;
    return anchor ? item : nullptr;
}

}  // namespace

TeXView* Current_Preview() { return current_preview; }

bool Preview_KeysTypedAhead() { return current_preview && current_preview->KeysTypedAhead(); }

bool TeXView::KeysTypedAhead() const {
    // A key kept for the pages typed on needs them typeset first.
    return !typed_ahead_.empty() && !WaitsForPages(typed_ahead_.front());
}

wxIMPLEMENT_DYNAMIC_CLASS(TeXView, wxWindow);

wxBEGIN_EVENT_TABLE(TeXView, wxWindow)
    EVT_KEY_DOWN(TeXView::OnKeyDown)
    EVT_KEY_UP(TeXView::OnKeyUp)
    EVT_CHAR(TeXView::OnChar)
    EVT_MOUSEWHEEL(TeXView::OnMouseWheel)
    EVT_MOUSE_EVENTS(TeXView::OnMouse)
    EVT_SIZE(TeXView::OnSize)
    EVT_PAINT(TeXView::OnPaint)
    EVT_ERASE_BACKGROUND(TeXView::OnEraseBackground)
    EVT_SCROLLWIN(TeXView::OnScrollWin)
    EVT_SET_FOCUS(TeXView::OnFocus)
    EVT_KILL_FOCUS(TeXView::OnFocus)
wxEND_EVENT_TABLE()

TeXView::TeXView(wxWindow* parent, int hasCaret, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 void* ownerData)
    : wxWindow(parent, id, pos, size, wxVSCROLL | wxHSCROLL | wxCLIP_CHILDREN, "panel"),
      edit_mode_(hasCaret != 0),
      owner_data_(ownerData) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (edit_mode_) {
        auto* caret = new DrawnCaret(this, 3, 10, [this] { UpdateCaretBox(); });
        SetCaret(caret);
        caret->Move(-10, -10);
        caret->Show();
    }
    current_preview = this;
    PreviewWindowOps ops = window_ops;
    ops.window = this;
    Preview_Attach(ops);
    PageSize_SetListener(Preview_Take_Page_Size);
    typed_ahead_timer_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { SendTypedAhead(); }, typed_ahead_timer_.GetId());
}

TeXView::TeXView() { Preview_Post("ERROR: TeXView default constructor failed.", "", LKD_KIND_ERROR); }

TeXView::~TeXView() {
    // The caret tells this view of its changes; it goes first.
    SetCaret(nullptr);
    if (composed_) cairo_surface_destroy(composed_);
    if (spare_) cairo_surface_destroy(spare_);
    if (current_preview != this) return;
    current_preview = nullptr;
    PageSize_SetListener(nullptr);
    Preview_Detach();
}

void TeXView::BindSlide() {
    if (slide_bound_) return;
    slide_bound_ = true;
    Preview_Lay_Out_Slide();
}

void TeXView::DoScroll(bool horizontal, int kind, int value) {
    if (current_preview != this) return;
    Preview.moved_by_hand = true;
    BindSlide();
    Scroll_Preview(horizontal, kind, value);
}

void TeXView::OnSize(wxSizeEvent& event) {
    if (current_preview == this) {
        BindSlide();
        const wxSize client = GetClientSize();
        Preview.slide.window_width = client.x;
        Preview.slide.window_height = client.y;
        DVIScrollUpdateBars(&Preview.slide);
        Refresh(false);
    }
    event.Skip();
}

void TeXView::OnScrollWin(wxScrollWinEvent& event) {
    const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        DoScroll(horizontal, SCROLL_TO, event.GetPosition());
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        DoScroll(horizontal, SCROLL_LINE_UP, 1);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        DoScroll(horizontal, SCROLL_LINE_DOWN, 1);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        DoScroll(horizontal, SCROLL_PAGE_UP, 1);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        DoScroll(horizontal, SCROLL_PAGE_DOWN, 1);
    else if (type == wxEVT_SCROLLWIN_TOP)
        DoScroll(horizontal, SCROLL_TOP, 1);
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        DoScroll(horizontal, SCROLL_BOTTOM, 1);
}

// A line step is a sixteenth of the window's height.
constexpr int WHEEL_STEPS_AT_MOST = 16;

void TeXView::OnMouseWheel(wxMouseEvent& event) {
    const int delta = event.GetWheelDelta();
    if (delta <= 0) return;
    wheel_remainder_ += event.GetWheelRotation();
    const int lines = wheel_remainder_ / delta;
    if (lines == 0) return;
    wheel_remainder_ %= delta;
    if (event.GetLinesPerAction() == -1) {
        for (int i = 0; i < (lines > 0 ? lines : -lines); ++i)
            DoScroll(false, lines > 0 ? SCROLL_PAGE_UP : SCROLL_PAGE_DOWN, 1);
        return;
    }
    // The lines the desktop sets for a notch (three by default), each a
    // line step; at most a window's height at once, so that a fast wheel
    // does not jump pages.
    const int steps = std::min(std::abs(lines) * std::max(1, event.GetLinesPerAction()), WHEEL_STEPS_AT_MOST);
    for (int i = 0; i < steps; ++i) DoScroll(false, lines > 0 ? SCROLL_LINE_UP : SCROLL_LINE_DOWN, 1);
}

void TeXView::SetToolCursor(wxStockCursor cursor) { SetCursor(cursor == wxCURSOR_NONE ? wxNullCursor : wxCursor(cursor)); }

void TeXView::EndCapture(const char* tool) {
    SetToolCursor(wxCURSOR_NONE);
    if (HasCapture())
        ReleaseMouse();
    else
        Preview_Post("WARNING: Window has no mouse capture at end of ", tool, LKD_KIND_WARNING);
}

void TeXView::OnPointerOverPage(int x, int y) {
    const DisplayItem* item = Find_Link_At(x, y);
    if (!item)
        SetToolCursor(wxCURSOR_NONE);
    else if (item->kind == DISPLAY_DO || item->kind == DISPLAY_HREF || item->kind == 5)
        SetToolCursor(wxCURSOR_HAND);
    else
        SetToolCursor(wxCURSOR_QUESTION_ARROW);
    if (item && Preview.shell.status_text) Preview.shell.status_text(STATUS_FIELD_LINK, item->text.c_str());
    Show_Mouse_Position(x, y, Preview_Placements(), Preview_Placement_Count(), false);
}

void TeXView::OnMouse(wxMouseEvent& event) {
    const wxEventType type = event.GetEventType();
    const bool press = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN ||
                       type == wxEVT_RIGHT_DCLICK;
    const KeptInput button{KeptInput::BUTTON, wxKeyEvent(), event};
    if ((press || type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP) && (TypingAhead() || WaitsForPages(button)))
        Keep(button);
    else
        HandleMouse(event);
    if (focus_by_click_ || !press) event.Skip();
}

void TeXView::HandleMouse(const wxMouseEvent& event) {
    // A press soon after another at the same place comes as a double
    // click, in place of its press: it is a press all the same.
    wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DCLICK) type = wxEVT_LEFT_DOWN;
    if (type == wxEVT_RIGHT_DCLICK) type = wxEVT_RIGHT_DOWN;
    const int x = event.GetX(), y = event.GetY();
    if (type == wxEVT_MOTION && !event.Dragging() && active_tool_ == TOOL_NONE) {
        OnPointerOverPage(x, y);
    } else if (type == wxEVT_LEFT_DOWN && active_tool_ == TOOL_NONE) {
        const DisplayItem* link = followed_item(edit_mode_, x, y);
        if (link) {
            DVI_HyperLink(link->text.c_str());
        } else {
            Caret_At_Point(x, y);
            if (event.RawControlDown()) {
                const DisplayItem* under = Find_Link_At(x, y);
                ctrl_pressed_link_ = under ? under->text : std::string();
                StartTrack(TRACK_SNAPSHOT, x, y);
            } else if (Text_Tool_Begin(&text_tool_, x, y))
                StartTool(TOOL_TEXT, wxCURSOR_IBEAM);
        }
    } else if (type == wxEVT_RIGHT_DOWN && active_tool_ == TOOL_NONE) {
        Remember_Right_Link(Find_Link_At(x, y));
        Caret_At_Point(x, y);
        if (event.RawControlDown())
            StartTrack(TRACK_ZOOM, x, y);
        else if (Hand_Tool_Begin(&hand_tool_, x, y))
            StartTool(TOOL_HAND, wxCURSOR_SIZING);
    } else if (type == wxEVT_MOTION && event.Dragging()) {
        if (active_tool_ == TOOL_TEXT) Text_Tool(&text_tool_, x, y, false);
        if (active_tool_ == TOOL_HAND) {
            Preview.moved_by_hand = true;
            Hand_Tool(&hand_tool_, x, y, false);
        }
        if (active_tool_ == TOOL_TRACK) Track_Tool(&track_tool_, x, y, false, nullptr);
    } else if (type == wxEVT_LEFT_UP) {
        bool send = true;
        if (active_tool_ == TOOL_TEXT) {
            send = text_tool_.anchor == text_tool_.current;
            Text_Tool(&text_tool_, x, y, true);
            text_tool_ = TextToolState{};
            FinishTool("Text_Tool");
        } else if (active_tool_ == TOOL_TRACK) {
            send = EndTrack(x, y) == 0;
            if (send && !ctrl_pressed_link_.empty()) {
                send = false;
                DVI_HyperLink(ctrl_pressed_link_.c_str());
            }
            ctrl_pressed_link_.clear();
        }
        if (send) script_event("DVI_LBUTTONUP", 3, script_modifiers(event), x, y);
    } else if (type == wxEVT_RIGHT_UP) {
        if (active_tool_ == TOOL_HAND) {
            Hand_Tool(&hand_tool_, x, y, true);
            FinishTool("Hand_Tool");
            if (!hand_tool_.moved) script_event("DVI_RBUTTONUP", 3, script_modifiers(event), x, y);
        } else if (active_tool_ == TOOL_TRACK) {
            if (EndTrack(x, y) == 0) script_event("DVI_MBUTTONUP", 3, script_modifiers(event), x, y);
        } else {
            // A page that fits the window gives the hand nothing to do: a
            // right click is still a right click (the page's context menu).
            script_event("DVI_RBUTTONUP", 3, script_modifiers(event), x, y);
        }
    }
}

void TeXView::StartTool(int tool, wxStockCursor cursor) {
    active_tool_ = tool;
    SetToolCursor(cursor);
    if (!HasCapture()) CaptureMouse();
}

void TeXView::FinishTool(const char* name) {
    active_tool_ = TOOL_NONE;
    EndCapture(name);
}

void TeXView::StartTrack(int kind, int x, int y) {
    const wxSize client = GetClientSize();
    Track_Tool_Begin(&track_tool_, kind, x, y, client.x, client.y);
    StartTool(TOOL_TRACK, kind == TRACK_ZOOM ? wxCURSOR_MAGNIFIER : kind == TRACK_SNAPSHOT ? wxCURSOR_CROSS
                                                                                           : wxCURSOR_WAIT);
}

int TeXView::EndTrack(int x, int y) {
    FinishTool("Track_Tool");
    return Track_Tool(&track_tool_, x, y, true, [](const TrackToolState& state) {
        TeXView* view = Current_Preview();
        return view ? view->Snapshot(state) : 0;
    });
}

void TeXView::OnChar(wxKeyEvent& event) {
    // Alt or Ctrl alone make a command key; both together (AltGr) type.
    if (event.AltDown() != event.RawControlDown()) {
        event.Skip();
        return;
    }
    if (TypingAhead())
        KeepTyped(event, true);
    else
        HandleChar(event);
}

void TeXView::HandleChar(const wxKeyEvent& event) {
    clear_undefined_key();
    script_event("DVI_UniChar", 1, static_cast<long>(event.GetUnicodeKey()));
}

bool TeXView::TypingAhead() const {
    const bool accepting = !Preview.shell.accepts_events || Preview.shell.accepts_events();
    return !accepting || !typed_ahead_.empty();
}

void TeXView::Keep(const KeptInput& input) {
    typed_ahead_.push_back(input);
    if (!typed_ahead_timer_.IsRunning()) typed_ahead_timer_.Start(TYPED_AHEAD_RETRY_MS);
}

void TeXView::KeepTyped(const wxKeyEvent& event, bool character) {
    Keep(KeptInput{character ? KeptInput::CHARACTER : KeptInput::KEY, event, wxMouseEvent()});
}

void TeXView::SendTypedAhead() {
    // The timer also fires while a sent key waits for the engine.
    if (sending_typed_ahead_) return;
    sending_typed_ahead_ = true;
    while (!typed_ahead_.empty() && (!Preview.shell.accepts_events || Preview.shell.accepts_events()) &&
           PagesReadyFor(typed_ahead_.front())) {
        KeptInput kept = typed_ahead_.front();
        typed_ahead_.pop_front();
        if (kept.kind == KeptInput::BUTTON) {
            HandleMouse(kept.button);
            continue;
        }
        if (kept.kind == KeptInput::CHARACTER) {
            HandleChar(kept.key);
            continue;
        }
        HandleKeyDown(kept.key);
        // Its key-up has passed: a key the script did not define is
        // reported now, as the key-up would have.
        if (const int value = undefined_key()) {
            script_event("UndefinedKey", 2, value & 0xFF, value >> 8);
            clear_undefined_key();
        }
    }
    if (typed_ahead_.empty()) typed_ahead_timer_.Stop();
    sending_typed_ahead_ = false;
}

void TeXView::OnKeyUp(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_SHIFT) {
        script_event("KeyUp", 32, mapped(key), script_modifiers(event));
    } else if (key != WXK_ALT && undefined_key() != 0) {
        const int value = undefined_key();
        script_event("UndefinedKey", 2, value & 0xFF, value >> 8);
        clear_undefined_key();
    }
    event.Skip();
}

void TeXView::OnKeyDown(wxKeyEvent& event) {
    Preview_Post("INFO: TeXView::OnKeyDown ", edit_mode_ ? "Edit Mode" : "View Mode", LKD_KIND_END);
    clear_undefined_key();
    const int key = event.GetKeyCode();
    if (key == WXK_SPACE || key == WXK_SHIFT || key == WXK_ALT || key == WXK_CONTROL) {
        event.Skip();
        return;
    }
    const bool ctrl = event.RawControlDown();
    const bool plain = event.GetModifiers() == wxMOD_NONE || event.GetModifiers() == wxMOD_SHIFT;
    const bool editing_key =
        key == WXK_BACK || key == WXK_TAB || key == WXK_RETURN || key == WXK_ESCAPE || key == WXK_DELETE;
    if (!ctrl && key < 300 && !editing_key && plain) {
        event.Skip();  // it arrives as a character
        return;
    }
    // Alt keys reach the menus at once.
    if ((TypingAhead() || WaitsForPages(event)) && !event.AltDown()) {
        KeepTyped(event, false);
        return;
    }
    HandleKeyDown(event);
}

bool TeXView::WaitsForPages(const wxKeyEvent& event) const {
    if (!Preview.pages_stale || Preview.shell.viewer) return false;
    switch (event.GetKeyCode()) {
    case WXK_BACK:
    case WXK_DELETE:
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_HOME:
    case WXK_END: return true;
    default: return false;
    }
}

bool TeXView::WaitsForPages(const KeptInput& input) const {
    switch (input.kind) {
    case KeptInput::KEY: return WaitsForPages(input.key);
    case KeptInput::BUTTON: return Preview.pages_stale && !Preview.shell.viewer;
    default: return false;
    }
}

bool TeXView::PagesReadyFor(const KeptInput& input) {
    if (!WaitsForPages(input)) return true;
    // Typeset already, the pages wait only for their paint.
    ComposedImage();
    return !Preview.pages_stale;
}

void TeXView::HandleKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool ctrl = event.RawControlDown();
    const int modifiers = script_modifiers(event);
    bool handled = true;
    // The caret moves through the typeset text once stop points exist;
    // until then the arrows scroll, as they do when the caret cannot move.
    // Shift selects from where the caret was.
    const bool caret_keys = edit_mode_ && !Preview.shell.viewer;
    const bool shift = event.ShiftDown();
    if (ctrl && edit_mode_) {
        Preview_Post("Ctrl+Key in Editing_Mode", "", LKD_KIND_PLAIN);
        if (key == WXK_TAB) {
            if (Preview.shell.toggle_focus) Preview.shell.toggle_focus();
            return;
        }
        const bool word_key = key == WXK_LEFT || key == WXK_RIGHT;
        if (key == WXK_BACK || key == WXK_DELETE)
            delete_key(key, true, modifiers);
        else if (!word_key || !caret_keys ||
                 !Move_Caret(key == WXK_LEFT ? CaretMove::PreviousRun : CaretMove::NextRun, shift))
            script_event("KeyDown", 2, mapped(key), modifiers);
    } else if (ctrl) {
        Preview_Post("Ctrl+Key in View_Mode", "", LKD_KIND_PLAIN);
        switch (key) {
        case WXK_LEFT: DoScroll(true, SCROLL_TOP, 1); break;
        case WXK_UP: DoScroll(false, SCROLL_TOP, 1); break;
        case WXK_RIGHT: DoScroll(true, SCROLL_BOTTOM, 1); break;
        case WXK_DOWN: DoScroll(false, SCROLL_BOTTOM, 1); break;
        default: script_event("KeyDown", 2, mapped(key), modifiers);
        }
    } else {
        switch (key) {
        case WXK_LEFT:
            if (!caret_keys || !Move_Caret(CaretMove::PreviousPosition, shift)) DoScroll(true, SCROLL_LINE_UP, 1);
            break;
        case WXK_RIGHT:
            if (!caret_keys || !Move_Caret(CaretMove::NextPosition, shift)) DoScroll(true, SCROLL_LINE_DOWN, 1);
            break;
        case WXK_UP:
            if (!caret_keys || !Move_Caret(CaretMove::LineUp, shift)) DoScroll(false, SCROLL_LINE_UP, 1);
            break;
        case WXK_DOWN:
            if (!caret_keys || !Move_Caret(CaretMove::LineDown, shift)) DoScroll(false, SCROLL_LINE_DOWN, 1);
            break;
        case WXK_PAGEUP: DoScroll(false, SCROLL_PAGE_UP, 1); break;
        case WXK_PAGEDOWN: DoScroll(false, SCROLL_PAGE_DOWN, 1); break;
        case WXK_BACK:
        case WXK_DELETE: delete_key(key, false, modifiers); break;
        case WXK_HOME:
        case WXK_END:
            if (Preview.shell.viewer)
                script_event("KeyDown", 2, mapped(key), modifiers);
            else if (!caret_keys || !Move_Caret(key == WXK_HOME ? CaretMove::LineStart : CaretMove::LineEnd, shift))
                handled = false;
            break;
        default: script_event("KeyDown", 2, mapped(key), modifiers);
        }
    }
    if (!handled || undefined_key() != 0 || event.AltDown() || key < 300) event.Skip();
}

bool TeXView::CaretBoxShown() const {
    return edit_mode_ && !focused_ && GetCaret() && GetCaret()->IsVisible();
}

bool TeXView::CaretBarShown() const {
    const auto* caret = static_cast<const DrawnCaret*>(GetCaret());
    return edit_mode_ && focused_ && caret && caret->Shown();
}

void TeXView::UpdateCaretBox() {
    XorRect wanted{};
    if (CaretBoxShown() || CaretBarShown()) {
        const wxPoint at = GetCaret()->GetPosition();
        const wxSize size = GetCaret()->GetSize();
        wanted = focused_ ? XorRect{at.x, at.y, size.x, size.y}
                          : XorRect{at.x - 1, at.y - 1, size.x + 2, size.y + 2};
    }
    const bool shown = wanted.w > 0 && wanted.h > 0;
    if (shown == caret_box_drawn_ && (!shown || (wanted.x == caret_box_.x && wanted.y == caret_box_.y &&
                                                 wanted.w == caret_box_.w && wanted.h == caret_box_.h)))
        return;
    // White by XOR inverts every channel.
    if (caret_box_drawn_) XorRects(&caret_box_, 1, 0xFFFFFF);
    caret_box_drawn_ = shown;
    caret_box_ = wanted;
    if (shown) XorRects(&caret_box_, 1, 0xFFFFFF);
}

void TeXView::OnFocus(wxFocusEvent& event) {
    focused_ = event.GetEventType() == wxEVT_SET_FOCUS;
    // Where the keys go: the bench that types needs to know.
    Time_Record_Line("focus", focused_ ? "preview" : "away");
    if (auto* caret = static_cast<DrawnCaret*>(GetCaret())) caret->SetFocused(focused_);
    event.Skip();
}

void Set_DVI_Caret(int x, int y, int w, int h) {
    TeXView* view = current_preview;
    if (!view || !view->EditMode() || !view->GetCaret()) return;
    wxCaret* caret = view->GetCaret();
    // Each paint places the caret again, mostly where it was; a caret
    // that stays neither restarts its blinking nor changes a pixel.
    if (caret->GetPosition() != wxPoint(x, y)) caret->Move(x, y);
    if (caret->GetSize() != wxSize(w, h)) caret->SetSize(w, h);
    view->UpdateCaretBox();
}

void Move_DVI_Caret(int x, int y, int h) {
    TeXView* view = current_preview;
    if (!view || !view->EditMode() || !view->GetCaret()) return;
    wxCaret* caret = view->GetCaret();
    const wxPoint at = caret->GetPosition();
    const wxSize size = caret->GetSize();
    if (h == 0)
        Set_DVI_Caret(at.x + x, at.y + y, size.x, size.y);
    else
        Set_DVI_Caret(x, y, size.x, h > 1 ? h : size.y);
}

PixelImage TeXView::Pixels() const {
    PixelImage image;
    if (!composed_) return image;
    image.data = cairo_image_surface_get_data(composed_);
    image.width = cairo_image_surface_get_width(composed_);
    image.height = cairo_image_surface_get_height(composed_);
    image.stride = cairo_image_surface_get_stride(composed_);
    return image;
}

void TeXView::XorRects(const XorRect* rects, int count, uint32_t rgb) {
    // While the pages are composed the image is not yet what the window
    // shows; what is XOR-drawn goes on it once they are.
    if (!composed_ || composing_ || composed_stale_) return;
    cairo_surface_flush(composed_);
    const PixelImage image = Pixels();
    XorRect changed{};
    for (int i = 0; i < count; ++i) {
        Xor_Fill(image, rects[i], rgb);
        changed = Union_Rect(changed, rects[i]);
    }
    cairo_surface_mark_dirty(composed_);
    if (changed.w > 0 && changed.h > 0) {
        const wxRect area(changed.x, changed.y, changed.w, changed.h);
        wxWindow::Refresh(false, &area);
    }
}

void TeXView::Refresh(bool eraseBackground, const wxRect* rect) {
    composed_stale_ = true;
    wxWindow::Refresh(eraseBackground, rect);
}

void TeXView::ForgetComposed() {
    if (composed_) cairo_surface_destroy(composed_);
    composed_ = nullptr;
    Refresh(false);
}

void TeXView::ScrollWindow(int, int, const wxRect*) {
    // The pages are composed afresh at their new place.
    Refresh(false);
}

namespace {

bool sized(cairo_surface_t* surface, const wxSize& size) {
    return surface && cairo_image_surface_get_width(surface) == size.x &&
           cairo_image_surface_get_height(surface) == size.y;
}

// The pages composed last and not yet recorded as shown: their pixels'
// fingerprint, taken before the caret and selection go on them (those
// move without a page changing).
bool pages_to_record = false;
uint64_t composed_pages_hash = 0;
int64_t compose_started = 0, compose_ns = 0;

void Note_Pages_Composed(cairo_surface_t* image) {
    compose_ns = Time_Record_Now() - compose_started;
    cairo_surface_flush(image);
    composed_pages_hash = Time_Record_Hash(cairo_image_surface_get_data(image), cairo_image_surface_get_stride(image),
                                            cairo_image_surface_get_height(image));
    pages_to_record = true;
}

// "pages TIME HASH X Y W H PX0 PY0 PX1 PY1 COMPOSE": the pane on the
// screen and the first page in it, for a bench that finds the window and
// clicks on the page, and the nanoseconds the pages took to compose.
void Record_Pages_Shown(wxWindow* window) {
    if (!pages_to_record) return;
    pages_to_record = false;
    const wxPoint at = window->GetScreenPosition();
    const wxSize size = window->GetClientSize();
    int page[5] = {0, 0, 0, 0, -1};
    if (Preview_Placement_Count() > 0) {
        const PagePlacement& first = Preview_Placements()[0];
        page[0] = first.x0, page[1] = first.y0, page[2] = first.x1, page[3] = first.y1, page[4] = first.page;
    }
    char text[192];
    std::snprintf(text, sizeof text, "%016llx %d %d %d %d %d %d %d %d %lld %d",
                  static_cast<unsigned long long>(composed_pages_hash), at.x, at.y, size.x, size.y, page[0], page[1],
                  page[2], page[3], static_cast<long long>(compose_ns), page[4]);
    Time_Record_Line("pages", text);
}


}  // namespace

void TeXView::Compose() {
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0) return;
    // The pages are composed beside the image shown, which stays until
    // the new one is whole: a page being typeset again is never shown
    // empty.
    if (!sized(spare_, client)) {
        if (spare_) cairo_surface_destroy(spare_);
        spare_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, client.x, client.y);
    }
    composing_ = true;
    if (Time_Record_On()) compose_started = Time_Record_Now();
    bool whole = false;
    {
        cairo_t* cr = cairo_create(spare_);
        // A fresh start: frames and shadows blend with what lies below.
        const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
        cairo_set_source_rgb(cr, face.Red() / 255.0, face.Green() / 255.0, face.Blue() / 255.0);
        cairo_paint(cr);
        wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
        wxGCDC dc(gc);
        whole = Display_Paint(this, dc);
        cairo_destroy(cr);
    }
    composing_ = false;
    // Until the pages come the last whole image stays, and the next paint
    // tries again; also when the window's size changed meanwhile (the
    // scroll bars come and go with the page count).
    if (!whole && composed_) return;
    std::swap(composed_, spare_);
    composed_stale_ = !whole;
    composed_unpainted_ = true;
    if (Time_Record_On()) Note_Pages_Composed(composed_);
    // What was XOR-drawn goes on the new pages again.
    cairo_surface_flush(composed_);
    const PixelImage image = Pixels();
    Xor_Fill_All(image, Selection_Highlight_Boxes(), Selection_XOR_Color());
    if (caret_box_drawn_) Xor_Fill(image, caret_box_, 0xFFFFFF);
    std::vector<XorRect> pen, fill;
    Track_Tool_Shown(&pen, &fill);
    Xor_Fill_All(image, pen, TRACK_PEN_RGB);
    Xor_Fill_All(image, fill, TRACK_FILL_RGB);
    cairo_surface_mark_dirty(composed_);
}

PixelImage TeXView::ComposedImage() {
    if (composed_stale_ || !composed_) {
        BindSlide();
        Compose();
    }
    if (composed_) cairo_surface_flush(composed_);
    return Pixels();
}

void TeXView::OnEraseBackground(wxEraseEvent&) {}

void TeXView::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (current_preview != this) return;
    BindSlide();
    const auto start = std::chrono::steady_clock::now();
    // Only a paint that composes pages is told in the messages: the
    // caret's blink repaints twice a second and would crowd every other
    // program's messages out of the store.
    const bool composing = composed_stale_ || !composed_ ||
                           GetClientSize() != wxSize(cairo_image_surface_get_width(composed_),
                                                     cairo_image_surface_get_height(composed_));
    if (composing) {
        Preview_Post("INFO: OnPaint starts at ", "", LKD_KIND_END);
        Compose();
    }
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (cr && composed_) {
        cairo_save(cr);
        cairo_set_source_surface(cr, composed_, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        if (Time_Record_On()) Record_Pages_Shown(this);
    }
    // Also when nothing could be drawn: what waits for this paint must
    // not wait for ever.
    composed_unpainted_ = false;
    Preview_Pages_Painted();
    if (!composing) return;
    char line[64];
    std::snprintf(line, sizeof line, "(painted in %g ms)",
                  std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    Preview_Post("INFO: OnPaint Ends at ", line, LKD_KIND_END);
}
