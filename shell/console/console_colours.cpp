/*
 * Keeps the colour table that turns a line's style into a colour. InitColours must run first;
 * StyleOf then adds colours behind the fixed roles as it meets them.
 */
#include "shell/console/console_colours.h"

namespace console {

namespace {

struct FixedColour {
    ConsoleRGB colour;
    const char* description;
};

const FixedColour kFixedColours[ConsoleColours::kFixed] = {
    {{255, 255, 255}, "Window background color"},
    {{0, 0, 0}, "Common messages color"},
    {{0, 0, 255}, "Command highlighting color"},
    {{128, 64, 64}, "End process highlighting color"},
    {{0, 255, 0}, "Warning messages highlighting color"},
    {{255, 0, 0}, "Error messages highlighting color"},
};

}  // namespace

void ConsoleColours::InitColours() {
    for (ConsoleRGB& colour : entry)
        colour = ConsoleRGB{};
    for (int i = 0; i < kFixed; ++i)
        entry[i] = kFixedColours[i].colour;
    defined = kFixed;
}

int ConsoleColours::StyleOf(ConsoleRGB colour) {
    // Entry 0 is skipped: a style byte of 0 means "classify by the text".
    for (int i = 1; i < defined; ++i)
        if (entry[i] == colour)
            return i;
    // With 255 entries defined the last index handed out was 254, and new colours fall back to the
    // common style.
    if (defined >= kMaxDefined)
        return kStyleCommon;
    entry[defined] = colour;
    // The index of the entry just filled: the first new colour after InitColours gets 6.
    return defined++;
}

const char* ConsoleColours::Description(int index) {
    return index >= 0 && index < kFixed ? kFixedColours[index].description : "";
}

// Red goes highest: 128, 64, 64 gives 0x804040.
long PackRGB(ConsoleRGB colour) { return (long(colour.r) << 16) | (long(colour.g) << 8) | long(colour.b); }

ConsoleRGB UnpackRGB(long packed) {
    return ConsoleRGB{static_cast<unsigned char>((packed >> 16) & 0xFF),
                      static_cast<unsigned char>((packed >> 8) & 0xFF),
                      static_cast<unsigned char>(packed & 0xFF)};
}

}  // namespace console
