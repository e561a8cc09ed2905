// MyFrame: the messages window, one LKSView filling it. It opens where it
// was last closed (kept on the screen) and writes its geometry back when
// it goes.
#pragma once

#include <wx/frame.h>

namespace messages {

class LKSView;

enum FrameCommand {
    kFrameClose = 5001,   // the view's "Close"
    kFrameExit = 5006,
};

class MyFrame : public wxFrame {
public:
    explicit MyFrame(const wxString& title);
    ~MyFrame() override;

    LKSView* View() const { return view_; }
    // Restores the window when minimised and brings it to the front.
    void BringToFront();

private:
    void OnCloseCommand(wxCommandEvent& event);

    LKSView* view_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace messages
