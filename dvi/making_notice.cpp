/*
 * Rewords a make command by its first word and its last one, and passes other text through
 * unchanged.
 */
#include "dvi/making_notice.h"

#include <cctype>

namespace {

bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::string Making_Notice(const std::string& state) {
    const size_t blank = state.rfind(' ');
    if (blank == std::string::npos) return state;
    // The command's first word names the tool, maybe by its path.
    const std::string program = state.substr(0, state.find(' ')), name = state.substr(blank + 1);
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole word is
    // kept.
    const std::string tool = program.substr(program.find_last_of('/') + 1);
    if (tool.rfind("mktex", 0) != 0) return state;
    // A PK name: "<font>.<dpi>pk".
    const size_t dot = name.rfind('.');
    // For "cmr10.144pk" the dot is at 5 and the size is 11, leaving 11 - 5 - 3 = 3 digits, "144".
    if (tool == "mktexpk" && dot != std::string::npos && dot > 0 && name.size() > dot + 3 &&
        name.compare(name.size() - 2, 2, "pk") == 0 && all_digits(name.substr(dot + 1, name.size() - dot - 3)))
        return "making font " + name.substr(0, dot) + " at " + name.substr(dot + 1, name.size() - dot - 3) + " dpi";
    return "making " + name;
}
