/*
 * Follows an outline by adding relative operands to the current point, and widens the record's
 * bounding box with each point reached. Operands are read from the bottom of the stack and not
 * popped, so a command must be followed before its operands are cleared. The point carries over
 * from one command to the next.
 */
#include "fontconv/type1/glyph_box.h"

#include <algorithm>

#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/charstring_writer.h"

namespace {

// A missing operand counts as 0, so stale values above the stack count are not used.
float arg(const FontSubset* s, int i) { return i < s->StackCount ? s->Stack[i] : 0.0f; }

void step(FontSubset* s, float dx, float dy) {
    s->Point[0] += dx;
    s->Point[1] += dy;
    Glyph_TrackBBox(s, s->Point[0], s->Point[1]);
}

}  // namespace

void Glyph_TrackBBox(FontSubset* s, float x, float y) {
    int32_t ix = CS_Round(x), iy = CS_Round(y);
    // The first point sets all four sides; widening from the zeroed box instead would always take
    // in the origin.
    if (!s->FontBoxSet) {
        s->FontBox[0] = s->FontBox[2] = ix;
        s->FontBox[1] = s->FontBox[3] = iy;
        s->FontBoxSet = true;
        return;
    }
    s->FontBox[0] = std::min(s->FontBox[0], ix);
    s->FontBox[1] = std::min(s->FontBox[1], iy);
    s->FontBox[2] = std::max(s->FontBox[2], ix);
    s->FontBox[3] = std::max(s->FontBox[3], iy);
}

void Glyph_FollowCommand(FontSubset* s, int command) {
    switch (command) {
    case CS_RMOVETO: case CS_RLINETO: step(s, arg(s, 0), arg(s, 1)); break;
    case CS_HMOVETO: case CS_HLINETO: step(s, arg(s, 0), 0); break;
    case CS_VMOVETO: case CS_VLINETO: step(s, 0, arg(s, 0)); break;
    case CS_RRCURVETO:
        for (int i = 0; i < 3; ++i) step(s, arg(s, 2 * i), arg(s, 2 * i + 1));
        break;
    // Operands 10 20 30 40 from (0, 0) pass (0, 10), (20, 40) and (60, 40).
    case CS_VHCURVETO:
        step(s, 0, arg(s, 0));
        step(s, arg(s, 1), arg(s, 2));
        step(s, arg(s, 3), 0);
        break;
    case CS_HVCURVETO:
        step(s, arg(s, 0), 0);
        step(s, arg(s, 1), arg(s, 2));
        step(s, 0, arg(s, 3));
        break;
    default: break;
    }
}
