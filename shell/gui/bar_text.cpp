/*
 * Moves text between the script and the controls of bars, the running dialog and the status bar.
 * Text going in passes Bar_InputText, which makes a wxString of it by the input mapping;
 * AddBarText then adds it as an item and SetBarText makes it the control's value, each choosing by
 * the control's class. A control's text read back comes from control_text and is fitted to the
 * caller's buffer by write_output through the output mapping. Trees take paths joined by '>',
 * where a leading '>' marks a ticked item, and BarTextForAll hands out the same form.
 */
#include "shell/gui/bar_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "lokadis/lokadis.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/gui_mappings.h"
#include "shell/gui/gui_text.h"
#include "shell/gui/plx_button.h"
#include "shell/gui/ps_dialog.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"
#include "shell/status_bar.h"

namespace {

// The limit for table-mapped, marked and wide input; plain UTF-8 input is not cut to it.
constexpr size_t MAX_UNITS = 1023;
constexpr size_t MAX_PATH_TEXT = 255;
constexpr int TREE_LEVELS = 8;
// On input BYTE_TABLE replaces each byte by another and UNIT_TABLE turns it into a UTF-16 unit.
// LOCAL and UTF8 both read UTF-8, but LOCAL ends at the first zero byte and honours a byte order
// mark.
enum Mode { LOCAL = 0, BYTE_TABLE = 1, UTF8 = 2, UNIT_TABLE = 3 };

// The entry after the table proper holds the mode, so a mapping needs GUI_MAPPING_ENTRIES + 1
// units.
int mode_of(const uint16_t* mapping) { return mapping[GUI_MAPPING_ENTRIES]; }

wxString from_units(const uint16_t* units, size_t n) {
    std::u16string text(reinterpret_cast<const char16_t*>(units), n);
    wxString out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A surrogate pair joins into one character: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. A half without its partner goes through as it is.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        out += wxUniChar(c);
    }
    return out;
}

// The status-bar field a text id names, as the shell's status writer
// numbers them; -1 without a bar or for a field it lacks.
int status_field(int id) {
    // A field number of 0 or more thus also proves that frame and bar exist; SetBarText and
    // GetBarText rely on it.
    if (!App_MainFrame || !App_MainFrame->GetStatusBar()) return -1;
    const int field = StatusFieldOfId(id);
    return field < App_MainFrame->GetStatusBar()->GetFieldsCount() ? field : -1;
}

// The order of tests matters: where the toolkit derives wxComboBox from wxChoice, asking for the
// choice first would give the selected item instead of the typed text.
wxString control_text(wxWindow* control) {
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(control)) return TreeItemPath(tree);
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) return combo->GetValue();
    if (auto* choice = dynamic_cast<wxChoice*>(control)) return choice->GetStringSelection();
    if (auto* list = dynamic_cast<wxListBox*>(control)) return list->GetStringSelection();
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) return text->GetValue();
    if (auto* button = dynamic_cast<PLXButton*>(control)) return button->GetFaceLabel();
    return control->GetLabel();
}

// The check boxes of trees: 0 empty, 1 ticked.
wxImageList* state_images() {
    // Built once and kept, since SetStateImageList leaves the list with its caller and the trees
    // share it.
    static wxImageList* images = nullptr;
    if (images) return images;
    images = new wxImageList(16, 16, true, 2);
    for (int ticked = 0; ticked < 2; ++ticked) {
        wxBitmap box(16, 16);
        wxMemoryDC dc(box);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(1, 1, 14, 14);
        if (ticked) {
            dc.SetPen(wxPen(wxColour(0, 160, 0), 2));
            dc.DrawLine(4, 8, 7, 11);
            dc.DrawLine(7, 11, 12, 4);
        }
        dc.SelectObject(wxNullBitmap);
        images->Add(box);
    }
    return images;
}

