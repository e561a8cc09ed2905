/*
 * Walks a path of labels down a menu, one recursive call for each part, reusing what exists and
 * creating what is missing. Each call splits off the first part, looks for it among the menu's
 * items, and then descends, changes the item found or inserts a new one. New command items take
 * their bitmap from the shared pending name, which must be set before the call and is not cleared
 * here.
 */
#include "shell/gui/menu_path.h"

#include <algorithm>
#include <string>

#include <wx/image.h>
#include <wx/log.h>

#include "lokadis/lokadis.h"
#include "shell/gui/bitmap_files.h"
#include "shell/gui/gui_params.h"
#include "shell/shell_post.h"

wxString MenuPath_PendingBitmap;

namespace {

// Longest part taken; longer ones are cut.
constexpr size_t MAX_PART = 255;

wxString cut_at_tab(const wxString& text) { return text.BeforeFirst('\t'); }

wxMenuItem* new_item(wxMenu* menu, int id, const wxString& label) {
    auto* item = new wxMenuItem(menu, id, label, wxEmptyString);
    if (!MenuPath_PendingBitmap.empty()) LoadMenuBitmap(item, MenuPath_PendingBitmap);
    return item;
}

void put(wxMenu* menu, int position, wxMenuItem* item) {
    if (position >= 0)
        menu->Insert(static_cast<size_t>(position), item);
    else
        menu->Append(item);
}

}  // namespace

wxString MenuPath_ItemLabel(const wxMenuItem* item) { return cut_at_tab(item->GetItemLabel()); }

// With "Open@3\tCtrl+O" the label becomes "Open\tCtrl+O" and the position 3.
void MenuPath_SplitMark(const wxString& part, wxString* label, int* position) {
    *label = part;
    *position = -1;
    // The last '@' followed by digits is the mark; a TAB part after it stays.
    for (size_t at = part.rfind('@'); at != wxString::npos; at = at == 0 ? wxString::npos : part.rfind('@', at - 1)) {
        size_t end = at + 1;
        while (end < part.length() && part[end] >= '0' && part[end] <= '9') ++end;
        // An '@' without digits belongs to the label, so the search goes on to the left: "a@2@b"
        // gives the label "a@b" and position 2.
        if (end == at + 1) continue;
        long n = 0;
        part.Mid(at + 1, end - at - 1).ToLong(&n);
        *position = n > 100000 ? 100000 : static_cast<int>(n);
        *label = part.Left(at) + part.Mid(end);
        return;
    }
}

wxMenu* AddMenuPath(wxMenu* menu, const wxString& path, int id, wxUniChar separator, const wxString* first_item) {
    const size_t split = path.find(separator);
    const bool has_rest = split != wxString::npos;
    wxString head = has_rest ? path.Left(split) : path;
    const wxString rest = has_rest ? path.Mid(split + 1) : wxString();
    // The cut comes before the mark is read, so a mark beyond the limit is lost.
    if (head.length() > MAX_PART) head.Truncate(MAX_PART);

    wxString label;
    int position;
    MenuPath_SplitMark(head, &label, &position);
    const bool only_mark = label.empty() && position >= 0;
    const wxString wanted = cut_at_tab(label);

    const wxMenuItemList& items = menu->GetMenuItems();
    int index = 0;
    for (auto node = items.GetFirst(); node; node = node->GetNext(), ++index) {
        wxMenuItem* item = node->GetData();
        // Separators count towards the index of a bare mark but are not matched by label. A label
        // with a mark is still looked up by label; its position matters only if nothing matches.
        const bool match = only_mark ? index == position : (!item->IsSeparator() && MenuPath_ItemLabel(item) == wanted);
        if (!match) continue;
        if (wxMenu* sub = item->GetSubMenu()) {
            if (has_rest) return AddMenuPath(sub, rest, id, separator, first_item);
            if (first_item) {
                sub->Insert(0, new_item(sub, id, *first_item));
                return sub;
            }
            Shell_Post("ERROR: Replacing submenu by simple item isn't supported.", "", LKD_KIND_PLAIN);
            return nullptr;
        }
        if (has_rest) {
            // A plain item that the path goes through becomes a submenu of
            // the same label.
            auto* sub = new wxMenu;
            // This takes the item's node out of the list being walked, so the branch has to return
            // without another loop step. The index stays valid for putting the submenu in the same
            // place.
            menu->Destroy(item);
            menu->Insert(static_cast<size_t>(index), 0, label, sub);
            AddMenuPath(sub, rest, id, separator, first_item);
            return menu;
        }
        // The existing item keeps its label, place and bitmap; only its id changes.
        item->SetId(id);
        return nullptr;
    }

    // Insert accepts an index up to the item count: "Open@9" in a menu of three items goes to 3,
    // the end. Without a mark, -1 passes through and put appends.
    if (position > static_cast<int>(menu->GetMenuItemCount())) position = static_cast<int>(menu->GetMenuItemCount());
    if (has_rest) {
        auto* sub = new wxMenu;
        put(menu, position, wxMenuItem::New(menu, 0, label, wxEmptyString, wxITEM_NORMAL, sub));
        AddMenuPath(sub, rest, id, separator, first_item);
    } else if (label.StartsWith("-")) {
        // The id is not used for a separator.
        put(menu, position, wxMenuItem::New(menu, wxID_SEPARATOR, wxEmptyString, wxEmptyString, wxITEM_SEPARATOR));
    } else {
        put(menu, position, new_item(menu, id, label));
    }
    return menu;
}

void LoadMenuBitmap(wxMenuItem* item, const wxString& name) {
    const wxString file_name = name.BeforeFirst(';');
    const wxScopedCharBuffer bytes = file_name.utf8_str();
    const std::string cut(bytes.data(), std::min(bytes.length(), MENU_BITMAP_NAME_MAX));
    wxImage image;
    if (!Gui_LoadImage(wxString::FromUTF8(cut.c_str()), true, &image)) return;
    const int size = Gui_MenuBitmapSize > 0 ? Gui_MenuBitmapSize : 1;
    // Only the width is tested, and the result is square: at size 16 an image of 32 by 24 becomes
    // 16 by 16.
    if (image.GetWidth() > size) image.Rescale(size, size, wxIMAGE_QUALITY_HIGH);
    item->SetBitmap(wxBitmap(image));
}
