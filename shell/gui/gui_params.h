// The GUI family's integer parameter "MenuBitmapSize" (scripts set it
// with setoptparam) and its interned names. The other key parameter,
// "UndefinedKey", belongs to the shell's key handling.
#pragma once

#include <cstdint>

// The largest width of a menu bitmap in pixels.
extern int32_t Gui_MenuBitmapSize;
// The name id of "Win32", which "systemtype" pushes.
extern int32_t Gui_Win32Name;