// Parent parts are matched without regard to case and reused, while the last part is always
// appended: after "File>Open", adding "file>Save" puts Save under File, and adding "File>Open"
// again makes a second Open.
void add_tree_path(wxTreeCtrl* tree, const wxString& path, int state) {
    const bool was_empty = !tree->GetRootItem().IsOk() || !tree->ItemHasChildren(tree->GetRootItem());
    if (!tree->GetRootItem().IsOk()) tree->AddRoot(wxEmptyString);
    wxTreeItemId parent = tree->GetRootItem();
    wxArrayString parts = wxSplit(path, '>', '\0');
    wxTreeItemId added;
    for (size_t i = 0; i < parts.size(); ++i) {
        wxTreeItemId found;
        if (i + 1 < parts.size()) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
                 child = tree->GetNextChild(parent, cookie))
                if (tree->GetItemText(child).IsSameAs(parts[i], false)) {
                    found = child;
                    break;
                }
        }
        if (!found.IsOk()) {
            found = tree->AppendItem(parent, parts[i]);
            // Parents created on the way get the state too; existing ones keep theirs.
            tree->SetItemState(found, state);
            added = found;
        }
        parent = found;
    }
    if (was_empty && added.IsOk()) tree->SelectItem(added);
}

// Walks the items below parent; the first error ends the walk.
int32_t tree_walk(wxTreeCtrl* tree, wxTreeItemId parent, const wxString& parent_path, const PSObject& procedure,
                  PSExecFrame* frame) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
         item = tree->GetNextChild(parent, cookie)) {
        wxString path = parent_path.empty() ? tree->GetItemText(item) : parent_path + ">" + tree->GetItemText(item);
        // A ticked Open under File is pushed as ">File>Open", the form AddBarText takes. The mark
        // stays out of path, so the children's paths do not inherit it.
        std::string bytes = tree->GetItemState(item) > 0 ? ">" : "";
        bytes += path.utf8_str().data();
        if (bytes.size() > MAX_PATH_TEXT) bytes.resize(MAX_PATH_TEXT);
        if (PS_push_string(bytes.c_str(), 1)) return PSE_stackoverflow;
        // The item goes before its children, and the walk leaves the pushed string for the
        // procedure to take.
        if (const int32_t error = PS_execobject(procedure, frame)) return error;
        if (const int32_t error = tree_walk(tree, item, path, procedure, frame)) return error;
    }
    return 0;
}

