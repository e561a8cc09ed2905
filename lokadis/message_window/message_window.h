// The "PLX:Message" window class: a live view of Lokadis' message ring,
// coloured by kind, that scrolls to new messages and offers through its
// pop-up menu copying and saving all messages or the last run, the font,
// the palette colours and the refresh delay. Its settings live in section
// [Messages] of the user's INI.
//
// Linking this library registers the class name with the toolkit, so a
// program creates a window by name:
//     auto* w = wxDynamicCast(wxCreateDynamicObject(PLX_MESSAGE_CLASS), wxWindow);
//     static_cast<PLXMessageWindow*>(w)->Create(parent);
#pragma once

#include <wx/font.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "lokadis/lokadis.h"
#include "lokadis/message_window/message_palette.h"
#include "lokadis/message_window/message_rows.h"

extern const char* const PLX_MESSAGE_CLASS;  // "PLX:Message"

// Commands of the pop-up menu.
enum PLXMessageCommand {
    MSG_CLOSE = 101,
    MSG_TOP = 103,
    MSG_FONT = 104,
    MSG_COPY_ALL = 203,
    MSG_COPY_RUN = 204,
    MSG_SAVE_ALL = 205,
    MSG_SAVE_RUN = 206,
    MSG_COLOUR_FIRST = 300,  // + palette entry, up to 555
    MSG_COLOUR_LAST = 555,
    MSG_DELAY_FIRST = 1016,  // 1000 + refresh delay in ms, up to 1400
    MSG_DELAY_LAST = 1400,
};

class PLXMessageWindow : public wxWindow {
public:
    PLXMessageWindow();
    explicit PLXMessageWindow(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~PLXMessageWindow() override;
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

    // What a command of the pop-up menu does, for the menu and for tests.
    void RunCommand(int id);
    // One tick of the refresh timer: with new messages posted, the view
    // goes to the newest one and repaints.
    void Tick();

    int Delay() const { return delay_; }
    int TimerInterval() const { return timer_.GetInterval(); }
    const MessageScroll& Vertical() const { return vertical_; }
    const MessageScroll& Horizontal() const { return horizontal_; }
    void ScrollVertical(int position);
    int VisibleLines() const;
    int LineHeight() const { return line_height_; }
    const MessagePalette& Palette() const { return palette_; }
    wxMenu* PopupMenu_() const { return menu_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);

    void BuildMenu();
    void SetDelay(int ms);
    void StartTimer();
    void LoadFont();
    void ChooseFont();
    void ChooseColour(int entry);
    void UpdateRanges();
    void ScrollHorizontal(int position);
    void CopyToClipboard(bool last_run);
    void SaveToFile(bool last_run);
    std::vector<std::string> Texts(bool last_run) const;

    LKDMsgCounters* counters_ = nullptr;
    MessagePalette palette_;
    int delay_ = 100;
    int char_width_ = 8;
    int line_height_ = 16;
    MessageScroll vertical_, horizontal_;
    bool at_end_ = true;  // the first layout shows the newest messages
    wxFont font_;
    wxTimer timer_;
    wxMenu* menu_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
