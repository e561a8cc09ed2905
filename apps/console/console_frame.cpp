/*
 * Shows one console view in a window and passes command lines to that view's queue. The
 * constructor reads the window's place from the current wxConfig store and the destructor writes
 * it back, so the store must outlive the frame. A line from outside goes through
 * ReceiveCommandLine, which brings the window forward and then calls QueueCommand.
 */
#include "apps/console/console_frame.h"

#include "lokadis/post_message.h"
#include "shell/console/run_view.h"

#include <wx/artprov.h>
#include <wx/config.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

enum FrameCommand {
    // The view sends this number from its own menu, so it must stay the same on both sides.
    kCloseView = 5001,
    kExit = 5006,
    kAbout = 5014,
};

const char kVersion[] = "9.10";

}  // namespace

MyFrame::MyFrame(const wxString& title) : wxFrame(nullptr, wxID_ANY, title) {
    wxConfigBase* config = wxConfigBase::Get();
    const int x = int(config->ReadLong("/MainFrame/x", 50));
    const int y = int(config->ReadLong("/MainFrame/y", 50));
    const int w = int(config->ReadLong("/MainFrame/w", 800));
    const int h = int(config->ReadLong("/MainFrame/h", 600));
    SetSize(x, y, w, h);
    SetIcon(wxArtProvider::GetIcon(wxART_EXECUTABLE_FILE, wxART_FRAME_ICON));
    view_ = new RUNView(this, wxID_ANY);
    // Standing alone, the view's context menu also offers Close.
    view_->SetEmbedded(false);
    Bind(wxEVT_MENU, &MyFrame::OnAbout, this, kAbout);
    Bind(wxEVT_MENU, &MyFrame::OnCloseCommand, this, kCloseView);
    Bind(wxEVT_MENU, &MyFrame::OnCloseCommand, this, kExit);
}

MyFrame::~MyFrame() {
    wxConfigBase* config = wxConfigBase::Get();
    const wxRect rect = GetRect();
    config->Write("/MainFrame/x", rect.x);
    config->Write("/MainFrame/y", rect.y);
    config->Write("/MainFrame/w", rect.width);
    config->Write("/MainFrame/h", rect.height);
    config->Flush();
}

void MyFrame::QueueCommand(const char* text) {
    Post_Program_Message("INFO: MyFrame::Queue_Command - ", text);
    view_->QueueCommand(text);
}

void MyFrame::ReceiveCommandLine(const char* text) {
    Post_Program_Message("INFO: Received Cmd: ", text);
    Post_Program_Message("INFO: Restoring window visibility ", "...");
    // Leaves both states in turn: a window the user had maximized also returns to its normal size
    // before it is raised.
    if (IsIconized())
        Iconize(false);
    if (IsMaximized())
        Maximize(false);
    Raise();
    QueueCommand(text);
}

void MyFrame::OnAbout(wxCommandEvent&) {
    wxMessageBox(wxString::Format("Pellix TeX Console\n\nPellix TeX Version %s\n%s", kVersion, wxGetOsDescription()),
                 "Pellix TeX About", wxOK | wxICON_INFORMATION, this);
}

// Forced, so a close handler cannot veto it.
void MyFrame::OnCloseCommand(wxCommandEvent&) { Close(true); }
