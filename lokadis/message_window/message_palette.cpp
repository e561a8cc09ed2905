/*
 * Keeps the message colours in a fixed array whose first size_ entries are in use. Load lays the
 * INI values over the built-in entries, Store changes an entry and saves it, and Add extends the
 * palette in memory only.
 */
#include "lokadis/message_window/message_palette.h"

#include <cstdio>

#include "lokadis/lokadis.h"

bool Parse_Message_Rgb(const char* text, MessageRgb* colour) {
    int r = -1, g = -1, b = -1, end = 0;
    // The offset from %n must reach the NUL, so "1,2,3x" is refused although three numbers were
    // read.
    if (!text || std::sscanf(text, " %d , %d , %d %n", &r, &g, &b, &end) != 3 || text[end] != '\0') return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    *colour = MessageRgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    return true;
}

MessagePalette::MessagePalette() {
    entries_[2] = {0, 0, 255};
    entries_[3] = {128, 64, 64};
    entries_[4] = {0, 255, 0};
    entries_[5] = {255, 0, 0};
}

void MessagePalette::Load() {
    for (int i = 0; i < CAPACITY; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "Clr%d", i);
        const char* value = LKDValue(kMessagesSection, key);
        MessageRgb colour;
        if (value && *value && Parse_Message_Rgb(value, &colour)) {
            entries_[i] = colour;
            if (i >= size_) size_ = i + 1;
        } else if (i >= DEFAULTS) {
            // Stopping at the first missing or malformed value past the built-in six leaves no gap
            // below size_.
            break;
        }
    }
}

void MessagePalette::Store(int index, MessageRgb colour) {
    // An index equal to size_ appends; a larger one would leave unset entries between.
    if (index < 0 || index > size_ || index >= CAPACITY) return;
    entries_[index] = colour;
    if (index == size_) ++size_;
    char key[8], value[16];
    std::snprintf(key, sizeof key, "Clr%d", index);
    std::snprintf(value, sizeof value, "%d,%d,%d", colour.red, colour.green, colour.blue);
    LKDetValue(kMessagesSection, key, value);
}

int MessagePalette::Add(MessageRgb colour) {
    for (int i = 0; i < size_; ++i)
        if (entries_[i] == colour) return i;
    if (size_ >= CAPACITY) return -1;
    entries_[size_] = colour;
    return size_++;
}
