#include "platform/message_text.h"

namespace pellix::platform {

namespace {

void append_hex_escape(std::string& out, unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// Length of the well-formed UTF-8 sequence at `pos` whose lead byte is
// >= 0x80, or 0 when the bytes there are not one (overlong forms,
// surrogates and code points above U+10FFFF included).
size_t utf8_sequence_length(std::string_view text, size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (i == 1 ? (byte < low || byte > high) : (byte < 0x80 || byte > 0xBF)) return 0;
    }
    return length;
}

}  // namespace

std::string escape_control_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++pos;
        } else if (byte == '\n') {
            out += "\\n";
            ++pos;
        } else if (byte == '\r') {
            out += "\\r";
            ++pos;
        } else if (byte == '\t') {
            out += "\\t";
            ++pos;
        } else if (byte < 0x80) {
            append_hex_escape(out, byte);
            ++pos;
        } else if (size_t length = utf8_sequence_length(text, pos);
                   length == 0 ||
                   (byte == 0xC2 && static_cast<unsigned char>(text[pos + 1]) < 0xA0)) {
            // Not UTF-8, or a C1 control (U+0080..U+009F, which some
            // terminals obey as CSI and friends): one byte escaped.
            append_hex_escape(out, byte);
            ++pos;
        } else {
            out.append(text, pos, length);
            pos += length;
        }
    }
    return out;
}

}  // namespace pellix::platform
