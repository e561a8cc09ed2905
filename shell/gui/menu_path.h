// Inserting a path of labels into a menu, item bitmaps and the pending
// bitmap that the next new item gets.
//
// A path is a list of parts joined by a separator character. Each part is
// the label of an item; the last part names the item that carries the
// command id, the parts before it name submenus (made when missing). A
// part may carry a position mark "@n": a part that is only the mark names
// the item at position n, a label followed by it asks for insertion at
// position n. A label may end with a TAB and an accelerator ("Open\tCtrl+O");
// a last part beginning with '-' makes a separator.
#pragma once

#include <cstddef>

#include <wx/menu.h>
#include <wx/string.h>

// Inserts path below menu. Returns the menu that received a new item or
// submenu, or none when the path ended at an existing item (which then
// takes the id). first_item, when given, is put as a new item (with the id)
// at the top of an existing submenu that the path ends at.
wxMenu* AddMenuPath(wxMenu* menu, const wxString& path, int id, wxUniChar separator,
                    const wxString* first_item = nullptr);

// Longest bitmap name taken; longer ones are cut.
constexpr size_t MENU_BITMAP_NAME_MAX = 63;

// The bitmap name (search class "Bitmap") for the next item created; empty
// for none. Set by the operator that adds items, for its own duration.
extern wxString MenuPath_PendingBitmap;

// Gives the item the bitmap of that name (cut at ';'); nothing when the
// file is not found or cannot be read.
void LoadMenuBitmap(wxMenuItem* item, const wxString& name);

// The label of an item as a path part is matched against it: with its
// mnemonic marks, without the accelerator after a TAB.
wxString MenuPath_ItemLabel(const wxMenuItem* item);

// Splits a part into its label (without the mark) and the position of its
// last "@n" mark; position -1 when it has none.
void MenuPath_SplitMark(const wxString& part, wxString* label, int* position);