// The script's output mapping: what the script gets of a control's text.
int write_output(const wxString& text, char* buffer, int size, int wide) {
    // Each branch below keeps one place of size for the closing zero, which the returned count
    // leaves out.
    if (size <= 0) return 0;
    if (wide) {
        auto* units = reinterpret_cast<uint16_t*>(buffer);
        const wxMBConvUTF16 utf16;
        const wxCharBuffer encoded = text.mb_str(utf16);
        const size_t n = std::min(encoded.length() / 2, static_cast<size_t>(size - 1));
        std::memcpy(units, encoded.data(), n * 2);
        units[n] = 0;
        return static_cast<int>(n);
    }
    const uint16_t* output = Gui_OutputMapping();
    const int mode = mode_of(output);
    if (mode == UTF8) {
        size_t n = 0;
        for (wxUniChar c : text) {
            // Characters go in whole or not at all: with size 4, "aé€" gives "aé", 3 bytes, as the
            // euro sign's 3 more would pass the limit.
            const std::string bytes = wxString(c).utf8_str().data();
            if (n + bytes.size() > static_cast<size_t>(size - 1)) break;
            std::memcpy(buffer + n, bytes.data(), bytes.size());
            n += bytes.size();
        }
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    if (mode == UNIT_TABLE) {
        size_t n = 0;
        for (wxUniChar c : text) {
            if (n >= static_cast<size_t>(size - 1)) break;
            // The table is read backwards: a character found at entry 200 becomes byte 200, the
            // first match winning. One the table lacks, such as any above U+FFFF, becomes '*'.
            const uint16_t* entry = std::find(output, output + GUI_MAPPING_ENTRIES, c.GetValue());
            buffer[n++] = entry < output + GUI_MAPPING_ENTRIES ? static_cast<char>(entry - output) : '*';
        }
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const size_t n = Gui_Utf8Fit(utf8.data(), utf8.length(), static_cast<size_t>(size - 1));
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(utf8.data()[i]);
        // The table works on UTF-8 bytes after the cut, one for one, so it cannot change the
        // length.
        buffer[i] = mode == BYTE_TABLE ? static_cast<char>(output[b] & 0xFF) : static_cast<char>(b);
    }
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace

wxString Bar_InputText(const char* text, int length, int wide) {
    if (length <= 0) return wxString();
    if (wide) return from_units(reinterpret_cast<const uint16_t*>(text), std::min<size_t>(length, MAX_UNITS));
    const uint16_t* input = Gui_InputMapping();
    const int mode = mode_of(input);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const bool le_mark = length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool be_mark = length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    // Marked text is read as UTF-16 without the table: FF FE 41 00 and FE FF 00 41 both give "A".
    // An odd last byte is dropped. In the two other modes the mark's bytes are ordinary input.
    if ((mode == LOCAL || mode == BYTE_TABLE) && (le_mark || be_mark)) {
        std::vector<uint16_t> units;
        for (int i = 2; i + 1 < length && units.size() < MAX_UNITS; i += 2)
            units.push_back(le_mark ? bytes[i] | bytes[i + 1] << 8 : bytes[i] << 8 | bytes[i + 1]);
        return from_units(units.data(), units.size());
    }
    const size_t n = std::min<size_t>(length, MAX_UNITS);
    switch (mode) {
    case BYTE_TABLE: {
        std::string mapped;
        for (size_t i = 0; i < n; ++i) mapped += static_cast<char>(input[bytes[i]] & 0xFF);
        return wxString::FromUTF8(mapped.data(), mapped.size());
    }
    case UNIT_TABLE: {
        std::vector<uint16_t> units;
        for (size_t i = 0; i < n; ++i) units.push_back(input[bytes[i]]);
        return from_units(units.data(), units.size());
    }
    case UTF8: return wxString::FromUTF8(text, length);
    default: return wxString::FromUTF8(text, strnlen(text, static_cast<size_t>(length)));
    }
}

void AddBarText(int slot, int id, const char* text, int length, int wide) {
    wxWindow* control = FindBarControl(slot, id);
    if (!control) return;
    const wxString value = Bar_InputText(text, length, wide);
    auto* combo = dynamic_cast<wxComboBox*>(control);
    auto* choice = dynamic_cast<wxChoice*>(control);
    auto* list = dynamic_cast<wxListBox*>(control);
    auto* tree = dynamic_cast<wxTreeCtrl*>(control);
    // An empty text empties a list, choice, combo box or tree; on another control it does nothing.
    if (length == 0) {
        if (combo) combo->Clear();
        if (choice) choice->Clear();
        if (list) list->Clear();
        if (tree) tree->DeleteAllItems();
        return;
    }
    if (combo) {
        combo->Append(value);
        // The first item also becomes the shown value; ChangeValue sends no change event.
        if (combo->GetCount() == 1) combo->ChangeValue(value);
    } else if (choice) {
        choice->Append(value);
        if (choice->GetCount() == 1) choice->SetSelection(0);
    } else if (list) {
        list->Append(value);
    } else if (tree) {
        if (!tree->GetRootItem().IsOk()) tree->AddRoot(wxEmptyString);
        // A lone ">" switches the check boxes on, ">File>Open" adds a ticked item and "File>Open"
        // an unticked one.
        if (value == ">")
            tree->SetStateImageList(state_images());
        else if (value.StartsWith(">"))
            add_tree_path(tree, value.Mid(1), 1);
        else
            add_tree_path(tree, value, 0);
    } else {
        control->SetLabel(value);
        Gui_Post("ERROR: Unsupported AddBarText: ", value, LKD_KIND_RUN);
    }
}

void SetBarText(int slot, int id, const char* text, int length, int wide) {
    const wxString value = Bar_InputText(text, length, wide);
    if (slot >= STATUS_BAR_SLOTS) {
        const int field = status_field(id);
        if (field >= 0) App_MainFrame->GetStatusBar()->SetStatusText(value, field);
        return;
    }
    wxWindow* control = FindBarControl(slot, id);
    if (!control) {
        if (slot >= 0 || !RunningDialog) return;
        // An id without a control may be that of a dialog's label; the text then becomes the
        // tooltip of the control numbered 1000 lower. Label 1005 serves control 5, and 1001 the OK
        // button.
        if (!RunningDialog->Label(id)) {
            Gui_Post("WARNING: Not static for tooltip: ", value, LKD_KIND_RUN);
        } else if (wxWindow* target = RunningDialog->FindWindow(Bar_WindowId(id - 1000))) {
            Gui_Post("INFO: Setting tooltip: ", value, LKD_KIND_RUN);
            target->SetToolTip(value);
        } else {
            Gui_Post("WARNING: Not found ID for tooltip: ", value, LKD_KIND_RUN);
        }
        return;
    }
    // Finds the first item beginning with the value, so "10" can pick "10 pt"; an empty value
    // picks the first item.
    auto starting = [&](const wxArrayString& items) {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].StartsWith(value)) return static_cast<int>(i);
        return -1;
    };
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) {
        combo->ChangeValue(value);
        // A read-only combo box may refuse text that is not among its items; the prefix search
        // then takes over.
        if (combo->GetValue() == value) return;
        const int i = starting(combo->GetStrings());
        if (i >= 0)
            combo->SetSelection(i);
        else
            Gui_Post("ERROR: ComboBox Not Set Value ", value, LKD_KIND_ERROR);
    } else if (auto* choice = dynamic_cast<wxChoice*>(control)) {
        // The exact text goes first, else "12" could pick an earlier "12 pt".
        int i = choice->FindString(value, true);
        if (i == wxNOT_FOUND) i = starting(choice->GetStrings());
        if (i >= 0)
            choice->SetSelection(i);
        else
            Gui_Post("ERROR: wxChoice Not Set Value ", value, LKD_KIND_ERROR);
    } else if (auto* list = dynamic_cast<wxListBox*>(control)) {
        list->SetStringSelection(value);
    } else if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) {
        edit->ChangeValue(value);
    } else if (auto* button = dynamic_cast<PLXButton*>(control)) {
        button->SetFaceLabel(value);
    } else {
        control->SetLabel(value);
    }
}

