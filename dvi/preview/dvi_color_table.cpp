/*
 * Keeps the preview's colours in one table shared by all callers: setting and clearing write it,
 * lookups read it.
 */
#include "dvi/preview/dvi_color_table.h"

namespace {

struct Entry {
    bool defined = false;
    uint32_t ref = 0;
};
Entry table[DVI_COLORS];

bool inside(int index) { return index >= 0 && index < DVI_COLORS; }

}  // namespace

bool DVI_Set_Color(int index, int r, int g, int b) {
    if (!inside(index)) return false;
    // Red takes the low byte: (255, 128, 0) is stored as 0x000080FF.
    table[index] = Entry{true, static_cast<uint32_t>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16)};
    return true;
}

uint32_t DVI_Color_Ref(int index) { return inside(index) && table[index].defined ? table[index].ref : 0; }

bool DVI_Color_Defined(int index) { return inside(index) && table[index].defined; }

void DVI_Clear_Colors() {
    for (Entry& e : table) e = Entry{};
}
