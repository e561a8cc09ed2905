// Searching a region through a code mapping table, with line ends as codes
// (10 hard, 32 soft) so that patterns can span lines.
#include <algorithm>
#include <vector>

#include "editor/char_tables.h"
#include "editor/positions.h"
#include "editor/search.h"
#include "editor/text_buffer.h"
#include "ps/message.h"

namespace {

constexpr int kNarrowTable = 256;
constexpr int kWideTable = 65535;

struct Code {
    uint16_t code;  // mapped
    int32_t line;   // where the code starts
    int16_t column;
    int32_t end_line;  // the position after it
    int16_t end_column;
};

// Decodes one UTF-8 character of at most 16 bits at text[i]; a malformed
// or too long sequence reads as its first byte.
uint16_t decode(const char* text, int length, int i, int* bytes) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int trail = buf_utf8trail(lead);
    *bytes = 1;
    if (trail == 0 || trail > 2 || i + trail >= length) return lead;
    unsigned value = lead & (trail == 1 ? 0x1F : 0x0F);
    for (int k = 1; k <= trail; ++k) {
        unsigned char b = static_cast<unsigned char>(text[i + k]);
        if (!buf_utf8continuation(b)) return lead;
        value = value << 6 | (b & 0x3F);
    }
    *bytes = 1 + trail;
    return static_cast<uint16_t>(value);
}

class Mapper {
public:
    Mapper(const uint16_t* table, bool wide) : table_(table), wide_(wide) {}
    uint16_t operator()(unsigned code) const {
        if (!table_) return static_cast<uint16_t>(code);
        if (code < static_cast<unsigned>(wide_ ? kWideTable : kNarrowTable)) return table_[code];
        return static_cast<uint16_t>(code);
    }

private:
    const uint16_t* table_;
    bool wide_;
};

void read_codes(const char* text, int from, int to, int line, bool wide, const Mapper& map,
                std::vector<Code>& out) {
    for (int i = from; i < to;) {
        int n = 1;
        uint16_t code = wide ? decode(text, to, i, &n) : static_cast<unsigned char>(text[i]);
        out.push_back(
            Code{map(code), line, static_cast<int16_t>(i), line, static_cast<int16_t>(i + n)});
        i += n;
    }
}

// The codes of line i from column from to column to, followed by the code
// of its line end when with_end is set.
void read_segment(TextBuffer* buffer, int i, int from, int to, bool with_end, bool wide,
                  const Mapper& map, std::vector<Code>& out) {
    const LineBody* body = buf_line(buffer, i);
    read_codes(LineBody_text(body), from, to, i, wide, map, out);
    if (with_end)
        out.push_back(Code{map(body->soft ? 32u : 10u), i, static_cast<int16_t>(to), i + 1, 0});
}

struct Context {
    const std::vector<uint16_t>& pattern;
    bool words;
};

// A match at text[i]; before and after are the codes around it, or none.
bool matches_at(const Context& cx, const std::vector<Code>& text, size_t i, const Code* before,
                const Code* after) {
    for (size_t k = 0; k < cx.pattern.size(); ++k)
        if (text[i + k].code != cx.pattern[k]) return false;
    if (cx.words) {
        if (buf_isletter(cx.pattern.front()) && before && buf_isletter(before->code)) return false;
        if (buf_isletter(cx.pattern.back()) && after && buf_isletter(after->code)) return false;
    }
    return true;
}

// Reads the region line by line and keeps only the codes a match could
// still need, so that a search over a large buffer uses little memory and
// stops at the first match.
int search_text_forward(TextBuffer* buffer, int l1, int c1, int l2, int c2, const Context& cx, bool wide,
                   const Mapper& map, int* out_line, short* out_column) {
    size_t m = cx.pattern.size();
    std::vector<Code> window;
    size_t next_start = 0;  // codes before it are context only
    for (int i = l1; i <= l2 && i < buffer->lines; ++i) {
        bool last = i == l2 || i + 1 == buffer->lines;
        int from = i == l1 ? c1 : 0;
        int to = i == l2 ? c2 : buf_line(buffer, i)->length;
        // After the text of the end position's line up to it comes that
        // line's end, so a match may end with it.
        read_segment(buffer, i, from, to, true, wide, map, window);
        size_t s = next_start;
        for (; s + m <= window.size(); ++s) {
            // Wait for the code after a candidate unless the region ends here.
            if (!last && s + m == window.size()) break;
            const Code* before = s > 0 ? &window[s - 1] : nullptr;
            const Code* after = s + m < window.size() ? &window[s + m] : nullptr;
            if (matches_at(cx, window, s, before, after)) {
                const Code& end = window[s + m - 1];
                *out_line = end.end_line;
                *out_column = end.end_column;
                return -1;
            }
        }
        if (s > 1) {
            window.erase(window.begin(), window.begin() + static_cast<long>(s - 1));
            s = 1;
        }
        next_start = s;
    }
    return 0;
}

int search_text_backward(TextBuffer* buffer, int l1, int c1, int l2, int c2, const Context& cx,
                    bool wide, const Mapper& map, int* out_line, short* out_column) {
    size_t m = cx.pattern.size();
    std::vector<Code> tail;  // the first codes after the current line's part
    std::vector<Code> codes;
    for (int i = std::min(l1, buffer->lines - 1); i >= l2; --i) {
        codes.clear();
        int from = i == l2 ? c2 : 0;
        int to = i == l1 ? c1 : buf_line(buffer, i)->length;
        read_segment(buffer, i, from, to, i < l1, wide, map, codes);
        size_t own = codes.size();
        codes.insert(codes.end(), tail.begin(), tail.end());
        Code line_before{};
        if (i > l2) {
            line_before.code = map(buf_line(buffer, i - 1)->soft ? 32u : 10u);
        }
        for (size_t s = own; s-- > 0;) {
            if (s + m > codes.size()) continue;
            const Code* before = s > 0 ? &codes[s - 1] : (i > l2 ? &line_before : nullptr);
            const Code* after = s + m < codes.size() ? &codes[s + m] : nullptr;
            if (matches_at(cx, codes, s, before, after)) {
                *out_line = codes[s].line;
                *out_column = codes[s].column;
                return 1;
            }
        }
        if (codes.size() > m + 1) codes.resize(m + 1);
        tail.swap(codes);
    }
    return 0;
}

}  // namespace

int buf_searchtext(TextBuffer* buffer, int line1, int column1, int line2, int column2,
                   const char* pattern, int length, int options, int* out_line, short* out_column,
                   const uint16_t* table, int wide) {
    if (length <= 0) return 0;
    buf_normalise(buffer, &line1, &column1);
    buf_normalise(buffer, &line2, &column2);
    if (line1 == line2 && column1 == column2) return 0;
    if (wide) PS_Message("WARNING: Search in UNICODE", nullptr);
    Mapper map(table, wide != 0);
    std::vector<uint16_t> codes;
    for (int i = 0; i < length;) {
        int n = 1;
        uint16_t code =
            wide ? decode(pattern, length, i, &n) : static_cast<unsigned char>(pattern[i]);
        codes.push_back(map(code));
        i += n;
    }
    Context cx{codes, (options & BUF_SEARCH_WORDS) != 0};
    bool forward = line1 < line2 || (line1 == line2 && column1 < column2);
    int found = forward ? search_text_forward(buffer, line1, column1, line2, column2, cx, wide != 0, map,
                                         out_line, out_column)
                        : search_text_backward(buffer, line1, column1, line2, column2, cx, wide != 0,
                                          map, out_line, out_column);
    if (!found) return 0;
    return forward ? -length : length;
}
