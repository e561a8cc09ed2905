/*
 * Sorts a link target into one class by its text alone and reports refused ones; classifying
 * prints nothing, so a caller makes the report as a separate step.
 */
#include "writers/link_targets.h"

#include <strings.h>

#include <cctype>

#include "ps/message.h"

namespace {

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool scheme_char(unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }

}  // namespace

LinkTarget PDFWrite_ClassifyLink(const std::string& target) {
    for (unsigned char c : target)
        if (control(c)) return LinkTarget::Refused;
    if (!target.empty() && target[0] == '#') return LinkTarget::Named;
    // A scheme runs to the first ':' before any '/', '?' or '#'.
    const size_t end = target.find_first_of(":/?#");
    // An empty target, or one with no colon before the first slash, as in "a/b:c", counts as
    // relative.
    if (end == std::string::npos || target[end] != ':') return LinkTarget::Relative;
    const std::string scheme = target.substr(0, end);
    for (unsigned char c : scheme)
        if (!scheme_char(c)) return LinkTarget::Refused;
    // Case is ignored, so "HTTPS" matches; an empty scheme, as in ":x", matches none and is
    // refused.
    for (const char* allowed : {"http", "https", "mailto"})
        if (strcasecmp(scheme.c_str(), allowed) == 0) return LinkTarget::Web;
    return LinkTarget::Refused;
}

void PDFWrite_ReportRefusedLink(const std::string& target) {
    std::string shown = target;
    for (char& c : shown)
        if (control(static_cast<unsigned char>(c))) c = '?';
    PS_Message("WARNING: Link refused, not a navigation target: ", shown.c_str());
}
