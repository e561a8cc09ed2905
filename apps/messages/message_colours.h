// The view's colour table: entry k colours the messages of kind k. The
// first six entries carry a label and can be chosen by the user; entry 0 is
// the background.
#pragma once

#include "apps/messages/stored_message.h"

#include <array>

namespace messages {

constexpr int kColourEntries = 256;
constexpr int kUsedColours = 6;
constexpr int kBackgroundColour = 0;
constexpr int kCommonColour = 1;

using ColourTable = std::array<Rgb, kColourEntries>;

// All black but the six labelled entries, which get their defaults.
ColourTable default_colour_table();

// The label of labelled entry i (0..5).
const char* colour_label(int i);

// The colour a message is drawn in: its own colour bytes for kind 0xFF,
// else the table entry of its kind, kind 0 taking the common entry.
Rgb message_colour(const StoredMessage& message, const ColourTable& table);

// A colour as kept in the settings: the integer 0xRRGGBB, and back.
long colour_setting(Rgb colour);
Rgb colour_from_setting(long value);

}  // namespace messages
