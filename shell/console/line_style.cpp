/*
 * Picks a console line's style in two stages: an escape byte anywhere in the text decides first,
 * and only a line without one is tested against the pattern table. The escape path shortens the
 * caller's buffer and may go through the colour table, while the pattern path leaves both as they
 * were.
 */
#include "shell/console/line_style.h"

#include <cctype>
#include <cstring>

namespace console {

namespace {

struct StylePattern {
    const char* pattern;  // a leading '^' anchors it at the line's start
    int style;
};

// The first matching row wins, so the order ranks the styles: a line holding both "Warning" and
// "Error" is a warning.
const StylePattern kPatterns[] = {
    {"^Overfull", kStyleWarning}, {"^Underfull", kStyleWarning}, {"WARNING", kStyleWarning},
    {"Warning", kStyleWarning},   {"^!", kStyleError},           {"ERROR", kStyleError},
    {"Error", kStyleError},
};

const char kEscape = 27;

int EscapeStyle(char* escape, ConsoleColours& colours) {
    int numbers[3] = {0, 0, 0};
    int index = 0;
    char* p = escape + 1;
    for (; *p; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            // Further numbers are read but ignored; a run of digits is capped
            // so that a long one cannot overflow.
            if (index < 3 && numbers[index] < 100000)
                numbers[index] = numbers[index] * 10 + (*p - '0');
        } else if (*p == ',') {
            // A number left out stays 0: 255,,7C gives red 255, green 0, blue 7.
            ++index;
        } else {
            break;
        }
    }
    const bool colour_given = *p == 'C';
    // When the text ends inside the escape, p stays on the NUL and just the terminator is moved;
    // stepping past it would read beyond the line.
    char* after = *p ? p + 1 : p;
    std::memmove(escape, after, std::strlen(after) + 1);
    if (!colour_given)
        return colours.StyleOf(colours.entry[kStyleCommon]);
    auto channel = [](int value) { return static_cast<unsigned char>(value > 255 ? 255 : value); };
    return colours.StyleOf(ConsoleRGB{channel(numbers[0]), channel(numbers[1]), channel(numbers[2])});
}

}  // namespace

int LineStyle(char* line, ConsoleColours& colours) {
    if (char* escape = std::strchr(line, kEscape))
        return EscapeStyle(escape, colours);
    for (const StylePattern& row : kPatterns) {
        const bool anchored = row.pattern[0] == '^';
        const char* text = anchored ? row.pattern + 1 : row.pattern;
        const bool match = anchored ? std::strncmp(line, text, std::strlen(text)) == 0
                                    : std::strstr(line, text) != nullptr;
        if (match)
            return row.style;
    }
    return kStyleCommon;
}

}  // namespace console
