/*
 * Scans the SVG as plain text, without an XML parser: it finds each <text> element, drops the tags
 * and line ends inside it, and passes entities to entity_text for decoding.
 */
#include "tests/export_text/svg_reading.h"

#include <cstdint>
#include <exception>

#include "ps/utf8.h"

namespace pellix::export_text {

namespace {

// A character reference or one of XML's named entities as UTF-8;
// characters above U+FFFF stand as U+FFFD.
std::string entity_text(const std::string& entity) {
    if (entity == "amp") return "&";
    if (entity == "lt") return "<";
    if (entity == "gt") return ">";
    if (entity == "quot") return "\"";
    if (entity == "apos") return "'";
    // Stays in force for an unknown entity name, and for a number that std::stoul rejects by
    // throwing, such as "#xZZ".
    unsigned long code = 0xFFFD;
    try {
        if (entity.rfind("#x", 0) == 0) code = std::stoul(entity.substr(2), nullptr, 16);
        else if (entity.rfind("#", 0) == 0) code = std::stoul(entity.substr(1));
    } catch (const std::exception&) {
    }
    const uint16_t unit = static_cast<uint16_t>(code > 0xFFFF ? 0xFFFD : code);
    char bytes[8];
    UTF8_FromUnicode(&unit, 1, bytes, sizeof bytes);
    return bytes;
}

}  // namespace

std::string svg_reading(const std::string& svg) {
    std::string text;
    for (size_t at = 0; (at = svg.find("<text", at)) != std::string::npos;) {
        // Without an end tag find gives npos, and the minimum makes the element run to the end of
        // the page.
        const size_t end = std::min(svg.find("</text>", at), svg.size());
        bool in_tag = false;
        for (size_t i = at; i < end; ++i) {
            const char c = svg[i];
            if (c == '<' || c == '>') {
                // The scan starts on the "<" of "<text", so its attributes are skipped just like
                // the tags of nested elements.
                in_tag = c == '<';
            } else if (in_tag || c == '\n' || c == '\r') {
                continue;
            } else if (c == '&') {
                const size_t semi = svg.find(';', i);
                // A "&" with no ";" before the end tag ends the reading of this element.
                if (semi == std::string::npos || semi > end) break;
                text += entity_text(svg.substr(i + 1, semi - i - 1));
                i = semi;
            } else {
                text += c;
            }
        }
        text += ' ';
        // "</text>" does not contain "<text", so the next search moves on to a later element.
        at = end;
    }
    return text;
}

}  // namespace pellix::export_text
