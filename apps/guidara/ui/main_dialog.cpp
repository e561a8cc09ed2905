/*
 * Builds Guidara's search panel and ties together its views of one collection: the document tree,
 * the keyword list and the destinations of the chosen keyword. Prepare has to run first; it
 * collects the documents and fills the tree and the keyword list from them. Typed text, a picked
 * keyword and an executed command meet in ShowKeywordDestinations, and text also moves the tree
 * selection through SelectManualNamed. Rows and tree items lead back to documents by position, so
 * entries_ and tree_items_ must be refilled together with the controls they mirror.
 */
#include "apps/guidara/ui/main_dialog.h"

#include "apps/guidara/downloader.h"
#include "apps/guidara/keyword_list.h"
#include "apps/guidara/report.h"
#include "apps/guidara/ui/bookmark_dialog.h"
#include "apps/guidara/ui/tree_images.h"
#include "apps/refkeep/widgets/plx_button.h"
#include "apps/refkeep/widgets/tooltips.h"

#include <map>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace guidara {
namespace {

// The tooltip texts, by control.
const std::map<int, const char*> kTooltips = {
    {kDocumentTree, "The installed documentation: double-click a document to open it"},
    {kOpen, "Open the document selected in the tree"},
    {kKeywordEdit, "Type a TeX command, LaTeX environment or keyword"},
    {kKeywordList, "Keywords of the documentation"},
    {kDestinationList, "Where the selected keyword is found"},
    {kGoTo, "Open the selected place"},
    {kServerButton, "The document server's page"},
    {kHowToButton, "How to use Guidara"},
    {kAboutButton, "About Guidara"},
};

// Ties a tree item to a position in collection_.documents. A negative number stands for a node
// without a document, so callers test for >= 0 before indexing. The tree control owns these
// objects and deletes them with their items.
class DocumentData : public wxTreeItemData {
public:
    explicit DocumentData(int document) : document(document) {}
    int document;
};

}  // namespace

