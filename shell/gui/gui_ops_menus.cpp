// Operators 0..7: the menu bar and the context menus.
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "lokadis/lokadis.h"
#include "shell/event_state.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/gui_text.h"
#include "shell/gui/menu_path.h"
#include "shell/gui/menu_popup.h"
#include "shell/gui/menus.h"
#include "shell/gui/pending_keys.h"
#include "shell/gui/ps_dialog.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"

namespace {

// A unicode path is taken up to this many characters, a context menu's
// name for "trackmenu" up to MAX_MENU_NAME.
constexpr size_t MAX_UNICODE_PATH = 127;
constexpr size_t MAX_MENU_NAME = 63;

wxMenuBar* main_menu_bar() { return App_MainFrame ? App_MainFrame->GetMenuBar() : nullptr; }

wxMenuItem* bar_item(int id, wxMenu** menu = nullptr) {
    wxMenuBar* bar = main_menu_bar();
    return bar ? bar->FindItem(id, menu) : nullptr;
}

// path id [bitmap] setmenuitem -
int32_t op_setmenuitem(const GuiCall& c) {
    const int extra = c.count >= 1 && c.type(0) == PS_STRING ? 1 : 0;
    const int32_t error = extra ? c.need({GUI_TEXT, PS_INTEGER, PS_STRING}) : c.need({GUI_TEXT, PS_INTEGER});
    if (error) return c.fail(error);
    const PSObject& path_object = c.at(1 + extra);
    const wxString path =
        Gui_TextOf(path_object, PS_typeof(path_object) == PS_UNICODESTRING ? MAX_UNICODE_PATH : 0x7FFFFFFF);
    const int id = c.integer(extra);
    MenuPath_PendingBitmap = extra ? Gui_TextOf(c.at(0), MENU_BITMAP_NAME_MAX) : wxString();
    c.pop(2 + extra);
    const wxUniChar separator = Menu_PathSeparator(path);
    // Menus are the toolkit's: a prolog run without it (a program or test
    // with no windows) builds no context menu, as its menu bar items go
    // nowhere without a main window.
    if (!path.empty() && path[0] == separator) {
        if (wxTheApp) AddContextMenuPath(path.Mid(1), id, separator);
    } else if (wxMenuBar* bar = main_menu_bar())
        AddMenuBarPath(bar, path, id, separator);
    MenuPath_PendingBitmap.clear();
    return 0;
}

// bool id checkmenuitem -
int32_t op_checkmenuitem(const GuiCall& c) {
    if (const int32_t error = c.need({PS_BOOLEAN, PS_INTEGER})) return c.fail(error);
    const bool check = c.boolean(1);
    const int id = c.integer(0);
    c.pop(2);
    wxMenu* menu = nullptr;
    wxMenuItem* item = bar_item(id, &menu);
    if (!item) {
        Shell_Post("WARNING: Can't find menu item code in menu ...", "", LKD_KIND_WARNING);
        return 0;
    }
    if (item->IsCheckable()) {
        item->Check(check);
        return 0;
    }
    // A plain item becomes a check item in its place, keeping id and label.
    for (int position = static_cast<int>(menu->GetMenuItemCount()) - 1; position >= 0; --position) {
        if (menu->FindItemByPosition(static_cast<size_t>(position)) != item) continue;
        const wxString label = item->GetItemLabel();
        menu->Destroy(item);
        menu->InsertCheckItem(static_cast<size_t>(position), id, label)->Check(check);
        return 0;
    }
    Shell_Post("WARNING: Can't find menu item in menu ...", "", LKD_KIND_WARNING);
    return 0;
}

// flag id enablemenuitem -
int32_t op_enablemenuitem(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, PS_INTEGER})) return c.fail(error);
    const int flag = c.integer(1);
    const int id = c.integer(0);
    c.pop(2);
    if (bar_item(id)) {
        main_menu_bar()->Enable(id, flag != 0);
        return 0;
    }
    char detail[64];
    std::snprintf(detail, sizeof detail, "id=%d, flag=%d", id, flag);
    Shell_Post("WARNING: attempt to enable item which doesn't exist ", detail, LKD_KIND_WARNING);
    return 0;
}

