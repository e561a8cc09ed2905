// The messages of the shared ring as the view shows them: each text copied
// out of the store with its kind byte and the colour bytes in front of it.
// Copying bounds every read, since other programs may overwrite a slot
// while it is being read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace messages {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct StoredMessage {
    std::string text;
    uint8_t kind = 0;   // the kind byte; 0xFF: drawn in `colour`
    Rgb colour;         // the three bytes stored before the kind byte
};

// The view asks for a few more than the ring holds, as every reader does.
constexpr int kMessagesAsked = 1030;

// Copies n texts handed out by LKDGetMessages (newest first); each text is
// read up to its NUL or the ring's text limit, whichever comes first.
std::vector<StoredMessage> copy_messages(const char* const* texts, int n);

// The messages in the ring now, newest first (empty without a store).
std::vector<StoredMessage> read_message_ring();

}  // namespace messages
