// The preview pane: shows the pages of the current DVI document laid out
// by the slide, one page or a row of two at a time. Keys become scrolling
// and script events, the wheel and the scroll bars scroll, and painting
// draws the visible pages. There is one live preview: the newest window
// is the current one, and the layout operations of preview_state.h act
// on it.
#pragma once

#include <string>

#include <deque>

#include <wx/cursor.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "dvi/preview/hand_tool.h"
#include "dvi/preview/page_placement.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/track_tool.h"
#include "dvi/preview/xor_pixels.h"

typedef struct _cairo_surface cairo_surface_t;

class TeXView : public wxWindow {
public:
    TeXView(wxWindow* parent, int hasCaret, wxWindowID id, const wxPoint& pos, const wxSize& size, void* ownerData);
    // For the toolkit's class factory only: a window without a parent
    // cannot be a preview, which is reported.
    TeXView();
    ~TeXView() override;

    bool EditMode() const { return edit_mode_; }
    void SetEditMode(bool on) { edit_mode_ = on; }
    void* OwnerData() const { return owner_data_; }

    // Scrolls by kind (SlideScroll) as the scroll bars and keys ask.
    void DoScroll(bool horizontal, int kind, int value);

    // Without the focus a visible caret shows as a box one pixel larger on
    // every side, inverted on the window's pixels.
    bool CaretBoxShown() const;
    // With the focus it shows as itself, inverted, every other blink.
    bool CaretBarShown() const;
    // Draws or takes away the caret's box or bar as the caret, the focus
    // and the blinking now say.
    void UpdateCaretBox();

    // What the window shows is composed in an image: the pages, then what
    // is XOR-drawn over them (the selection, the caret box, the tracking
    // rectangle). XOR drawing changes the image's pixels and refreshes
    // their rectangle; any other refresh composes the image anew.
    void XorRects(const XorRect* rects, int count, uint32_t rgb);
    // The composed image, composed now when it is out of date.
    PixelImage ComposedImage();
    // Whether pages composed since the last paint wait for a paint to put
    // them on the screen (a window not shown gets none).
    bool PaintDue() const { return composed_unpainted_ && IsShownOnScreen(); }
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    // Another document is shown: the image of the pages shown before goes,
    // so that a paint made while its pages are still being typeset shows
    // an empty pane instead.
    void ForgetComposed();

    // The copy tool: the selection's typeset text to the clipboard (line
    // feeds between lines); false without a selection or when the
    // clipboard cannot be opened, which a message box says.
    bool Copy_SelectedText_To_Clipboard();
    // The snapshot tool: the rectangle of the window as a picture on the
    // clipboard; a message box tells how it went. 1 when it is there.
    int Snapshot(const TrackToolState& state);
    // Whether a click also gives the window the focus (on by default).
    void SetFocusByClick(bool on) { focus_by_click_ = on; }
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;
    // Keys (or clicks) kept that go to the script as soon as it takes
    // events; not those that wait for the pages typed on to be typeset.
    bool KeysTypedAhead() const;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    // What a key or character does on the page, live or typed ahead.
    void HandleKeyDown(wxKeyEvent& event);
    void HandleChar(const wxKeyEvent& event);
    // Keys typed and mouse buttons pressed or let go while the program
    // cannot take script events (it waits for the engine to typeset the
    // page typed on) are kept, in order, and handled when it can again:
    // typing on the page loses no key, and a click right after a key
    // places the caret where it landed.
    bool TypingAhead() const;
    struct KeptInput {
        enum Kind { KEY, CHARACTER, BUTTON } kind;
        wxKeyEvent key;
        wxMouseEvent button;
    };
    void Keep(const KeptInput& input);
    void KeepTyped(const wxKeyEvent& event, bool character);
    void SendTypedAhead();
    // Keys that work on the caret among the typeset characters (Backspace,
    // Delete, the caret keys) and clicks wait while the pages changed since
    // the last whole paint: after an edit until the page typed on is
    // typeset again and painted, so that they act on the new text.
    bool WaitsForPages(const wxKeyEvent& event) const;
    bool WaitsForPages(const KeptInput& input) const;
    bool PagesReadyFor(const KeptInput& input);
    void OnMouseWheel(wxMouseEvent& event);
    void OnMouse(wxMouseEvent& event);
    // What a mouse event does on the page, live or kept.
    void HandleMouse(const wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnScrollWin(wxScrollWinEvent& event);
    void OnFocus(wxFocusEvent& event);
    void BindSlide();
    enum { TOOL_NONE, TOOL_TEXT, TOOL_HAND, TOOL_TRACK };
    void OnPointerOverPage(int x, int y);
    void SetToolCursor(wxStockCursor cursor);
    void StartTool(int tool, wxStockCursor cursor);
    void FinishTool(const char* name);
    void EndCapture(const char* tool);
    void StartTrack(int kind, int x, int y);
    int EndTrack(int x, int y);
    void Compose();
    PixelImage Pixels() const;

    bool edit_mode_ = false;
    bool focused_ = false;
    void* owner_data_ = nullptr;
    int wheel_remainder_ = 0;
    bool slide_bound_ = false;
    // Exactly one tool is active between a press and its release.
    int active_tool_ = TOOL_NONE;
    TextToolState text_tool_;
    HandToolState hand_tool_;
    TrackToolState track_tool_;
    // The link under a left press with Ctrl: a click (no rectangle
    // dragged) follows it, in edit mode too, where a plain click edits.
    std::string ctrl_pressed_link_;
    bool focus_by_click_ = true;
    std::deque<KeptInput> typed_ahead_;
    wxTimer typed_ahead_timer_;
    bool sending_typed_ahead_ = false;
    cairo_surface_t* composed_ = nullptr;
    cairo_surface_t* spare_ = nullptr;  // the next image, composed beside it
    bool composed_stale_ = true;
    bool composing_ = false;
    bool composed_unpainted_ = false;  // composed since the last paint
    // The caret box or bar drawn on the composed image, if any.
    bool caret_box_drawn_ = false;
    XorRect caret_box_{};

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(TeXView);
    wxDECLARE_EVENT_TABLE();
};

// The window the preview functions act on, or none.
TeXView* Current_Preview();
// True while keys typed on the page wait for the program.
bool Preview_KeysTypedAhead();

// The current preview's caret, in edit mode only: placed and sized.
void Set_DVI_Caret(int x, int y, int w, int h);
// h 0: moved by (x, y); 1: moved to (x, y); above 1: moved there and h
// pixels high, its width kept.
void Move_DVI_Caret(int x, int y, int h);

// Paints the visible pages, the background round them and the frames on
// dc, which covers the window's client area. Nothing is painted, and
// false returned, while a page to show is still to be typeset (it is
// asked for) or the engine is rewriting the pages: the window keeps what
// it showed. False also for a paint refused inside another.
bool Display_Paint(TeXView* window, wxDC& dc);
// Draws one page with its top-left corner at origin (window pixels); 0
// when the page does not exist (after asking the engine), else 1.
int Draw_Page(TeXView* window, wxDC& dc, int width, int height, int page, const int origin[2]);

// Page-cache images are cairo image surfaces, as the composed image is:
// copied onto it without a conversion.
void Preview_Use_Image_Cache();
// loadmetafile reads its pictures with the toolkit's image reader.
void Preview_Use_Picture_Reader();

// What the last paint placed, for hit-testing.
int Preview_Placement_Count();
const PagePlacement* Preview_Placements();
// Paints refused because a paint was running, since the last paint began.
int Preview_Refused_Paints();
