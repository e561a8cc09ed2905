// The console's frame: one console view filling it, its geometry kept in
// the configuration store under "/MainFrame".
#pragma once

#include <wx/frame.h>

class RUNView;

class MyFrame : public wxFrame {
public:
    explicit MyFrame(const wxString& title);
    ~MyFrame() override;

    RUNView* View() const { return view_; }
    // A command line from another program: the window is restored and the
    // line queued behind the running command.
    void ReceiveCommandLine(const char* text);
    void QueueCommand(const char* text);

private:
    void OnAbout(wxCommandEvent& event);
    void OnCloseCommand(wxCommandEvent& event);

    RUNView* view_ = nullptr;
};
