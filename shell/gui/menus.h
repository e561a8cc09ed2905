// The main frame's menu bar and the named context menus, both built by the
// script item by item through paths of labels.
//
// A path's separator is the line feed when the path holds one, else '>'.
// A path that begins with its separator names a context menu (the first
// part is its name); otherwise the first part is a menu-bar title,
// optionally followed by "@" and a position (1000, the default, appends).
#pragma once

#include <wx/menu.h>
#include <wx/string.h>

constexpr int MAX_CONTEXT_MENUS = 128;

// The separator of a path.
wxUniChar Menu_PathSeparator(const wxString& path);

// Adds path (without a context-menu lead) below the bar's menu of the
// first part's title, making the menu when missing; a title alone clears
// that menu. Returns 1 when a new menu was made, else 0.
int AddMenuBarPath(wxMenuBar* bar, const wxString& path, int id, wxUniChar separator,
                   const wxString* first_item = nullptr);

// Adds path (the context menu's name first, without the leading
// separator) to that context menu, registering it when new; a name alone
// clears the menu. Returns 1, or 0 when 128 menus exist and the name is new.
int AddContextMenuPath(const wxString& path, int id, wxUniChar separator, const wxString* first_item = nullptr);

// The registered context menu of that name (exact comparison), or none.
wxMenu* FindContextMenu(const wxString& name);

// The registered context menus in registration order; they live until the
// toolkit shuts down, or until DeleteContextMenus.
int ContextMenuCount();
wxMenu* ContextMenuAt(int index);

// Deletes every context menu and empties the table: the script that made
// them is gone (a test's main frame, the toolkit's end).
void DeleteContextMenus();