// id deletemenuitem -
int32_t op_deletemenuitem(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER})) return c.fail(error);
    const int id = c.integer(0);
    c.pop(1);
    // Nothing posted: the page list of the View menu deletes its items at
    // each change of the page count, a line each in the messages window.
    wxMenu* menu = nullptr;
    if (wxMenuItem* item = bar_item(id, &menu)) menu->Destroy(item);
    for (int i = 0; i < ContextMenuCount(); ++i) {
        wxMenu* context = ContextMenuAt(i);
        while (wxMenuItem* item = context->FindItem(id, &menu)) {
            menu->Destroy(item);
        }
    }
    return 0;
}

// label id modifymenuitem -
int32_t op_modifymenuitem(const GuiCall& c) {
    if (const int32_t error = c.need({GUI_TEXT, PS_INTEGER})) return c.fail(error);
    const wxString label = Gui_TextOf(c.at(1));
    const int id = c.integer(0);
    c.pop(2);
    if (wxMenuItem* item = bar_item(id)) item->SetItemLabel(label);
    return 0;
}

// name int trackmenu -
int32_t op_trackmenu(const GuiCall& c) {
    if (const int32_t error = c.need({GUI_TEXT, PS_INTEGER})) return c.fail(error);
    const wxString name = Gui_TextOf(c.at(1), MAX_MENU_NAME);
    c.pop(2);
    Gui_Post("Searching PopUp Menu: ", name, LKD_KIND_PLAIN);
    wxMenu* menu = FindContextMenu(name);
    // A menu opened from a running dialog belongs to it: the item chosen
    // reaches the dialog's handler as its controls' events do.
    wxWindow* window = RunningDialog ? static_cast<wxWindow*>(RunningDialog) : App_MainFrame;
    Drop_Pending_Keys();
    if (!menu || !window) return 0;
    // The toolkit never opens a menu over a window that is not on the
    // screen, and its modal loop would wait for that menu for ever.
    if (!window->IsShownOnScreen()) {
        Gui_Post("WARNING: PopUp Menu over a hidden window is not shown: ", name, LKD_KIND_WARNING);
        return 0;
    }
    Gui_Post("Tracking PopUp Menu: ", name, LKD_KIND_PLAIN);
    const wxPoint screen = Menu_PopupPoint(Shell_Events.anchor, wxGetMousePosition());
    Menu_Popup()(window, menu, screen == wxDefaultPosition ? screen : window->ScreenToClient(screen));
    return 0;
}

// id buffer getmenuitem substring
int32_t op_getmenuitem(const GuiCall& c) {
    if (const int32_t error = c.need({PS_INTEGER, GUI_TEXT})) return c.fail(error);
    const int id = c.integer(1);
    PSObject buffer = c.at(0);
    wxMenuItem* item = bar_item(id);
    for (int i = 0; !item && i < ContextMenuCount(); ++i) item = ContextMenuAt(i)->FindItem(id);
    const wxString label = item ? item->GetItemLabel() : wxString();
    if (PS_typeof(buffer) == PS_STRING) Gui_Post("INFO: getmenuitem retruns ", label, LKD_KIND_END);
    buffer.length = Gui_CopyInto(label, buffer);
    c.pop(2);
    PS_push(buffer);
    return 0;
}

// name id setmenubitmap -
int32_t op_setmenubitmap(const GuiCall& c) {
    if (const int32_t error = c.need({PS_STRING, PS_INTEGER})) return c.fail(error);
    const wxString name = Gui_TextOf(c.at(1), MENU_BITMAP_NAME_MAX);
    const int id = c.integer(0);
    c.pop(2);
    if (wxMenuItem* item = bar_item(id)) LoadMenuBitmap(item, name);
    return 0;
}

const GuiOp menu_ops[] = {
    {0, op_setmenuitem},    {1, op_checkmenuitem}, {2, op_enablemenuitem}, {3, op_deletemenuitem},
    {4, op_modifymenuitem}, {5, op_trackmenu},     {6, op_getmenuitem},    {7, op_setmenubitmap},
};

}  // namespace

GuiOpGroup Gui_MenuOps() { return {menu_ops, static_cast<int>(std::size(menu_ops))}; }
