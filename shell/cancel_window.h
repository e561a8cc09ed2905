// The cancel window: while the TeX engine has been working for a second,
// a small always-on-top popup in the bottom-right corner of the main
// window says "TeX is hanging. Click here to resume it."; a click asks the
// engine to stop (SetTeXInterrupt) and the status bar tells the outcome.
//
// The popup is served by a thread of its own, on a display connection of
// its own (Xlib: the toolkit is driven from the GUI thread only). The
// engine may hold the GUI thread for as long as TeX runs or loops; the
// popup appears and takes its click all the same. The thread shares with
// the GUI thread only the engine link's running state and elapsed time
// (atomics), the place the main window asks for, and whether the user
// clicked during the run. At rest it sleeps until the engine link's start
// signal says that an engine call starts.
#pragma once

#include <atomic>
#include <thread>

#include <wx/gdicmn.h>
#include <wx/timer.h>

class wxWindow;

class CancelWindow : public wxEvtHandler {
public:
    static constexpr int WIDTH = 400;
    static constexpr int HEIGHT = 24;

    // owner: the main window, whose client area places the popup. Without
    // an X display the popup is not there (posted as an error).
    explicit CancelWindow(wxWindow* owner);
    ~CancelWindow() override;

    // Whether the popup shows now, and where on the screen.
    bool IsShown() const { return shown_; }
    // Whether the GUI thread's timer runs: only while the engine works,
    // the popup shows or a click waits to be told, so that the program at
    // rest is not woken twenty times a second. The popup's thread starts
    // it again when the engine starts working.
    bool Ticking() const { return timer_.IsRunning(); }
    wxRect ScreenRect() const;

    // The text the status bar shows after a run the user interrupted.
    static const char* const INTERRUPTED_TEXT;
    // The popup's thread's name (as the system lists the threads).
    static const char* const THREAD_NAME;

private:
    class Popup;
    // GUI thread, every tick: the place asked for, the status after an
    // interrupted run.
    void OnTimer(wxTimerEvent& event);
    // GUI thread: the popup's thread saw the engine start working.
    void OnWake(wxThreadEvent& event);
    void Serve();

    wxWindow* owner_;
    wxTimer timer_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> shown_{false};
    std::atomic<bool> interrupted_{false};  // clicked during the current engine call
    std::atomic<bool> ticking_{true};       // the timer runs or has been asked to
    // Where the popup goes (screen pixels), as the GUI thread last saw
    // the main window; where it is.
    std::atomic<int> target_x_{0}, target_y_{0};
    std::atomic<int> placed_x_{0}, placed_y_{0};
    // The eventfd the engine link writes when a call starts (-1 when none
    // could be made: the thread then ticks at rest too).
    const int start_signal_;
    std::thread thread_;
};

// Makes the main window's cancel window and starts its thread; run once
// the program has started. Returns the window (kept until the program
// ends).
CancelWindow* CreateCancelWindow(wxWindow* main_window);
