/*
 * Opens the messages window at its saved place and stores that place again when the window is
 * destroyed. The constructor reads four numbers from the global config store, lets frame_geometry
 * fit them to the displays and then creates the view. The destructor writes the same four keys, so
 * the store must outlive the frame.
 */
#include "apps/messages/messages_frame.h"

#include "apps/messages/frame_geometry.h"
#include "apps/messages/lks_view.h"
#include "apps/messages/messages_icon.xpm"

#include <wx/accel.h>
#include <wx/config.h>
#include <wx/display.h>

namespace messages {
namespace {

Box to_box(const wxRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// All displays together.
Box virtual_screen() {
    wxRect all;
    // Union with an empty rectangle gives the other one, so the first display replaces the empty
    // start. Two displays of 1280x800 side by side give 2560x800.
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        all.Union(wxDisplay(i).GetGeometry());
    return to_box(all);
}

std::optional<int> saved(wxConfigBase* store, const char* key) {
    long value = 0;
    // A missing key gives nullopt and not 0, because 0 is a valid position.
    if (!store->Read(wxString("/MainFrame/") + key, &value))
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_MENU(kFrameClose, MyFrame::OnCloseCommand)
    EVT_MENU(kFrameExit, MyFrame::OnCloseCommand)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title) : wxFrame(nullptr, wxID_ANY, title) {
    wxConfigBase* store = wxConfigBase::Get();
    SavedGeometry geometry{saved(store, "x"), saved(store, "y"), saved(store, "w"), saved(store, "h")};
    Box box = frame_geometry(to_box(wxDisplay().GetClientArea()), virtual_screen(), geometry);
    SetSize(box.x, box.y, box.width, box.height);
    SetIcon(wxIcon(messagesicon));
    view_ = new LKSView(this, wxID_ANY);
    // Ctrl+Q ends it, as it ends every program of the suite.
    wxAcceleratorEntry exit_key(wxACCEL_CTRL, 'Q', kFrameExit);
    SetAcceleratorTable(wxAcceleratorTable(1, &exit_key));
}

MyFrame::~MyFrame() {
    wxRect rect = GetRect();
    wxConfigBase* store = wxConfigBase::Get();
    store->Write("/MainFrame/x", rect.x);
    store->Write("/MainFrame/y", rect.y);
    store->Write("/MainFrame/w", rect.width);
    store->Write("/MainFrame/h", rect.height);
}

void MyFrame::BringToFront() {
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
    view_->SetFocus();
}

void MyFrame::OnCloseCommand(wxCommandEvent&) { Close(); }

}  // namespace messages
