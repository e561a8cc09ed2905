// LKSView: the window content of the messages program. It polls the
// shared message ring every 10 ms and draws the newest messages at the
// bottom, one per row, coloured by kind or by the poster's own colour. Its
// context menu copies and saves the messages, opens the properties dialog
// or closes the window.
#pragma once

#include "apps/messages/message_colours.h"
#include "apps/messages/message_scroll.h"
#include "lokadis/lokadis.h"

#include <cstdio>
#include <string>
#include <vector>
#include <wx/control.h>
#include <wx/font.h>
#include <wx/timer.h>

namespace messages {

// Menu commands of the view. kCloseCommand goes on to the frame.
enum ViewCommand {
    kCloseCommand = 5001,
    kSaveAsCommand = 5004,
    kCopyCommand = 5032,
    kPropertiesCommand = 5041,
};

// One row as the last paint drew it.
struct PaintedRow {
    std::wstring text;   // empty for a row without a message
    Rgb colour;
};

class LKSView : public wxControl {
public:
    LKSView(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
            const wxSize& size = wxDefaultSize);
    ~LKSView() override;

    // Counts the messages anew and moves to the newest one.
    void UpdateScrollBars(bool refresh);
    // To the file (one message a line) or, with nullptr, to the clipboard.
    void WriteMessages(std::FILE* file);
    void SaveSettings();
    void LoadSettings();

    const wxFont& MessageFont() const { return font_; }
    void SetMessageFont(const wxFont& font);
    const ColourTable& Colours() const { return colours_; }
    void SetColour(int entry, Rgb colour);
    void SetColours(const ColourTable& colours);

    // The rows of the last paint, top row first: what the window shows.
    const std::vector<PaintedRow>& PaintedRows() const { return painted_; }
    const ViewScroll& Scroll() const { return scroll_; }

private:
    void MeasureCharacters();
    int VisibleRows() const;
    void ShowScroll(bool refresh);
    void MoveAxis(int orientation, ScrollMove move, int amount);

    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnCopy(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnProperties(wxCommandEvent& event);

    wxTimer timer_;
    wxFont font_;
    ColourTable colours_;
    int char_width_ = 10, char_height_ = 10, margin_ = 10;
    LKDMsgCounters* counters_ = nullptr;   // nullptr when there is no store
    int32_t last_seen_ = 0;
    int32_t last_stored_ = 0;
    ViewScroll scroll_;
    int wheel_rotation_ = 0;
    std::vector<PaintedRow> painted_;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace messages
