/*
 * Wraps the search panel in a top-level window and saves its placement whenever it is moved or
 * resized. Commands pass through Execute to the panel, whose answer decides whether the window
 * comes to the front.
 */
#include "apps/guidara/ui/main_frame.h"

#include "apps/refkeep/widgets/bitmap_face.h"

#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace guidara {
namespace {

// The window's icon: the book of the how-to button.
wxIcon book_icon() {
    constexpr int kSize = 24;
    wxBitmap bitmap(kSize, kSize);
    wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        DrawBitmapFace(dc, 0, 0, kSize - 1, kSize - 1, "Book_24", false,
                       RGBColour(background.Red(), background.Green(), background.Blue()));
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

}  // namespace

MainFrame::MainFrame(const WindowPlacement& placement, const GuidaraSettings& settings, const WordIndex& index,
                     const OpenContext& context)
    : wxFrame(nullptr, wxID_ANY, "Pellix Guidara", wxPoint(placement.x, placement.y),
              wxSize(placement.width, placement.height)) {
    SetIcon(book_icon());
    dialog_ = new MainDialog(this, settings, index, context);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(dialog_, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        SavePlacement();
        // Skip lets the frame's own handling go on; for the size event that is what fits the panel
        // to the window.
        event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        SavePlacement();
        event.Skip();
    });
}

void MainFrame::SavePlacement() {
    // A minimised or maximised rectangle would replace the normal one that the next start needs.
    // Events during construction, before the window is shown, are left out too.
    if (!IsShown() || IsIconized() || IsMaximized())
        return;
    wxRect r = GetRect();
    SaveWindowPlacement({r.x, r.y, r.width, r.height});
}

void MainFrame::ShowWindow() {
    Show();
    Iconize(false);
    Raise();
}

void MainFrame::Execute(const std::string& command) {
    if (dialog_->Execute(command).show_window)
        ShowWindow();
}

}  // namespace guidara
