#include "dvi/source_math.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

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

// The scan of a text for its formulas, one line at a time: between lines
// its whole state is the open formula, if any.
class MathScanner {
public:
    MathScanner(const std::string& text, std::vector<MathSpan>* spans) : text_(text), spans_(spans) {}

    bool in_math() const { return !closer_.empty(); }

    // Scans the line that starts at p; returns the next line's start.
    size_t scan_line(size_t p) {
        while (p < text_.size()) {
            const char c = text_[p];
            if (c == '%') {
                // The comment runs to the line's end; its newline counts for nothing.
                p = text_.find('\n', p);
                return p == std::string::npos ? text_.size() : p + 1;
            }
            if (c == '\n') {
                if (closer_ == "$" && p + 1 < text_.size() && text_[p + 1] == '\n') close(p);
                return p + 1;
            }
            if (c == '$') {
                const bool twice = p + 1 < text_.size() && text_[p + 1] == '$';
                if (closer_.empty())
                    open(p, twice ? "$$" : "$");
                else if (closer_ == (twice ? "$$" : "$"))
                    close(p);
                p += twice ? 2 : 1;
                continue;
            }
            if (c != '\\' || p + 1 >= text_.size()) {
                ++p;
                continue;
            }
            const char next = text_[p + 1];
            if (closer_.empty() && (next == '(' || next == '['))
                open(p, next == '(' ? "\\)" : "\\]");
            else if ((next == ')' && closer_ == "\\)") || (next == ']' && closer_ == "\\]"))
                close(p);
            else if (closer_.empty() && starts_with(text_, p + 1, "begin")) {
                const std::string name = environment_at(text_, p + 6);
                if (is_math_environment(name)) open(p, name);
            } else if (!closer_.empty() && starts_with(text_, p + 1, "end") && environment_at(text_, p + 4) == closer_)
                close(p);
            // An escaped character ("\$", "\\", an escaped line end) or a
            // command's first letter.
            if (next == '\n') return p + 2;
            p += 2;
        }
        return text_.size();
    }

    // The text's end: a formula still open runs to it.
    void finish() {
        if (!closer_.empty()) spans_->push_back(MathSpan{begin_, text_.size()});
    }

private:
    void open(size_t at, std::string with) {
        begin_ = at;
        closer_ = std::move(with);
    }
    void close(size_t at) {
        spans_->push_back(MathSpan{begin_, at});
        closer_.clear();
    }

    const std::string& text_;
    std::vector<MathSpan>* spans_;
    // What closes the open formula: "$", "$$", "\\)", "\\]" or an
    // environment's name; empty outside math.
    std::string closer_;
    size_t begin_ = 0;
};

size_t line_start(const std::string& text, size_t offset) {
    if (offset == 0) return 0;
    const size_t newline = text.rfind('\n', offset - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

// Whether a formula is open at the start of the scan's step at offset.
bool open_at(const std::vector<MathSpan>& spans, size_t offset) {
    const auto after = std::lower_bound(spans.begin(), spans.end(), offset,
                                        [](const MathSpan& s, size_t o) { return s.begin < o; });
    return after != spans.begin() && std::prev(after)->end >= offset;
}

}  // namespace

std::vector<MathSpan> Source_Math_Spans(const std::string& text) {
    std::vector<MathSpan> spans;
    MathScanner scanner(text, &spans);
    for (size_t p = 0; p < text.size();) p = scanner.scan_line(p);
    scanner.finish();
    return spans;
}

std::vector<MathSpan> Update_Math_Spans(const std::string& text, const std::vector<MathSpan>& old,
                                        size_t changed_from, size_t old_tail, size_t new_tail) {
    // The scan resumes at a line start where no formula was open, before
    // the line before the change: the end of that line looks at the
    // changed line's first byte (a blank line ends an inline formula).
    size_t resume = changed_from > 0 ? line_start(text, changed_from - 1) : 0;
    while (open_at(old, resume)) {
        const auto opened = std::prev(std::lower_bound(
            old.begin(), old.end(), resume, [](const MathSpan& s, size_t o) { return s.begin < o; }));
        resume = line_start(text, opened->begin);
    }
    std::vector<MathSpan> spans;
    for (const MathSpan& span : old) {
        if (span.begin >= resume) break;
        spans.push_back(span);
    }
    MathScanner scanner(text, &spans);
    for (size_t p = resume; p < text.size();) {
        p = scanner.scan_line(p);
        // Past the change, at a line start outside math in both texts, the
        // rest is the old text's and so are its formulas.
        if (p < new_tail || p >= text.size() || scanner.in_math()) continue;
        const size_t was = p - new_tail + old_tail;
        if (open_at(old, was)) continue;
        const auto rest = std::lower_bound(old.begin(), old.end(), was,
                                           [](const MathSpan& s, size_t o) { return s.begin < o; });
        for (auto span = rest; span != old.end(); ++span)
            spans.push_back(MathSpan{span->begin - old_tail + new_tail, span->end - old_tail + new_tail});
        return spans;
    }
    scanner.finish();
    return spans;
}

bool In_Math_Span(const std::vector<MathSpan>& spans, size_t offset) {
    const auto after = std::upper_bound(spans.begin(), spans.end(), offset,
                                        [](size_t o, const MathSpan& s) { return o < s.begin; });
    return after != spans.begin() && offset <= std::prev(after)->end;
}
