/*
 * Shows a small window on top with a progress bar that a static function moves. That function fits
 * the plain function pointer MainDialog::Prepare takes, so the window is found through a
 * file-level pointer.
 */
#include "apps/guidara/ui/splash.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace guidara {
namespace {

Splash* shown = nullptr;

}  // namespace

Splash::Splash()
    : wxFrame(nullptr, wxID_ANY, "Guidara", wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Collecting the documentation ..."), 0, wxALL, 10);
    bar_ = new wxGauge(this, 100, 100, wxDefaultPosition, wxSize(300, -1));
    sizer->Add(bar_, 0, wxALL | wxEXPAND, 10);
    SetSizerAndFit(sizer);
    Centre();
    shown = this;
}

Splash::~Splash() {
    // A newer splash may have taken the pointer; then it stays.
    if (shown == this)
        shown = nullptr;
}

void Splash::Progress(int percent) {
    if (!shown)
        return;
    // Values outside the bar's range are clamped: -5 gives 0, 130 gives 100.
    shown->bar_->SetValue(percent < 0 ? 0 : percent > 100 ? 100 : percent);
    // Repaints at once, without waiting for the event loop.
    shown->Update();
}

}  // namespace guidara
