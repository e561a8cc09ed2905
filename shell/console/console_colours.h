// The console's colour table: a line's style is an index into it. The first
// six entries are fixed roles; colour escapes in a child's output add more
// entries while the program runs.
#pragma once

namespace console {

struct ConsoleRGB {
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const ConsoleRGB&) const = default;
};

enum ConsoleStyle {
    kStyleBackground = 0,  // also "not classified yet" in a line's style byte
    kStyleCommon = 1,
    kStyleCommand = 2,     // the echoed command and Ctrl+Z
    kStyleEnd = 3,         // the end report of a process
    kStyleWarning = 4,
    kStyleError = 5,       // errors of the console itself and of the child
};

struct ConsoleColours {
    static constexpr int kEntries = 256;
    static constexpr int kFixed = 6;
    // Escapes may fill entries up to 254; 255 stays unused.
    static constexpr int kMaxDefined = 255;

    ConsoleRGB entry[kEntries];
    int defined = 0;

    // All entries black, then the six fixed roles.
    void InitColours();
    // The style of a colour: an equal defined entry (above the background),
    // else a new entry; the common colour when the table is full.
    int StyleOf(ConsoleRGB colour);
    // The description of a fixed entry; empty for entries made by escapes.
    static const char* Description(int index);
};

// 0xRRGGBB as kept in the settings.
long PackRGB(ConsoleRGB colour);
ConsoleRGB UnpackRGB(long packed);

}  // namespace console
