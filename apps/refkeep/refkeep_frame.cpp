/*
 * Passes menu events from the accelerators to EntryPanel::Command by id, while quitting and the
 * close box both end in OnClose. There MayClose first gets an open edit finished, then has
 * modified files in FileTable dealt with, and a refusal vetoes the close. Losing the activation
 * starts a silent save if AutoSaveOnDeactivate is set.
 */
#include "apps/refkeep/refkeep_frame.h"

#include <wx/accel.h>
#include <wx/app.h>

#include "apps/refkeep/entry_panel.h"
#include "apps/refkeep/file_table.h"
#include "apps/refkeep/report_message.h"

bool AutoSaveOnDeactivate = false;

namespace {

bool any_modified()
{
    for (const auto& f : FileTable)
        if (f->modification_count) return true;
    return false;
}

}  // namespace

RefkeepFrame::RefkeepFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(900, 600))
{
    panel_ = new EntryPanel(this);
    // Alt with a letter for each command; Enter cites and Esc switches
    // modes, as the keys of a dialog did.
    wxAcceleratorEntry keys[] = {
        {wxACCEL_ALT, WXK_RETURN, kIdEditEntry}, {wxACCEL_ALT, WXK_DELETE, kIdDeleteEntry},
        {wxACCEL_ALT, WXK_INSERT, kIdNewEntry},  {wxACCEL_ALT, 'E', kIdEditEntry},
        {wxACCEL_ALT, 'D', kIdDeleteEntry},      {wxACCEL_ALT, 'A', kIdNewEntry},
        {wxACCEL_ALT, 'N', kIdRenameEntry},      {wxACCEL_ALT, 'S', kIdStrings},
        {wxACCEL_ALT, 'P', kIdPreamble},         {wxACCEL_ALT, 'B', kIdSave},
        {wxACCEL_ALT, 'M', kIdLoadState},        {wxACCEL_NORMAL, WXK_RETURN, kIdCite},
        {wxACCEL_NORMAL, WXK_ESCAPE, kIdEscape}, {wxACCEL_CTRL, 'Q', wxID_EXIT},
    };
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        // Quitting goes the way of the window's close box: it asks about
        // modified files first.
        if (e.GetId() == wxID_EXIT) Close();
        else panel_->Command(e.GetId());
    });
    Bind(wxEVT_CLOSE_WINDOW, &RefkeepFrame::OnClose, this);
    // Bound on the application object, which outlives the frame; the destructor must unbind it or
    // later activation events would reach a destroyed window.
    wxTheApp->Bind(wxEVT_ACTIVATE_APP, &RefkeepFrame::OnActivateApp, this);
}

RefkeepFrame::~RefkeepFrame()
{
    wxTheApp->Unbind(wxEVT_ACTIVATE_APP, &RefkeepFrame::OnActivateApp, this);
}

bool RefkeepFrame::MayClose()
{
    // Esc may or may not end the edit; while it lasts, the window stays open.
    if (panel_->Editing()) {
        panel_->Command(kIdEscape);
        if (panel_->Editing()) return false;
    }
    if (!any_modified()) return true;
    // The outcome of the save command is read back through CloseCancelled, so that call has to
    // follow it.
    panel_->Command(kIdSave, true);
    return !panel_->CloseCancelled();
}

void RefkeepFrame::OnClose(wxCloseEvent& event)
{
    // When the close cannot be vetoed, MayClose is not run, so no questions are asked.
    if (event.CanVeto() && !MayClose()) {
        event.Veto();
        return;
    }
    Destroy();
}

void RefkeepFrame::OnActivateApp(wxActivateEvent& event)
{
    event.Skip();
    if (event.GetActive()) return;
    ReportMessage("INFO: Comming to backgroind", nullptr);
    if (!AutoSaveOnDeactivate) return;
    ReportMessage("INFO: Auto Saving modified BIB files.", nullptr);
    panel_->Command(kIdSilentSave);
}
