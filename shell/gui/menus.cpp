/*
 * Takes the first part off a path, finds or creates the top-level menu it names, and leaves the
 * remaining parts to AddMenuPath. Top-level menus live either in the menu bar, which owns them, or
 * in a static table of named context menus, which this code owns. A toolkit module deletes the
 * table's menus at shutdown.
 */
#include "shell/gui/menus.h"

#include <vector>

#include <wx/module.h>

#include "lokadis/lokadis.h"
#include "shell/gui/menu_path.h"
#include "shell/shell_post.h"

namespace {

struct ContextMenu {
    wxString name;
    wxMenu* menu;
};

std::vector<ContextMenu>& context_menus() {
    static std::vector<ContextMenu> menus;
    return menus;
}

// The context menus live until the toolkit shuts down: menus must go
// before the toolkit does, not at the program's exit.
class ContextMenuModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override { DeleteContextMenus(); }

private:
    wxDECLARE_DYNAMIC_CLASS(ContextMenuModule);
};
// Makes the class known to the toolkit, which creates the module and calls its hooks; no code here
// makes an instance.
wxIMPLEMENT_DYNAMIC_CLASS(ContextMenuModule, wxModule);

constexpr int APPEND_POSITION = 1000;

// The first item is taken each time because the others move up after it is destroyed.
void clear_menu(wxMenu* menu) {
    while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
}

}  // namespace

// A line feed wins, so labels may then contain '>': "A>B\nC" has the parts "A>B" and "C".
wxUniChar Menu_PathSeparator(const wxString& path) { return path.find('\n') != wxString::npos ? '\n' : '>'; }

int AddMenuBarPath(wxMenuBar* bar, const wxString& path, int id, wxUniChar separator, const wxString* first_item) {
    const size_t split = path.find(separator);
    const bool has_rest = split != wxString::npos;
    wxString title = has_rest ? path.Left(split) : path;
    const wxString rest = has_rest ? path.Mid(split + 1) : wxString();

    long position = APPEND_POSITION;
    const size_t at = title.find('@');
    if (at != wxString::npos) {
        // The whole tail must be a number: "Edit@1" asks for position 1, "Edit@1b" falls back to
        // appending. The title loses everything from its first '@' in both cases.
        if (!title.Mid(at + 1).ToLong(&position)) position = APPEND_POSITION;
        title.Truncate(at);
    }

    // FindMenu ignores mnemonic marks, so "&File" and "File" reach the same menu, unlike the exact
    // names of context menus.
    const int found = bar->FindMenu(title);
    if (found != wxNOT_FOUND) {
        wxMenu* menu = bar->GetMenu(static_cast<size_t>(found));
        if (has_rest)
            AddMenuPath(menu, rest, id, separator, first_item);
        else
            clear_menu(menu);
        return 0;
    }
    auto* menu = new wxMenu;
    // With three menus, position 2 inserts before the third, while 3 or a negative number appends.
    if (position >= 0 && static_cast<size_t>(position) < bar->GetMenuCount())
        bar->Insert(static_cast<size_t>(position), menu, title);
    else
        bar->Append(menu, title);
    if (has_rest) AddMenuPath(menu, rest, id, separator, first_item);
    return 1;
}

int AddContextMenuPath(const wxString& path, int id, wxUniChar separator, const wxString* first_item) {
    const size_t split = path.find(separator);
    const bool has_rest = split != wxString::npos;
    const wxString name = has_rest ? path.Left(split) : path;
    wxMenu* menu = FindContextMenu(name);
    if (!menu) {
        if (ContextMenuCount() >= MAX_CONTEXT_MENUS) {
            Shell_Post("ERROR: Too many context menus ", "...", LKD_KIND_ERROR);
            return 0;
        }
        menu = new wxMenu;
        context_menus().push_back(ContextMenu{name, menu});
    }
    if (has_rest)
        AddMenuPath(menu, path.Mid(split + 1), id, separator, first_item);
    else
        clear_menu(menu);
    return 1;
}

wxMenu* FindContextMenu(const wxString& name) {
    for (const ContextMenu& entry : context_menus())
        if (entry.name == name) return entry.menu;
    return nullptr;
}

int ContextMenuCount() { return static_cast<int>(context_menus().size()); }

// The index must be from 0 to ContextMenuCount() - 1; it is not checked.
wxMenu* ContextMenuAt(int index) { return context_menus()[static_cast<size_t>(index)].menu; }

void DeleteContextMenus() {
    // Pointers handed out by FindContextMenu or ContextMenuAt dangle from here on.
    for (ContextMenu& entry : context_menus()) delete entry.menu;
    context_menus().clear();
}
