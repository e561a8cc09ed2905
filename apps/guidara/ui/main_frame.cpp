#include "apps/guidara/ui/main_frame.h"

#include <wx/sizer.h>

namespace guidara {

MainFrame::MainFrame(const WindowPlacement& placement, const GuidaraSettings& settings, const WordIndex& index,
                     const OpenContext& context)
    : wxFrame(nullptr, wxID_ANY, "Pellix Guidara", wxPoint(placement.x, placement.y),
              wxSize(placement.width, placement.height)) {
    dialog_ = new MainDialog(this, settings, index, context);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(dialog_, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        SavePlacement();
        event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        SavePlacement();
        event.Skip();
    });
}

void MainFrame::SavePlacement() {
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
