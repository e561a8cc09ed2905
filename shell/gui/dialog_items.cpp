// The controls of a script dialog, one per template item.
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "lokadis/lokadis.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/bitmap_files.h"
#include "shell/gui/dialog_controls.h"
#include "shell/gui/dialog_template.h"
#include "shell/gui/gui_text.h"
#include "shell/gui/plx_button.h"
#include "shell/gui/ps_dialog.h"
#include "shell/shell_post.h"

namespace {

// Static items with ids 1001 to 2000 are labels for controls 1 to 1000: label 1005 belongs to
// control 5.
constexpr int FIRST_LABEL = 1001;
constexpr int LAST_LABEL = 2000;
// Labels beyond this count are not stored, but MakeControl still shows no control for them.
constexpr size_t MAX_LABELS = 1023;

// BuildItems and MakeControl share this test, so what one collects the other leaves out.
bool is_label(const DlgTemplateItem& item, const wxString& cls) {
    return cls.IsSameAs("Static", false) && item.id >= FIRST_LABEL && item.id <= LAST_LABEL;
}

}  // namespace

wxString Dialog_Text(const std::u16string& text) { return wxString::FromUTF8(DlgTemplate_Utf8(text)); }

long Dialog_EditStyle(uint32_t style) {
    using namespace dlg_style;
    // Styles not listed are dropped. ES_READONLY is absent because MakeControl turns such items
    // into static text before asking for a style.
    long out = 0;
    if (style & ES_RIGHT) out |= wxTE_RIGHT;
    if (style & ES_CENTER) out |= wxTE_CENTRE;
    if (style & ES_MULTILINE) out |= wxTE_MULTILINE;
    if (style & ES_PASSWORD) out |= wxTE_PASSWORD;
    if (style & ES_NOHIDESEL) out |= wxTE_NOHIDESEL;
    if (style & ES_WANTRETURN) out |= wxTE_PROCESS_ENTER;
    return out;
}

wxWindow* Dialog_BitmapControl(wxWindow* parent, int id, const wxString& title, const wxPoint& at,
                               const wxSize& size, bool button) {
    wxImage image;
    // Skips the kind letter, so a caller with a bare file name must put one in front.
    if (!Gui_LoadImage(title.Mid(1), true, &image)) return nullptr;
    // The parent owns the control and deletes it.
    if (button) return new wxBitmapButton(parent, id, wxBitmap(image), at, size, wxBU_AUTODRAW);
    return new wxStaticBitmap(parent, id, wxBitmap(image), at, size);
}

void PSDialog::BuildItems(const std::vector<DlgTemplateItem>& items) {
    // A pass of its own, so labels_ is complete before the first control is made. A label id given
    // twice is stored twice, and the later text becomes the tooltip.
    for (const DlgTemplateItem& item : items) {
        if (labels_.size() < MAX_LABELS && is_label(item, Dialog_Text(item.class_name)))
            labels_.emplace_back(item.id, Dialog_Text(item.title));
    }
    for (const DlgTemplateItem& item : items) {
        if (item.unknown_atom) Shell_Post("ERROR: ", "Unknown built-in class", LKD_KIND_PLAIN);
        // 1 and 2 are the Win32 ids of OK and Cancel. They count whatever the item's class.
        if (item.id == 1) has_ok_ = true;
        if (item.id == 2) has_cancel_ = true;
        // WS_GROUP starts a new group of radio buttons: on a radio button
        // itself, or on an item before the group's first one.
        if (item.style & dlg_style::WS_GROUP) group_mark_ = true;
        // Chosen afresh for each item, because MakeControl changes page_ when it meets a notebook
        // or page.
        wxWindow* parent = page_ ? page_ : this;
        MakeControl(item, parent, page_ ? page_x_ : 0, page_ ? page_y_ : 0);
    }
    // A label is not shown: its text is the tooltip of control id - 1000,
    // wherever that control stands in the template.
    for (const auto& [label_id, text] : labels_)
        if (wxWindow* control = FindWindow(Bar_WindowId(label_id - 1000))) control->SetToolTip(text);
}

