/*
 * Does the scroll arithmetic and text joining for the message window, without toolkit calls or
 * state of its own. The ranges bound the scroll positions, and Message_At_Bottom turns a vertical
 * position into an index into the newest-first list.
 */
#include "lokadis/message_window/message_rows.h"

#include <algorithm>

namespace {
constexpr int LINE_LENGTH = 80;
}

int Message_Vertical_Range(int stored, int visible_lines) { return std::max(1, stored - visible_lines); }

int Message_Horizontal_Range(int visible_columns) { return std::max(1, LINE_LENGTH - visible_columns); }

// With 60 stored messages and 20 visible lines the range is 40, so position 3 puts message 37 on
// the bottom line.
int Message_At_Bottom(const MessageScroll& vertical) { return vertical.range - vertical.position; }

std::vector<std::string> Last_Run(const std::vector<std::string>& newest_first) {
    if (newest_first.empty()) return {};
    const size_t colon = newest_first[0].find(':');
    if (colon == std::string::npos) return newest_first;
    const std::string prefix = newest_first[0].substr(0, colon + 1);
    std::vector<std::string> run;
    for (const std::string& text : newest_first) {
        if (text.compare(0, prefix.size(), prefix) != 0) break;
        run.push_back(text);
    }
    return run;
}

std::string Messages_Text(const std::vector<std::string>& newest_first) {
    std::string text;
    for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) text += *it + "\n";
    return text;
}
