// The texts the view makes of the messages: what a row shows, and what a
// copy or a saved log holds.
#pragma once

#include "apps/messages/stored_message.h"

#include <string>
#include <string_view>

namespace messages {

// The characters of a message from column `from` on. Texts are UTF-8;
// the ring cuts them at 100 bytes, which may split a character, and other
// programs may post bytes in their own code page, so a byte that does not
// start a whole UTF-8 sequence shows as the Latin-1 character of its value
// instead of losing the row.
std::wstring shown_characters(std::string_view text, int from);

// The messages, oldest first, each followed by line_end.
std::string messages_text(const std::vector<StoredMessage>& newest_first, std::string_view line_end);

}  // namespace messages
