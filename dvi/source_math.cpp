#include "dvi/source_math.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const kDisplayEnvironments[] = {
    "equation", "equation*", "align", "align*", "alignat", "alignat*", "flalign", "flalign*", "gather",
    "gather*", "multline", "multline*", "eqnarray", "eqnarray*", "displaymath", "math",
};

// The environment name of "\begin{name}" or "\end{name}" at p (after the
// backslash and the keyword), or "" when there is none.
std::string environment_at(const std::string& text, size_t p) {
    if (p >= text.size() || text[p] != '{') return "";
    const size_t close = text.find('}', p + 1);
    if (close == std::string::npos) return "";
    return text.substr(p + 1, close - p - 1);
}

bool is_math_environment(const std::string& name) {
    return std::any_of(std::begin(kDisplayEnvironments), std::end(kDisplayEnvironments),
                       [&](const char* known) { return name == known; });
}

bool starts_with(const std::string& text, size_t p, const char* word) {
    return text.compare(p, std::strlen(word), word) == 0;
}

}  // namespace

std::vector<MathSpan> Source_Math_Spans(const std::string& text) {
    std::vector<MathSpan> spans;
    // What closes the open formula: "$", "$$", "\\)", "\\]" or an
    // environment's name; empty outside math.
    std::string closer;
    size_t begin = 0;
    auto open = [&](size_t at, std::string with) {
        begin = at;
        closer = std::move(with);
    };
    auto close = [&](size_t at) {
        spans.push_back(MathSpan{begin, at});
        closer.clear();
    };
    for (size_t p = 0; p < text.size(); ++p) {
        const char c = text[p];
        if (c == '%') {
            p = text.find('\n', p);
            if (p == std::string::npos) break;
            continue;
        }
        if (c == '\n' && (closer == "$") && p + 1 < text.size() && text[p + 1] == '\n') {
            close(p);
            continue;
        }
        if (c == '$') {
            const bool twice = p + 1 < text.size() && text[p + 1] == '$';
            if (closer.empty())
                open(p, twice ? "$$" : "$");
            else if (closer == (twice ? "$$" : "$"))
                close(p);
            if (twice) ++p;
            continue;
        }
        if (c != '\\' || p + 1 >= text.size()) continue;
        const char next = text[p + 1];
        if (closer.empty() && (next == '(' || next == '['))
            open(p, next == '(' ? "\\)" : "\\]");
        else if ((next == ')' && closer == "\\)") || (next == ']' && closer == "\\]"))
            close(p);
        else if (closer.empty() && starts_with(text, p + 1, "begin")) {
            const std::string name = environment_at(text, p + 6);
            if (is_math_environment(name)) open(p, name);
        } else if (!closer.empty() && starts_with(text, p + 1, "end") && environment_at(text, p + 4) == closer)
            close(p);
        ++p;  // an escaped character ("\$", "\\") or a command's first letter
    }
    if (!closer.empty()) spans.push_back(MathSpan{begin, text.size()});
    return spans;
}

bool In_Math_Span(const std::vector<MathSpan>& spans, size_t offset) {
    const auto after = std::upper_bound(spans.begin(), spans.end(), offset,
                                        [](size_t o, const MathSpan& s) { return o < s.begin; });
    return after != spans.begin() && offset <= std::prev(after)->end;
}
