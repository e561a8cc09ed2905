/*
 * Asks Lokadis for pointers to the ring's texts and copies what they point at into values of its
 * own, so that callers keep no pointer into the store.
 */
#include "apps/messages/stored_message.h"

#include "lokadis/lokadis.h"

#include <cstring>

namespace messages {

std::vector<StoredMessage> copy_messages(const char* const* texts, int n) {
    std::vector<StoredMessage> copied;
    copied.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < n; ++i) {
        const char* text = texts[i];
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        StoredMessage message;
        message.text.assign(text, strnlen(text, LKD_MESSAGE_TEXT_LIMIT));
        // The four bytes before a text are red, green, blue and kind, so each pointer must have
        // them in front.
        message.kind = bytes[-1];
        message.colour = {bytes[-4], bytes[-3], bytes[-2]};
        copied.push_back(std::move(message));
    }
    return copied;
}

std::vector<StoredMessage> read_message_ring() {
    std::vector<const char*> texts(kMessagesAsked);
    int n = LKDGetMessages(texts.data(), kMessagesAsked);
    return copy_messages(texts.data(), n);
}

}  // namespace messages