int GetBarText(int slot, int id, char* buffer, int size, int wide) {
    if (slot >= STATUS_BAR_SLOTS) {
        const int field = status_field(id);
        const wxString text = field >= 0 ? App_MainFrame->GetStatusBar()->GetStatusText(field) : wxString();
        write_output(text, buffer, size, wide);
        return 0;
    }
    if (wxWindow* control = FindBarControl(slot, id)) return write_output(control_text(control), buffer, size, wide);
    if (slot >= 0 || !RunningDialog || size <= 0) return 0;
    const wxString* label = RunningDialog->Label(id);
    if (!label) return 0;
    wxString text = *label;
    // A tooltip on the label's control wins over the label, so the script reads back what
    // SetBarText put there.
    if (wxWindow* target = RunningDialog->FindWindow(Bar_WindowId(id - 1000)))
        if (!target->GetToolTipText().empty()) text = target->GetToolTipText();
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const size_t n = Gui_Utf8Fit(utf8.data(), utf8.length(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, utf8.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int32_t BarTextForAll(int slot, int id, const PSObject& procedure, PSExecFrame* frame) {
    auto* tree = dynamic_cast<wxTreeCtrl*>(FindBarControl(slot, id));
    if (!tree) {
        Shell_Post("ERROR: BarTextForAll do not support other then TreeCtrl", "", LKD_KIND_END);
        return 0;
    }
    if (!tree->GetRootItem().IsOk()) return 0;
    // The root is not visited, and the empty start path keeps a leading '>' out of the top items'
    // paths.
    return tree_walk(tree, tree->GetRootItem(), wxString(), procedure, frame);
}

wxString TreeItemPath(wxTreeCtrl* tree) {
    wxTreeItemId item = tree->GetSelection();
    wxArrayString parts;
    // Climbs from the selected item, putting each text in front: Open, then File, gives
    // "File>Open". At most 8 levels are taken, so a deeper item loses its topmost ones. No
    // selection gives an empty text.
    for (int level = 0; item.IsOk() && item != tree->GetRootItem() && level < TREE_LEVELS; ++level) {
        parts.Insert(tree->GetItemText(item), 0);
        item = tree->GetItemParent(item);
    }
    return wxJoin(parts, '>', '\0');
}
