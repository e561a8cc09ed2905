// "MainHelp": the document tree on the left, the keyword search on the
// right. It owns the collection while the program runs; every way of
// opening a document goes through OpenDocument.
#pragma once

#include "apps/guidara/collection.h"
#include "apps/guidara/commands.h"
#include "apps/guidara/document_tree.h"
#include "apps/guidara/open_document.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace guidara {

// The control ids of the dialog.
enum MainHelpId {
    kKeywordEdit = 102,
    kDestinationList = 111,
    kGoTo = 115,
    kKeywordList = 117,
    kDocumentTree = 120,
    kOpen = 121,
    kAboutButton = 203,
    kHowToButton = 204,
    kServerButton = 206,
    kStatusLine = 220,
    // Commands of the tree's context menu.
    kMarkSearched = 122,
    kMarkNotSearched = 123,
    kBookmarks = 130,
    kShowAll = 202,
};

class MainDialog : public wxPanel {
public:
    // The index stays open (or closed) for the dialog's life.
    MainDialog(wxWindow* parent, const GuidaraSettings& settings, const WordIndex& index, const OpenContext& context);

    // Collects the documents, fills the tree, loads the searched keywords
    // and fills the keyword list; sets the status line. progress, when
    // given, is told how far the preparation has come (0..100).
    void Prepare(bool show_all, void (*progress)(int percent) = nullptr);

    // Executes a command (Guidara's command line, or one handed over);
    // returns what it asked of the window.
    CommandView Execute(const std::string& command);

    // Lists the destinations of keyword list entry i (none: -1), the
    // manuals `typed` names first, and selects the first of those manuals'
    // lines, else the oldest destination of the keyword table.
    void ShowKeywordDestinations(int entry, const std::string& typed = {});

    const Collection& collection() const { return collection_; }
    wxTreeCtrl* tree() const { return tree_; }
    wxListBox* keywords() const { return keyword_list_; }
    wxListBox* destinations() const { return destination_list_; }
    wxTextCtrl* edit() const { return edit_; }
    wxStaticText* status() const { return status_; }
    wxButton* open_button() const { return open_; }

    // The context menu's commands, also for the tests.
    void Command(int id);

private:
    void OnTyped(wxCommandEvent&);
    void OnKeywordSelected(wxCommandEvent&);
    void OnDestinationSelected(wxCommandEvent&);
    void OnGoTo(wxCommandEvent&);
    void OnOpenSelected(wxCommandEvent&);
    void OnTreeActivated(wxTreeEvent&);
    void OnTreeSelected(wxTreeEvent&);
    void OnAbout(wxCommandEvent&);
    void OnHowTo(wxCommandEvent&);
    void OnServerPage(wxCommandEvent&);
    void OnTreeMenu(wxTreeEvent&);
    void MarkSearched(bool searched);
    void SwitchShowAll();
    void FillTree();
    void FillKeywordList();
    // Selects in the tree the manual a word names, when the tree shows it;
    // a word that names none takes back the selection an earlier word made.
    void SelectManualNamed(const std::string& word);
    void OpenTreeSelection();
    int SelectedDocument(bool report);

    Collection collection_;
    const WordIndex& index_;
    OpenContext context_;
    DocumentTree model_;
    std::vector<wxTreeItemId> tree_items_;  // by model node
    wxTreeItemId typed_selection_;          // the manual a typed word selected
    IndexedWords indexed_;
    std::vector<std::string> entries_;      // the keyword list's texts
    bool show_all_ = true;

    wxTreeCtrl* tree_;
    wxButton* open_;
    wxTextCtrl* edit_;
    wxListBox* keyword_list_;
    wxListBox* destination_list_;
    wxButton* go_to_;
    wxStaticText* status_;
};

}  // namespace guidara
