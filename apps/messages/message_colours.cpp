/*
 * Holds the labels and default colours of the first table entries, picks the colour a message is
 * drawn in, and packs colours into integers for the settings.
 */
#include "apps/messages/message_colours.h"

namespace messages {
namespace {

struct LabelledColour {
    const char* label;
    Rgb colour;
};

// The position of a row is its table entry, and so also the message kind, the settings key and the
// place in the dialog; reordering rows would give saved colours another meaning.
constexpr LabelledColour kLabelled[kUsedColours] = {
    {"Window background color", {255, 255, 255}},
    {"Common messages color", {0, 0, 0}},
    {"Information messages highlighting color", {0, 0, 255}},
    {"Alt Information messages highlighting color", {128, 64, 64}},
    {"Warning messages highlighting color", {0, 255, 0}},
    {"Error messages highlighting color", {255, 0, 0}},
};

}  // namespace

ColourTable default_colour_table() {
    ColourTable table{};
    for (int i = 0; i < kUsedColours; ++i)
        table[i] = kLabelled[i].colour;
    return table;
}

const char* colour_label(int i) { return i >= 0 && i < kUsedColours ? kLabelled[i].label : ""; }

Rgb message_colour(const StoredMessage& message, const ColourTable& table) {
    if (message.kind == 0xFF)
        return message.colour;
    return table[message.kind == 0 ? kCommonColour : message.kind];
}

long colour_setting(Rgb colour) {
    return (long(colour.red) << 16) | (long(colour.green) << 8) | long(colour.blue);
}

// The casts keep 8 bits each, so bits above the low 24 are ignored: 0x804040 gives 128, 64, 64.
Rgb colour_from_setting(long value) {
    return {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

}  // namespace messages
