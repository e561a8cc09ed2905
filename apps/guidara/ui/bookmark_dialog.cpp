/*
 * Shows the bookmark labels in a sorted list and acts on the selected one. Fill loads the labels;
 * selecting, opening and deleting then look the bookmark up by its label text, so the dialog keeps
 * no copy of the destinations. Opening goes through the callback given by the creator.
 */
#include "apps/guidara/ui/bookmark_dialog.h"

#include "apps/guidara/bookmarks.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace guidara {

BookmarkDialog::BookmarkDialog(wxWindow* parent, const std::string& root,
                               std::function<void(const std::string&)> open)
    : wxDialog(parent, wxID_ANY, "Bookmarks", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      root_(root), open_(std::move(open)) {
    // The list sorts itself, so a row number says nothing about the order of BookmarkLabels(); the
    // handlers therefore use the selected text.
    labels_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(200, 100)), 0, nullptr,
                            wxLB_SORT);
    // Without automatic resizing the text keeps the width the sizer gave it when the destination
    // changes.
    destination_ = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    auto* open_button = new wxButton(this, wxID_OPEN, "&Open");
    auto* delete_button = new wxButton(this, wxID_DELETE, "&Delete");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(open_button);
    buttons->Add(delete_button, 0, wxLEFT, 6);
    buttons->AddStretchSpacer();
    // This button needs no handler, as wxDialog closes itself on wxID_CANCEL.
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(labels_, 1, wxEXPAND | wxALL, 6);
    all->Add(destination_, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    all->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(all);
    labels_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowChosen(); });
    labels_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OpenChosen(); });
    open_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenChosen(); });
    delete_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteChosen(); });
    Fill();
}

void BookmarkDialog::Fill() {
    // Clearing the list also drops the selection, so the destination is emptied below to match.
    labels_->Clear();
    for (const std::string& label : BookmarkLabels())
        labels_->Append(wxString::FromUTF8(label));
    destination_->SetLabel("");
}

void BookmarkDialog::ShowChosen() {
    wxString label = labels_->GetStringSelection();
    destination_->SetLabel(label.empty() ? wxString() : wxString::FromUTF8(BookmarkDestination(label.utf8_string())));
}

void BookmarkDialog::OpenChosen() {
    wxString label = labels_->GetStringSelection();
    if (!label.empty())
        open_(ExpandBookmark(BookmarkDestination(label.utf8_string()), root_));
}

void BookmarkDialog::DeleteChosen() {
    wxString label = labels_->GetStringSelection();
    // The list is reloaded only after a successful deletion; otherwise the selection and the shown
    // destination stay.
    if (!label.empty() && DeleteBookmark(label.utf8_string()))
        Fill();
}

}  // namespace guidara
