// The cancel window: while the TeX engine has been working for a second,
// a small always-on-top popup in the bottom-right corner of the main
// window says "TeX is hanging. Click here to resume it."; a click asks the
// engine to stop (SetTeXInterrupt) and the status bar tells the outcome.
//
// GTK is driven from one thread, so the popup lives on the GUI thread with
// a 50 ms timer; the timer fires during engine calls because the engine
// link pumps the GUI's events while the engine works (dvi/engine/
// engine_calls.h).
#pragma once

#include <wx/popupwin.h>
#include <wx/timer.h>

#include "shell/cancel_ticker.h"

class CancelWindow : public wxPopupWindow {
public:
    static constexpr int WIDTH = 400;
    static constexpr int HEIGHT = 24;

    // owner: the main window, whose client area places the popup.
    explicit CancelWindow(wxWindow* owner);
    ~CancelWindow() override;

    // One tick of the timer, as the timer runs it.
    void Tick();

    // The text the status bar shows after a run the user interrupted.
    static const char* const INTERRUPTED_TEXT;

private:
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    wxRect Target() const;

    wxWindow* owner_;
    wxTimer timer_;
    CancelTicker ticker_;
    bool interrupted_ = false;  // clicked during the current engine call

    wxDECLARE_EVENT_TABLE();
};

// Makes the main window's cancel window and starts its timer; run once the
// program has started. Returns the window (owned by the main window).
CancelWindow* CreateCancelWindow(wxWindow* main_window);
