// "BookMark": the user's bookmarks; a chosen one shows its destination and
// can be opened (with "%s" standing for the root folder) or deleted.
#pragma once

#include <functional>
#include <string>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

namespace guidara {

class BookmarkDialog : public wxDialog {
public:
    // open is called with the chosen bookmark's destination, expanded.
    BookmarkDialog(wxWindow* parent, const std::string& root, std::function<void(const std::string&)> open);

    wxListBox* labels() const { return labels_; }
    wxStaticText* destination() const { return destination_; }
    void OpenChosen();
    void DeleteChosen();

private:
    void Fill();
    void ShowChosen();

    std::string root_;
    std::function<void(const std::string&)> open_;
    wxListBox* labels_;
    wxStaticText* destination_;
};

}  // namespace guidara
