// How a reader shows a message posted with kind 0: by a colour escape in
// its text, else by the words it holds. The stored message is never
// changed, so each reader keeps its own colours.
#include "lokadis/lokadis.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

struct KindPattern {
    const char* text;
    bool at_start;
    int kind;
};

// The first matching row gives the kind; case counts.
const KindPattern kPatterns[] = {
    {"Overfull", true, LKD_KIND_WARNING},
    {"Underfull", true, LKD_KIND_WARNING},
    {"WARNING", false, LKD_KIND_WARNING},
    {"Warning", false, LKD_KIND_WARNING},
    {"!", true, LKD_KIND_ERROR},
    {"ERROR", false, LKD_KIND_ERROR},
    {"Error", false, LKD_KIND_ERROR},
};

int kind_by_words(const std::string& text) {
    for (const KindPattern& p : kPatterns) {
        bool found = p.at_start ? text.rfind(p.text, 0) == 0 : text.find(p.text) != std::string::npos;
        if (found)
            return p.kind;
    }
    return LKD_KIND_PLAIN;
}

// ESC, then digits and commas read as up to three numbers r, g, b, then one
// terminating character. Removes the sequence from text; returns the
// colour kind when the terminator is 'C'.
std::optional<int> take_colour_escape(std::string& text) {
    std::size_t start = text.find('\x1b');
    if (start == std::string::npos)
        return std::nullopt;
    unsigned numbers[3] = {0, 0, 0};
    int n = 0;
    std::size_t at = start + 1;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c >= '0' && c <= '9') {
            if (n < 3)
                numbers[n] = (numbers[n] * 10 + unsigned(c - '0')) & 0xFF;
        } else if (c == ',') {
            ++n;
        } else {
            break;
        }
    }
    bool colour = at < text.size() && text[at] == 'C';
    text.erase(start, at < text.size() ? at + 1 - start : at - start);
    if (!colour)
        return std::nullopt;
    return LKD_COLOUR_KIND(numbers[0], numbers[1], numbers[2]);
}

}  // namespace

extern "C" LKD_API int LKDClassifyMessage(const char* text, char* shown, int shown_size) {
    std::string rest(text ? text : "");
    std::optional<int> colour = take_colour_escape(rest);
    int kind = colour ? *colour : kind_by_words(rest);
    if (shown && shown_size > 0) {
        std::size_t length = std::min(rest.size(), std::size_t(shown_size - 1));
        std::memcpy(shown, rest.data(), length);
        shown[length] = '\0';
    }
    return kind;
}
