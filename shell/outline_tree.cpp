#include "shell/outline_tree.h"

#include <string>

#include "shell/my_frame.h"
#include "shell/outline_title_text.h"
#include "writers/pdfwrite_outline.h"

namespace {

constexpr int TITLE_LIMIT = 256;

void add_items(wxTreeCtrl* tree, const wxTreeItemId& parent, const PDFOutlineItem* item) {
    for (; item; item = item->next_sibling) {
        const wxTreeItemId id = tree->AppendItem(parent, Outline_Title(item->title, item->title_length), -1, -1,
                                                 new MyTreeItemData(item->destination ? item->destination : ""));
        if (id.IsOk()) add_items(tree, id, item->first_child);
    }
}

// The outline as the tree was last filled from it: titles, labels and
// nesting, in order.
void describe(const PDFOutlineItem* item, std::string* out) {
    for (; item; item = item->next_sibling) {
        out->append(std::to_string(item->title_length)).push_back(':');
        out->append(reinterpret_cast<const char*>(item->title), static_cast<size_t>(item->title_length));
        out->append(item->destination ? item->destination : "").push_back('\0');
        out->push_back('(');
        describe(item->first_child, out);
        out->push_back(')');
    }
}

wxTreeCtrl* filled_tree = nullptr;
std::string filled_from;

}  // namespace

wxString Outline_Title(const unsigned char* bytes, int length) {
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        // Little-endian pairs for the toolkit's converter.
        const bool little = bytes[0] == 0xFF;
        std::string pairs;
        for (int i = 2; i + 1 < length && static_cast<int>(pairs.size()) < 2 * TITLE_LIMIT; i += 2) {
            pairs += static_cast<char>(little ? bytes[i] : bytes[i + 1]);
            pairs += static_cast<char>(little ? bytes[i + 1] : bytes[i]);
        }
        return wxString(pairs.data(), wxMBConvUTF16LE(), pairs.size());
    }
    // The typesetting's titles come from the table of contents in TeX's
    // own terms; the pane shows what they print.
    return wxString::FromUTF8(
        Readable_Title(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))));
}

void BuildOutlineTree(const PDFOutlineItem* first) {
    wxTreeCtrl* tree = App_OutlineTree;
    if (!tree) return;
    // Every pass that reaches the end of the document hands the outline
    // over again, mostly as it was: the tree then keeps its items, and the
    // items the user folded, chose or scrolled to (filling it afresh took
    // some 15 ms of a key's time in a long document).
    std::string outline;
    describe(first, &outline);
    if (tree == filled_tree && outline == filled_from && tree->GetRootItem().IsOk()) return;
    filled_tree = tree;
    filled_from = std::move(outline);
    wxWindow* focused = wxWindow::FindFocus();
    tree->Freeze();
    tree->DeleteAllItems();
    const wxTreeItemId root = tree->AddRoot("Root");
    add_items(tree, root, first);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk(); child = tree->GetNextChild(root, cookie))
        tree->ExpandAllChildren(child);
    tree->Thaw();
    if (focused && wxWindow::FindFocus() != focused) focused->SetFocus();
}
