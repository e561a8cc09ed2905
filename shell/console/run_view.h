// The console pane: runs queued command lines one after another as child
// processes and shows their output, coloured by line. The work that needs
// no window (queue, child, reader thread, line store) is ConsoleSession;
// this window paints the store, scrolls, takes keys and the context menu,
// and runs the session from a 10 ms timer, which stops while the session
// rests and starts again when it is woken.
//
// Menu commands it handles: 5101 cancel, 5111 end of input, 5038 kill,
// 5032 copy all lines, 5004 save as, 5014 about, 5041 properties; 5001
// (close) goes on to the parent. Its parent receives 5999 (idle), 6000
// (running) and 6001 (idle after error lines) when CloseOnExit is on.
#pragma once

#include "shell/console/console_session.h"

#include <cstdio>
#include <string>
#include <wx/control.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/timer.h>

class RUNView : public wxControl {
public:
    RUNView(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~RUNView() override;

    void QueueCommandNotify(const char* text, int windowId, int commandId);
    void QueueCommand(const char* text);
    const char* NextCommand();
    int SendCancel();
    int KillChild();

    void PutChar(const char* c);
    void PutText(const char* text, int style);
    void SetHistory(int lines);
    int History();
    // The lines (the last run's only, with lastOnly) onto the clipboard.
    void CopyLines(int lastOnly);
    void ScrollBy(int horizontal, int kind, int value);

    void InitColours();
    void CalcMetrics();
    void UpdateScrollBars(bool refresh);
    void LoadSettings();
    void SaveSettings();

    // With the flag cleared the context menu also offers Close (5001).
    void SetEmbedded(bool embedded) { embedded_ = embedded; }
    const wxFont& GetViewFont() const { return font_; }
    void SetViewFont(const wxFont& font);
    wxColour GetColour(int index);
    void SetColour(int index, const wxColour& colour);
    int DefinedColours();

    // Paints the rows, newest at the bottom, as the window shows them.
    void PaintRows(wxDC& dc);
    // The ring index of the line in the bottom row (0: the newest line).
    int BottomLineIndex() const;
    console::ConsoleSession& Session() { return session_; }
    // Whether the session's timer runs: not while the session rests.
    bool Ticking() const { return timer_.IsRunning(); }
    int& AutoKillChild() { return session_.auto_kill_child; }
    int& CloseOnExit() { return session_.close_on_exit; }

    void OnCancel(wxCommandEvent& event);
    void OnSendEOF(wxCommandEvent& event);
    void OnKill(wxCommandEvent& event);

private:
    // The lines (the last run's only, with lastOnly) ended by eol.
    std::string LinesText(int lastOnly, const char* eol);
    void OnTimer(wxTimerEvent& event);
    void OnWake(wxThreadEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnScrollWin(wxScrollWinEvent& event);
    void OnShow(wxShowEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnProperties(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void ShowContextMenu(const wxPoint& at);

    console::ConsoleSession session_;
    wxTimer timer_;
    wxFont font_;
    int char_width_ = 8;
    int line_height_ = 16;
    int left_margin_ = 6;
    int wheel_remainder_ = 0;
    bool embedded_ = true;

    wxDECLARE_EVENT_TABLE();
};
