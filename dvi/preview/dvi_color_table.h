// The preview's 64 colours, all undefined until the script sets them.
// Entries with a fixed meaning are named below.
#pragma once

#include <cstdint>

constexpr int DVI_COLORS = 64;
enum DVIColorEntry {
    DVI_COLOR_TEXT = 1,
    DVI_COLOR_LABEL = 2,  // text inside html:<a name=...>
    DVI_COLOR_HREF = 3,   // text inside html:<a href=...>
    DVI_COLOR_DO = 4,     // text inside html:<a do=...>
    DVI_COLOR_TEXT_BACKGROUND = 5,
    DVI_COLOR_LABEL_FRAME = 6,
    DVI_COLOR_PAGE = 7,
    DVI_COLOR_SELECTION = 8,
    DVI_COLOR_LINK = 9,   // the frames of links
};

// Defines entry index (0..63) as (r, g, b); false for an index outside.
bool DVI_Set_Color(int index, int r, int g, int b);
// The entry as 0x00BBGGRR, or 0 when the index is outside 0..63 or the
// entry is undefined.
uint32_t DVI_Color_Ref(int index);
bool DVI_Color_Defined(int index);
// Every entry undefined again.
void DVI_Clear_Colors();
