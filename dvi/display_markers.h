// Markers on the preview's pages: a small icon where a "src:" special
// stands, and one where an anchor around nothing drawn begins, each with
// a display item that a click or the pointer finds. They are drawn only
// while the preview records a page's stop points, never on exported,
// printed or saved pages, and only when the preview's look asks for them
// (Preview_Anchor_Look).
#pragma once

#include <cstdint>
#include <string>

struct DVI_PageState;

// The icons, by the names of the program's icon resources.
constexpr const char* SOURCE_MARKER_ICON = "SrcInfo";
constexpr const char* LINK_MARKER_ICON = "Hyper";      // do and href anchors
constexpr const char* LABEL_MARKER_ICON = "XANOTATEICON";  // name anchors

// A "src:" special (its whole text) at the device point (x, y).
void Mark_Source_Special(DVI_PageState* state, int64_t offset, const std::string& text, double x, double y);
// The open anchor ends with nothing drawn inside it: a marker at its start.
void Mark_Empty_Anchor(DVI_PageState* state);
