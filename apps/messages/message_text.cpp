/*
 * Turns message bytes into characters for drawing and copying, and joins messages into one text
 * for the file or the clipboard.
 */
#include "apps/messages/message_text.h"

namespace messages {
namespace {

// Length of the well-formed UTF-8 sequence at text[at], and its code
// point; 0 when the bytes there are not one (overlong forms, surrogates
// and values past U+10FFFF included).
int utf8_sequence(std::string_view text, std::size_t at, char32_t& code) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. The bytes C3 A9 give 3, then 3 * 64 + 41 = 233, U+00E9.
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by length; a smaller code point is an overlong form, such as C0 80 for 0.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::wstring shown_characters(std::string_view text, int from) {
    std::wstring shown;
    int column = 0;
    for (std::size_t at = 0; at < text.size(); ++column) {
        char32_t code = 0;
        int length = utf8_sequence(text, at, code);
        if (length == 0) {
            // A byte that starts no valid sequence is shown as the character of its own value, and
            // stepping over just that byte lets decoding resume at the next one.
            code = static_cast<unsigned char>(text[at]);
            length = 1;
        }
        at += static_cast<std::size_t>(length);
        if (column >= from)
            shown.push_back(static_cast<wchar_t>(code));
    }
    return shown;
}

std::string messages_text(const std::vector<StoredMessage>& newest_first, std::string_view line_end) {
    std::string text;
    // Walked backwards to put the oldest message first. The line end also follows the last
    // message, and an empty list gives an empty text.
    for (auto message = newest_first.rbegin(); message != newest_first.rend(); ++message) {
        text += message->text;
        text += line_end;
    }
    return text;
}

}  // namespace messages
