// A control bar whose template has WS_CHILD becomes a dockable toolbar of
// the main frame: bitmap tools from image files of the TeX tree,
// separators, fields, buttons and choice lists, tooltips from the prolog's
// "ControlBarTips", added hidden as the pane "toolbar_<slot>".
#pragma once

#include <cstddef>
#include <cstdint>

class wxWindow;
class wxAuiToolBar;

// parent none: the main frame. The old toolbar (or none) leaves its pane
// and is destroyed. None for an empty or broken template.
wxAuiToolBar* wxCreateToolbarIndirect(wxWindow* parent, wxWindow* old, const uint8_t* bytes, size_t size, int slot,
                                      bool bottom);
// Takes a toolbar out of the frame's panes (before it is destroyed).
void DetachToolbar(wxWindow* toolbar);

// Tool bitmaps are this many pixels square.
constexpr int TOOL_BITMAP_SIZE = 24;