void PSDialog::MakeControl(const DlgTemplateItem& item, wxWindow* parent, int dx, int dy) {
    using namespace dlg_style;
    // The class name is cut to 63 characters before it is compared.
    const wxString cls = Dialog_Text(item.class_name).Left(63);
    const wxString title = Dialog_Text(item.title);
    const int id = Bar_WindowId(item.id);
    // The page's origin is taken off in template units, before scaling: an item at x 25 on a page
    // at x 10 lands at ToPixelsX(15).
    const wxPoint at(ToPixelsX(item.x - dx), ToPixelsY(item.y - dy));
    const wxSize size(ToPixelsX(item.cx), ToPixelsY(item.cy));
    // For statics and buttons the low four bits are a number naming the type, not separate flags,
    // so they are compared whole.
    const uint32_t low = item.style & 15;
    if (cls.IsSameAs("SysTabControl32", false)) {
        // A frame with a drop-down list across its top edge stands for the tab control. The list
        // gets the id, so a lookup by id finds it and not the frame.
        new wxStaticBox(parent, wxID_ANY, title, at, size);
        new wxComboBox(parent, id, wxEmptyString, wxPoint(at.x + ToPixelsX(3), at.y),
                       wxSize(size.x - ToPixelsX(6), ToPixelsY(4)), 0, nullptr, wxCB_READONLY);
    } else if (cls.IsSameAs("WX:NoteBook", false)) {
        // Its parent is the dialog even when a page is open. Clearing page_ puts the following
        // items on the dialog until a WX:Page comes.
        notebook_ = new wxNotebook(this, id, at, size);
        page_ = nullptr;
    } else if (cls.IsSameAs("WX:Page", false)) {
        // Without a notebook the page item is ignored, and the items after it stay on the dialog.
        if (!notebook_) return;
        // An untitled page item closes the current page, and later items go back to the dialog.
        if (title.empty()) {
            page_ = nullptr;
            return;
        }
        page_ = new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
        notebook_->AddPage(page_, title, false);
        // The page item's own position becomes the origin for the items that follow it.
        page_x_ = item.x;
        page_y_ = item.y;
    } else if (is_label(item, cls)) {
        return;  // the tooltip of its control (BuildItems)
    } else if (cls.IsSameAs("Static", false)) {
        // With neither text nor a usable id there is nothing to show or address.
        if (item.id == -1 && title.empty()) return;
        if (low == SS_LEFT || low == SS_CENTER || low == SS_RIGHT || low == SS_LEFTNOWORDWRAP) {
            // Keeps the template's size when the text changes.
            long style = wxST_NO_AUTORESIZE;
            if (low == SS_CENTER) style |= wxALIGN_CENTRE_HORIZONTAL;
            if (low == SS_RIGHT) style |= wxALIGN_RIGHT;
            auto* text = new wxStaticText(parent, id, title, at, size, style);
            // Text is broken at the control's width, except in the style that forbids wrapping.
            if (low != SS_LEFTNOWORDWRAP) text->Wrap(size.x);
        } else if (low == SS_ICON) {
            // The title is a bare file name here, and the "b" is the letter Dialog_BitmapControl
            // strips. Static types not tested for create nothing.
            Dialog_BitmapControl(parent, id, "b" + title, at, size, false);
        }
    } else if (cls.IsSameAs("PLX:Static", false)) {
        // A read-only text control, unlike static text, lets the user select and copy.
        new wxTextCtrl(parent, id, title, at, size, wxTE_READONLY);
    } else if (cls.IsSameAs("Edit", false)) {
        // Read-only edits become static text, without the edit styles.
        if (item.style & ES_READONLY)
            new wxStaticText(parent, id, title, at, size);
        else
            new wxTextCtrl(parent, id, title, at, size, Dialog_EditStyle(item.style));
    } else if (cls.IsSameAs("Button", false)) {
        if (low == BS_PUSHBUTTON || low == BS_DEFPUSHBUTTON) {
            auto* button = new wxButton(parent, id, title, at, size);
            if (low == BS_DEFPUSHBUTTON) button->SetDefault();
        } else if (low == BS_CHECKBOX || low == BS_AUTOCHECKBOX) {
            new wxCheckBox(parent, id, title, at, size);
        } else if (low == BS_3STATE || low == BS_AUTO3STATE) {
            new wxCheckBox(parent, id, title, at, size, wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
        } else if (low == BS_RADIOBUTTON || low == BS_AUTORADIOBUTTON) {
            // Uses up the mark, so the following radio buttons join this group until another
            // WS_GROUP appears.
            new wxRadioButton(parent, id, title, at, size, group_mark_ ? wxRB_GROUP : 0);
            group_mark_ = false;
        } else if (low == BS_GROUPBOX) {
            new wxStaticBox(parent, id, title, at, size);
        } else if (low == BS_USERBUTTON || low == BS_OWNERDRAW) {
            // The letter's case decides: 'B' makes a bitmap button, 'b' a plain bitmap. If the
            // image cannot be loaded, the item gets no control.
            if (title.StartsWith("B") || title.StartsWith("b"))
                Dialog_BitmapControl(parent, id, title, at, size, title[0] == 'B');
            else
                new PLXButton(parent, id, title, at, size, 0);
        }
    } else if (cls.IsSameAs("ComboBox", false)) {
        const long sort = item.style & CBS_SORT ? wxCB_SORT : 0;
        if (low == CBS_DROPDOWNLIST) {
            // A Win32 combo box template counts the dropped list in its height, so the toolkit
            // picks the height of the closed control.
            auto* choice = new wxChoice(parent, id, at, wxSize(size.x, -1), 0, nullptr, sort);
            // The tooltip lookup in BuildItems finds controls by id, so a different one would go
            // unmatched.
            if (choice->GetId() != id)
                Gui_Post("ERROR: mismatched GetId() != info.id ", wxString::Format("%d != %d", choice->GetId(), id),
                     LKD_KIND_ERROR);
        } else {
            new wxComboBox(parent, id, wxEmptyString, at, wxSize(size.x, -1), 0, nullptr, sort);
        }
    } else if (cls.IsSameAs("ListBox", false)) {
        new wxListBox(parent, id, at, size, 0, nullptr, item.style & LBS_SORT ? wxLB_SORT : 0);
    } else if (cls.IsSameAs("SysTreeView32", false)) {
        // With the root hidden, its children appear as the top level, each with its own lines and
        // button.
        new wxTreeCtrl(parent, id, at, size, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
    } else if (cls.IsSameAs("PLX:Button", false)) {
        // A lower-case first letter or 'S' drops the border: "tNext" and "SNext" are flat, "TNext"
        // is not. The empty test protects title[0].
        const bool flat = !title.empty() && (wxIslower(title[0]) || title[0] == 'S');
        auto* button = new PLXButton(parent, id, title, at, size, flat ? wxBORDER_NONE : 0);
        // Compares the position the toolkit really gave with the one asked for, and moves the
        // button if they differ.
        if (button->GetPosition() != at) {
            Gui_Post("WARNING: fixed wxWidgets window mispos - ", title, LKD_KIND_WARNING);
            button->Move(at);
        }
    } else if (cls.IsSameAs("WX:HyperLink", false)) {
        const wxString label = title.BeforeFirst('\n');
        // The title is "label\nurl". With no line feed AfterFirst would give an empty address, so
        // the whole title serves as label and address.
        const wxString url = title.Find('\n') == wxNOT_FOUND ? title : title.AfterFirst('\n');
        new wxHyperlinkCtrl(parent, id, label, url, at, size);
    } else {
        Gui_Post("ERROR: unsupported className=", cls, LKD_KIND_END);
    }
}