// The index is held by reference and must outlive the panel, while the context is copied. The
// controls are children of the panel, which destroys them, so the raw pointers are not deleted
// here.
MainDialog::MainDialog(wxWindow* parent, const GuidaraSettings& settings, const WordIndex& index,
                       const OpenContext& context)
    : wxPanel(parent, wxID_ANY), index_(index), context_(context) {
    collection_.settings = settings;
    // wxTR_HIDE_ROOT lets several top-level nodes stand side by side: FillTree hangs them under
    // one root that has no text and is not drawn.
    tree_ = new wxTreeCtrl(this, kDocumentTree, wxDefaultPosition, ConvertDialogToPixels(wxSize(180, 180)),
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    // AssignImageList hands the list over to the tree, which deletes it; SetImageList would leave
    // that duty here.
    tree_->AssignImageList(MakeTreeImages());
    open_ = new wxButton(this, kOpen, "&Open");
    // Nothing is selected yet. OnTreeSelected enables the button once an item with a document is
    // picked.
    open_->Disable();
    edit_ = new wxTextCtrl(this, kKeywordEdit);
    edit_->SetMaxLength(32);
    keyword_list_ = new wxListBox(this, kKeywordList, wxDefaultPosition, ConvertDialogToPixels(wxSize(180, 80)));
    destination_list_ = new wxListBox(this, kDestinationList, wxDefaultPosition,
                                      ConvertDialogToPixels(wxSize(180, 70)));
    go_to_ = new wxButton(this, kGoTo, "&Go To");
    status_ = new wxStaticText(this, kStatusLine, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(tree_, 1, wxEXPAND);
    left->Add(open_, 0, wxTOP, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(go_to_, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    wxSize face = ConvertDialogToPixels(wxSize(18, 16));
    for (auto [id, text] : {std::pair{kServerButton, "BWeb_24"}, std::pair{kHowToButton, "BBook_24"},
                            std::pair{kAboutButton, "BAbout"}})
        buttons->Add(new PLXButton(this, id, text, wxDefaultPosition, face), 0, wxLEFT, 4);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(edit_, 0, wxEXPAND);
    // The edit field and the buttons keep their own height, and the two lists share the rest 3 to
    // 2: 300 spare pixels give about 180 and 120.
    right->Add(keyword_list_, 3, wxEXPAND | wxTOP, 4);
    right->Add(destination_list_, 2, wxEXPAND | wxTOP, 4);
    right->Add(buttons, 0, wxEXPAND | wxTOP, 4);
    auto* panes = new wxBoxSizer(wxHORIZONTAL);
    panes->Add(left, 1, wxEXPAND | wxRIGHT, 6);
    panes->Add(right, 1, wxEXPAND);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(panes, 1, wxEXPAND | wxALL, 6);
    all->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(all);

    // The lookup goes by control id; an id that the table lacks, such as the status line's, yields
    // an empty text.
    AddToolTips(this, [](wxWindow* child) {
        auto found = kTooltips.find(child->GetId());
        return std::string(found == kTooltips.end() ? "" : found->second);
    });
    Bind(wxEVT_TEXT, &MainDialog::OnTyped, this, kKeywordEdit);
    Bind(wxEVT_LISTBOX, &MainDialog::OnKeywordSelected, this, kKeywordList);
    Bind(wxEVT_LISTBOX, &MainDialog::OnDestinationSelected, this, kDestinationList);
    Bind(wxEVT_BUTTON, &MainDialog::OnGoTo, this, kGoTo);
    Bind(wxEVT_BUTTON, &MainDialog::OnOpenSelected, this, kOpen);
    Bind(wxEVT_BUTTON, &MainDialog::OnAbout, this, kAboutButton);
    Bind(wxEVT_BUTTON, &MainDialog::OnHowTo, this, kHowToButton);
    Bind(wxEVT_BUTTON, &MainDialog::OnServerPage, this, kServerButton);
    tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, &MainDialog::OnTreeActivated, this);
    tree_->Bind(wxEVT_TREE_SEL_CHANGED, &MainDialog::OnTreeSelected, this);
    tree_->Bind(wxEVT_TREE_ITEM_MENU, &MainDialog::OnTreeMenu, this);
    // Escape puts the window away, Ctrl+Q ends the program, whichever
    // control has the keyboard.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const bool escape = event.GetKeyCode() == WXK_ESCAPE;
        // The modifiers must equal Ctrl exactly, so Ctrl+Shift+Q passes on as an ordinary key.
        const bool quit = event.GetKeyCode() == 'Q' && event.GetModifiers() == wxMOD_CONTROL;
        auto* frame = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this));
        if (!frame || (!escape && !quit)) {
            // The hook sees keys before the focused control does. Without Skip the edit field
            // would get no typing and the lists no arrow keys.
            event.Skip();
            return;
        }
        if (escape)
            frame->Iconize();
        else
            frame->Close();
    });
}

// The steps build on one another: the tree and the keyword loading need the collected documents,
// and FillKeywordList merges the loaded keywords with the words in indexed_. The work runs within
// this call, hence the busy cursor.
void MainDialog::Prepare(bool show_all, void (*progress)(int percent)) {
    wxBusyCursor busy;
    show_all_ = show_all;
    collection_.progress = progress;
    CollectDocuments(collection_, index_);
    FillTree();
    LoadSearchedKeywords(collection_);
    indexed_ = WordIndex_ReadWords(index_, collection_.progress);
    FillKeywordList();
    // The callback is meant for this preparation alone. Cleared here, it cannot be called through
    // the collection later, when its progress window may be gone.
    collection_.progress = nullptr;
    wxString status = wxString::Format("There are %d documents including %d TeX commands and %d LaTeX environments.",
                                       static_cast<int>(collection_.documents.size()), indexed_.commands,
                                       indexed_.environments);
    // Without a word index TeX commands and environments are never found:
    // the status says so, and how to make one.
    if (index_.fd < 0)
        status = wxString::FromUTF8(WordIndexMissingText());
    status_->SetLabel(status);
    // The label does not grow with its text (wxST_NO_AUTORESIZE), so the tooltip carries the part
    // that a narrow window cuts off.
    status_->SetToolTip(status);
}

