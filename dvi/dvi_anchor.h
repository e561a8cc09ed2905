// Hypertext anchors of "html:" specials (hyperref's hypertex driver):
// "<a href=...>", "<a name=...>", "<a do=...>" open an anchor, "</a>"
// closes it. While an anchor is open, what is drawn is collected per
// baseline, so a link broken over lines gets one rectangle per line.
#pragma once

#include <cstdint>
#include <string>

struct DVI_PageState;

// The text of an html special (from "html:").
void DVI_Html_Special(DVI_PageState* state, int64_t offset, const std::string& text, double x,
                      double y);
// Closes the open anchor; `offset` is the closing special's (0 at a page
// end).
void DVI_Close_Anchor(DVI_PageState* state, int64_t offset);
