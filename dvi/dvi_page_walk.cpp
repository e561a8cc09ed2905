#include "dvi/dvi_page_walk.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "dvi/dvi_opcodes.h"

std::string DVI_Read_Special_Text(DVI_Source* source, int opcode)
{
    int64_t length = DVI_Get_Unsigned(source, opcode - DVI_XXX1 + 1);
    // A length larger than the rest of the data is a damaged file; it must
    // not size anything beyond the bytes that are really there. The bytes
    // in the window are there: only a special running past them asks what
    // is left (of a file, its size, which at every special took a fifth of
    // a search's time).
    if (length > source->window_end - source->cursor)
        length = std::min(length, DVI_Remaining(source));
    std::string text;
    text.reserve(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i) {
        int byte = DVI_Get_Byte(source);
        if (byte < 0)
            break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

void DVI_Skip_Font_Def(DVI_Source* source, int opcode)
{
    DVI_Skip(source, opcode - DVI_FNT_DEF1 + 1 + 12);
    int a = DVI_Get_Byte(source);
    int l = DVI_Get_Byte(source);
    if (a >= 0 && l >= 0)
        DVI_Skip(source, a + l);
}

namespace {

// The parameter bytes of each command a walk passes over without looking
// at it, -1 for those it stops at (eop, specials, font definitions and
// what has no place in a page).
struct SkipTable {
    int8_t bytes[256];
    SkipTable()
    {
        for (int opcode = 0; opcode < 256; ++opcode)
            bytes[opcode] = static_cast<int8_t>(opcode == DVI_EOP ? -1 : DVI_Fixed_Parameter_Bytes(opcode));
    }
};

// Passes over the commands of fixed length that lie whole in the source's
// window: most of a page, where a walk command by command (the walks of
// every page for the colours and the paper as a document opens) cost a
// tenth of a long export.
void skip_fixed_commands(DVI_Source* source)
{
    static const SkipTable table;
    const uint8_t* window = source->window;
    int cursor = source->cursor;
    const int end = source->window_end;
    while (cursor < end) {
        const int n = table.bytes[window[cursor]];
        if (n < 0 || cursor + 1 + n > end)
            break;
        cursor += 1 + n;
    }
    source->cursor = cursor;
}

}  // namespace

bool DVI_Walk_Page(DVI_Source* source, const DVI_PageWalk& walk, std::string* error)
{
    auto fail = [&](const char* format, int opcode, int64_t offset) {
        char text[128];
        std::snprintf(text, sizeof text, format, opcode, static_cast<long long>(offset));
        *error = text;
        return false;
    };
    int64_t start = DVI_Tell(source);
    int opcode = DVI_Get_Byte(source);
    if (opcode != DVI_BOP)
        return fail("Page does not start with bop (code %d at %lld)", opcode, start);
    DVI_Skip(source, DVI_BOP_LENGTH - 1);
    for (;;) {
        skip_fixed_commands(source);
        int64_t offset = DVI_Tell(source);
        opcode = DVI_Get_Byte(source);
        if (opcode < 0)
            return fail("Unexpected end of DVI data (code %d at %lld)", opcode, offset);
        if (opcode == DVI_EOP)
            return true;
        if (opcode >= DVI_XXX1 && opcode <= DVI_XXX4) {
            std::string text = DVI_Read_Special_Text(source, opcode);
            if (walk.on_special)
                walk.on_special(offset, text);
        } else if (opcode >= DVI_FNT_DEF1 && opcode <= DVI_FNT_DEF4) {
            if (walk.on_font_def)
                walk.on_font_def(opcode, source);
            else
                DVI_Skip_Font_Def(source, opcode);
        } else {
            int parameters = DVI_Fixed_Parameter_Bytes(opcode);
            if (parameters < 0)
                return fail("Illegal op-code %d(decimal) inside the page at %lld", opcode, offset);
            DVI_Skip(source, parameters);
        }
        if (source->at_end)
            return fail("Unexpected end of DVI data (code %d at %lld)", opcode, offset);
    }
}