// Rebuilds the model and then the control from it. tree_items_ gets one id per model node in the
// same order, which is what lets a document's tree_item serve as an index into it.
void MainDialog::FillTree() {
    FillDocumentTree(collection_, model_, show_all_);
    tree_->DeleteAllItems();
    // The deletion made the old item ids invalid, so the remembered one must go before
    // SelectManualNamed compares it again.
    typed_selection_ = wxTreeItemId();
    wxTreeItemId root = tree_->AddRoot("");
    tree_items_.clear();
    for (const TreeNode& node : model_.nodes) {
        // A parent has to come before its children in model_.nodes: its id is read from
        // tree_items_, which holds just the nodes added so far.
        wxTreeItemId parent = node.parent == kTreeRoot ? root : tree_items_[static_cast<std::size_t>(node.parent)];
        tree_items_.push_back(tree_->AppendItem(parent, wxString::FromUTF8(node.text), node.image, node.image,
                                                new DocumentData(node.document)));
    }
    open_->Disable();
}

// Row i of the list box shows entries_[i], and selections are turned back into keywords by that
// position, so both are replaced here in one go. The word index is not read again; indexed_ is
// kept from Prepare.
void MainDialog::FillKeywordList() {
    entries_ = KeywordListEntries(collection_, indexed_);
    wxArrayString texts;
    for (const std::string& entry : entries_)
        texts.Add(wxString::FromUTF8(entry));
    // Frozen, the list repaints once after the exchange instead of flickering while it is filled.
    keyword_list_->Freeze();
    keyword_list_->Set(texts);
    keyword_list_->Thaw();
    // The shown destinations belonged to a row of the old list.
    destination_list_->Clear();
}

void MainDialog::OnTreeMenu(wxTreeEvent& event) {
    // The menu's commands act on the tree's selection, so the item under the pointer is selected
    // first; otherwise they would hit the one selected before.
    tree_->SelectItem(event.GetItem());
    int document = SelectedDocument(false);
    bool has_keywords = document >= 0 && !collection_.documents[static_cast<std::size_t>(document)].keyword_file.empty();
    wxMenu menu;
    menu.Append(kMarkSearched, "&Search its keywords")->Enable(has_keywords);
    menu.Append(kMarkNotSearched, "&Do not search its keywords")->Enable(has_keywords);
    menu.AppendSeparator();
    menu.AppendCheckItem(kShowAll, "Show &all documents")->Check(show_all_);
    menu.Append(kBookmarks, "&Bookmarks...");
    // The choice comes back as a return value, not as a menu event, and goes through Command like
    // a call from elsewhere. wxID_NONE means the menu was dismissed.
    int chosen = tree_->GetPopupMenuSelectionFromUser(menu, event.GetPoint());
    if (chosen != wxID_NONE)
        Command(chosen);
}

void MainDialog::Command(int id) {
    switch (id) {
    case kMarkSearched:
    case kMarkNotSearched:
        MarkSearched(id == kMarkSearched);
        break;
    case kShowAll:
        SwitchShowAll();
        break;
    case kBookmarks: {
        // The dialog is modal and lives on the stack, so the lambda's use of this ends before the
        // panel can go away. A chosen bookmark takes the same route as the other ways of opening.
        BookmarkDialog bookmarks(this, collection_.settings.root,
                                 [this](const std::string& destination) { OpenDocument(context_, destination); });
        bookmarks.ShowModal();
        break;
    }
    default:
        break;
    }
}

void MainDialog::MarkSearched(bool searched) {
    int document = SelectedDocument(true);
    // A negative index covers both a missing selection and a node without a document. When
    // SetDocumentSearched returns false, the lists are left as they are.
    if (document < 0 || !SetDocumentSearched(collection_, document, searched))
        return;
    const Document& record = collection_.documents[static_cast<std::size_t>(document)];
    // A negative tree_item means the document has no item in the tree. Changing the one image
    // keeps the tree's selection and open branches, which a call to FillTree would lose.
    if (record.tree_item >= 0)
        tree_->SetItemImage(tree_items_[static_cast<std::size_t>(record.tree_item)], DocumentImage(record));
    // The searched documents decide which keywords are listed, so the list follows the new mark.
    FillKeywordList();
}

