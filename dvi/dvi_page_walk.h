// A walk over the commands of one DVI page that decodes only their lengths
// and hands specials and font definitions to the caller: what the prescan
// of the first page and the tools need, without interpreting the page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dvi/dvi_source.h"

struct DVI_PageWalk {
    // A special: the offset of its opcode byte and its text.
    std::function<void(int64_t offset, const std::string& text)> on_special;
    // A font definition: its opcode (243..246); the source is positioned at
    // the font number. The handler must consume the whole definition.
    std::function<void(int opcode, DVI_Source* source)> on_font_def;
};

// Walks from the bop that is the next byte of `source` to its eop. Returns
// false, with `error` set, at an opcode that has no place in a page or at
// the end of the data.
bool DVI_Walk_Page(DVI_Source* source, const DVI_PageWalk& walk, std::string* error);

// Reads a special's length (1..4 bytes by `opcode`) and text; the length is
// capped at the bytes that remain in the data.
std::string DVI_Read_Special_Text(DVI_Source* source, int opcode);

// Skips a font definition whose opcode has been read.
void DVI_Skip_Font_Def(DVI_Source* source, int opcode);
