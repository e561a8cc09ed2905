// The "Document Outline" pane: the document's outline as a tree whose
// items carry the label each entry leads to.
#pragma once

#include <string>

#include <wx/treectrl.h>

struct PDFOutlineItem;

class MyTreeItemData : public wxTreeItemData {
public:
    explicit MyTreeItemData(std::string label) : destination(std::move(label)) {}
    std::string destination;
};

// The tree's title of an outline entry: UTF-16 behind a byte-order mark
// (little- or big-endian, at most 256 characters), else UTF-8 TeX source
// shown as the text it prints (Readable_Title).
wxString Outline_Title(const unsigned char* bytes, int length);

// Fills the outline pane afresh from the entries from `first` on, all
// expanded; the focus stays where it was. An outline the same as the one
// the pane shows leaves the pane as it is.
void BuildOutlineTree(const PDFOutlineItem* first);