void MainDialog::SwitchShowAll() {
    show_all_ = !show_all_;
    LKDetValue("Guidara", "ShowAll", show_all_ ? "1" : "0");
    // The other document set changes the node numbers, hence a full rebuild. The keyword list is
    // left alone.
    FillTree();
}

void MainDialog::ShowKeywordDestinations(int entry, const std::string& typed) {
    destination_list_->Clear();
    DestinationLines found;
    // With entry -1, as for text that begins no keyword, found stays empty, but the ranking below
    // can still add manuals named by the typed text.
    if (entry >= 0 && entry < static_cast<int>(entries_.size()))
        found = KeywordDestinationLines(collection_, index_, entries_[static_cast<std::size_t>(entry)]);
    // This must come before the list is filled, as it can reorder the lines and change which one
    // found.oldest points to.
    RankManualsNamed(collection_, typed, found);
    for (const std::string& line : found.lines)
        destination_list_->Append(wxString::FromUTF8(line));
    // The selection is made by text; a negative oldest leaves the list without one, and Go To then
    // does nothing.
    if (found.oldest >= 0)
        destination_list_->SetStringSelection(wxString::FromUTF8(found.lines[static_cast<std::size_t>(found.oldest)]));
}

// Runs the command against the current keyword rows and then repeats by hand what typing would do.
// Commands that set no text leave the controls untouched.
CommandView MainDialog::Execute(const std::string& command) {
    CommandView view = ExecuteCommand(collection_, index_, entries_, context_, command);
    if (!view.edit_set)
        return view;
    // The lists are filled here; the typing handler would do it again.
    edit_->ChangeValue(wxString::FromUTF8(view.edit_text));
    // Setting the selection from code sends no list box event, so the destinations have to be
    // filled explicitly. A keyword of -1 clears the selection.
    keyword_list_->SetSelection(view.keyword);
    ShowKeywordDestinations(view.keyword, view.edit_text);
    SelectManualNamed(view.edit_text);
    return view;
}

// Runs on each change of the text, so the rows, the destinations and the tree selection follow
// every keystroke.
void MainDialog::OnTyped(wxCommandEvent&) {
    const std::string typed = edit_->GetValue().utf8_string();
    int entry = KeywordForTypedText(entries_, typed);
    // What no keyword begins with selects none: the entry an earlier,
    // shorter text selected would name something else.
    keyword_list_->SetSelection(entry);
    ShowKeywordDestinations(entry, typed);
    SelectManualNamed(typed);
    if (entry < 0 && index_.fd < 0)
        status_->SetLabel(wxString::FromUTF8(WordIndexMissingText()));
}

void MainDialog::SelectManualNamed(const std::string& word) {
    int manual = DocumentNamed(collection_, word);
    // -1 stands for both "no such manual" and, through tree_item, "not shown in the tree"; the two
    // are treated alike below.
    int node = manual < 0 ? -1 : collection_.documents[static_cast<std::size_t>(manual)].tree_item;
    if (node >= 0 && node < static_cast<int>(tree_items_.size())) {
        // Remembered so that later text can take back this selection, but not one the user has
        // since made on another item.
        typed_selection_ = tree_items_[static_cast<std::size_t>(node)];
        tree_->SelectItem(typed_selection_);
        tree_->EnsureVisible(typed_selection_);
    } else if (typed_selection_.IsOk() && tree_->GetSelection() == typed_selection_) {
        // "hyperrefs" names nothing: not the manual "hyperref" picked.
        tree_->Unselect();
        typed_selection_ = wxTreeItemId();
    }
}

// No typed text is passed, so the ranking has no manual name to go by and the keyword's own
// destinations decide.
void MainDialog::OnKeywordSelected(wxCommandEvent&) { ShowKeywordDestinations(keyword_list_->GetSelection()); }

