#include "apps/refkeep/parser_guard.h"

#include <algorithm>

namespace {

int line_at(const BibSourceSpan& span, size_t offset)
{
    return span.line + static_cast<int>(std::count(span.text.begin(), span.text.begin() + offset, '\n'));
}

// The offset of the field that goes past the limit in an item, or npos. A
// field is counted at its '=' outside braces and quotes; inside a quoted
// value braces nest and a '"' in braces does not close it, as in BibTeX.
size_t field_beyond_limit(const std::string& item)
{
    size_t at = item.find_first_of("{(");
    if (at == std::string::npos) return std::string::npos;
    int depth = 0, fields = 0;
    bool quoted = false;
    for (++at; at < item.size(); ++at) {
        const char c = item[at];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0) break;
        } else if (c == '"' && depth == 0) {
            quoted = !quoted;
        } else if (c == '=' && depth == 0 && !quoted && ++fields > kParserFieldLimit) {
            return at;
        }
    }
    return std::string::npos;
}

}  // namespace

std::optional<UnreadableSpot> FindUnreadableSpot(const std::vector<BibSourceSpan>& spans)
{
    for (const BibSourceSpan& span : spans) {
        if (span.kind == BibItemKind::kText) continue;
        if (size_t nul = span.text.find('\0'); nul != std::string::npos)
            return UnreadableSpot{line_at(span, nul), "a NUL byte inside an item, which the BibTeX parser cannot read"};
        if (span.kind != BibItemKind::kEntry && span.kind != BibItemKind::kStrings) continue;
        if (size_t field = field_beyond_limit(span.text); field != std::string::npos)
            return UnreadableSpot{line_at(span, field),
                                  "an item of more than " + std::to_string(kParserFieldLimit) +
                                      " fields, more than the BibTeX parser can read"};
    }
    return std::nullopt;
}
