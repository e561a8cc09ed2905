// The colours of the "PLX:Message" window, one palette per process: entry
// k colours messages of kind k. Six entries are built in (kinds 2..5 show
// blue, dark red, green and red); [Messages] "Clr%d" = "r,g,b" in the
// user's INI replaces or adds entries.
#pragma once

#include <cstdint>

// The user's INI section of the message window's settings.
constexpr const char* kMessagesSection = "Messages";

struct MessageRgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const MessageRgb& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

class MessagePalette {
public:
    static constexpr int CAPACITY = 256;
    static constexpr int DEFAULTS = 6;

    // The built-in entries only.
    MessagePalette();

    // Reads "Clr0".."Clr255" of [Messages] in turn: a value "r,g,b"
    // replaces or adds its entry; an empty or absent key keeps a built-in
    // entry and, past them, ends the palette.
    void Load();

    int size() const { return size_; }
    MessageRgb at(int index) const { return index >= 0 && index < size_ ? entries_[index] : entries_[1]; }
    // Sets entry index (0..size) and writes "Clr%d" to the user's INI.
    void Store(int index, MessageRgb colour);
    // Adds a colour (a message's own); returns its index, or -1 when the
    // palette is full.
    int Add(MessageRgb colour);

private:
    MessageRgb entries_[CAPACITY];
    int size_ = DEFAULTS;
};

// "r,g,b" with each part 0..255; false for anything else.
bool Parse_Message_Rgb(const char* text, MessageRgb* colour);