// Shows in the tree which document a destination line belongs to. The line's text is the key,
// since the list stores no document number. Selecting the item fires OnTreeSelected, which updates
// the Open button but not this list, so the two handlers do not chase each other.
void MainDialog::OnDestinationSelected(wxCommandEvent&) {
    int document = DocumentOfDestinationLine(collection_, destination_list_->GetStringSelection().utf8_string());
    if (document < 0)
        return;
    int node = collection_.documents[static_cast<std::size_t>(document)].tree_item;
    if (node >= 0 && node < static_cast<int>(tree_items_.size()))
        tree_->SelectItem(tree_items_[static_cast<std::size_t>(node)]);
}

// The line itself is the destination, page part included, so its text goes to OpenDocument
// unchanged.
void MainDialog::OnGoTo(wxCommandEvent&) {
    wxString line = destination_list_->GetStringSelection();
    if (!line.empty())
        OpenDocument(context_, line.utf8_string());
}

// Turns the tree's selection into a document index, or a negative value. report is true where the
// user asked for an action and should learn why nothing happened, and false for mere changes of
// selection.
int MainDialog::SelectedDocument(bool report) {
    wxTreeItemId item = tree_->GetSelection();
    if (!item.IsOk()) {
        if (report)
            ReportMessage("ERROR: ", "No selected item");
        return -1;
    }
    auto* data = dynamic_cast<DocumentData*>(tree_->GetItemData(item));
    if (!data) {
        if (report)
            ReportMessage("ERROR: ", "Can't retrive selected item");
        return -1;
    }
    if (data->document >= static_cast<int>(collection_.documents.size())) {
        if (report)
            ReportMessage("ERROR: ", "document index is out of range");
        return -1;
    }
    // May still be negative, for a node without a document; that is not reported, and callers
    // check the sign.
    return data->document;
}

void MainDialog::OpenTreeSelection() {
    int document = SelectedDocument(true);
    if (document >= 0)
        OpenDocument(context_, collection_.documents[static_cast<std::size_t>(document)].path);
}

void MainDialog::OnOpenSelected(wxCommandEvent&) { OpenTreeSelection(); }

void MainDialog::OnTreeActivated(wxTreeEvent&) { OpenTreeSelection(); }

// Also runs when code calls SelectItem, so the Open button stays right after typing or picking a
// destination. Nodes without a document disable it.
void MainDialog::OnTreeSelected(wxTreeEvent&) {
    int document = SelectedDocument(false);
    if (document >= 0)
        ReportMessage("Document: ", collection_.documents[static_cast<std::size_t>(document)].path.c_str());
    open_->Enable(document >= 0);
}

void MainDialog::OnAbout(wxCommandEvent&) {
    wxMessageBox("Guidara, the documentation index of Pellix.\n\n"
                 "Pick a document in the tree, or type a TeX command, a LaTeX environment or a keyword "
                 "to find where the documentation speaks of it.",
                 "About Guidara", wxOK | wxICON_INFORMATION, this);
}

void MainDialog::OnHowTo(wxCommandEvent&) {
    // The keyword is checked first, because running the command without a destination would merely
    // leave the user with an empty list instead of an explanation.
    const Keyword* guide = FindKeyword(collection_.keywords, ".PLX.Help");
    if (!guide || !guide->destinations) {
        wxMessageBox("The guide \"How to use Guidara\" is not installed: no document of the index answers its "
                     "keyword .PLX.Help.",
                     "Guidara Error", wxOK | wxICON_WARNING, this);
        return;
    }
    Execute(".PLX.Help");
}

void MainDialog::OnServerPage(wxCommandEvent&) {
    std::string url = DocumentServerPage();
    // Results up to 32 count as failure, the convention of the Windows ShellExecute call: 33 is a
    // success, 32 is not.
    if (context_.launcher.open_url(url) <= 32) {
        wxMessageBox("Can't open the document server's page\n" + wxString::FromUTF8(url) +
                         "\n\nThere is no web browser on this computer, or it could not be started.",
                     "Guidara Error", wxOK | wxICON_WARNING, this);
        ReportMessage("ERROR: Can't open docuemnt server: ", url.c_str());
    }
}

}  // namespace guidara
