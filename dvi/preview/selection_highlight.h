// Which stop points of the paint show highlighted, and drawing them so:
// each one's box is XORed on the window's composed image in the
// selection colour, so a range toggled twice leaves the image as it was.
// A repaint composes the pages afresh and draws the highlighted boxes
// again from this record.
#pragma once

#include <cstdint>
#include <vector>

#include "dvi/preview/xor_pixels.h"

// Colour-table entry 8 XOR entry 7 (the page colour), as 0x00RRGGBB: on
// the page it shows as entry 8.
uint32_t Selection_XOR_Color();

// Toggles the highlight of the stop points [min(a, b), max(a, b)); c is
// not used. Returns 1.
int Show_DVI_Selection(int a, int b, int c);
// Highlights exactly [from, to) (nothing when from >= to), toggling only
// what differs from what is shown.
void Set_Selection_Highlight(int from, int to);
// The boxes of every highlighted stop point of the current paint.
std::vector<XorRect> Selection_Highlight_Boxes();
bool Is_Highlighted(int index);
