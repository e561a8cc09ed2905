// The colour stack of the color specials (32 entries whose texts share a
// 512-byte area, as dvips' stack does) and the page background buffers.
// The stack survives page boundaries: each page starts from the stack the
// previous pages left, which the prescan records per page.
#pragma once

#include <string>
#include <vector>

constexpr int DVI_COLOR_STACK_ENTRIES = 32;
constexpr int DVI_COLOR_STACK_BYTES = 512;

struct DVI_ColorStack {
    // Bottom first; never empty.
    std::vector<std::string> entries{"Default"};
};

// Rebuilds the stack from a text of entries joined by ':' ("" gives the
// single entry "Default"); entries that do not fit are dropped.
void DVI_Color_Stack_Load(DVI_ColorStack* stack, const std::string& joined);
// The entries joined by ':'.
std::string DVI_Color_Stack_Join(const DVI_ColorStack& stack);
const std::string& DVI_Color_Stack_Top(const DVI_ColorStack& stack);

// The argument of a color special (after "color" and one character):
// "push TEXT", "pop" or a colour replacing the top. Returns the colour to
// set now, or "" when none is to be set (a pop of the last entry).
std::string DVI_Color_Special(DVI_ColorStack* stack, const std::string& argument);

// The colour text of a background special (after "background" and one
// character, blanks skipped), "" when it names none.
std::string DVI_Background_Argument(const std::string& text);
