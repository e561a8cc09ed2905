// Searching a region through a code mapping table, with line ends as codes
// (10 hard, 32 soft) so that patterns can span lines.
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

// The codes of the region from (l1, c1) to (l2, c2); with final_end the line
// end of l2's line follows as well.
std::vector<Code> read_region(TextBuffer* buffer, int l1, int c1, int l2, int c2, bool final_end,
                              bool wide, const Mapper& map) {
    std::vector<Code> codes;
    for (int i = l1; i <= l2 && i < buffer->lines; ++i) {
        const LineBody* body = buf_line(buffer, i);
        int from = i == l1 ? c1 : 0;
        int to = i == l2 ? c2 : body->length;
        read_codes(LineBody_text(body), from, to, i, wide, map, codes);
        if (i < l2 || final_end) {
            codes.push_back(
                Code{map(body->soft ? 32u : 10u), i, static_cast<int16_t>(to), i + 1, 0});
        }
    }
    return codes;
}

bool matches_at(const std::vector<Code>& text, size_t i, const std::vector<uint16_t>& pat,
                bool words) {
    for (size_t k = 0; k < pat.size(); ++k)
        if (text[i + k].code != pat[k]) return false;
    if (words) {
        if (buf_isletter(pat.front()) && i > 0 && buf_isletter(text[i - 1].code)) return false;
        size_t after = i + pat.size();
        if (buf_isletter(pat.back()) && after < text.size() && buf_isletter(text[after].code))
            return false;
    }
    return true;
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
    std::vector<uint16_t> pat;
    for (int i = 0; i < length;) {
        int n = 1;
        uint16_t code =
            wide ? decode(pattern, length, i, &n) : static_cast<unsigned char>(pattern[i]);
        pat.push_back(map(code));
        i += n;
    }
    bool words = options & BUF_SEARCH_WORDS;
    bool forward = line1 < line2 || (line1 == line2 && column1 < column2);
    std::vector<Code> text =
        forward ? read_region(buffer, line1, column1, line2, column2, line2 < buffer->lines,
                              wide != 0, map)
                : read_region(buffer, line2, column2, line1, column1, false, wide != 0, map);
    if (text.size() < pat.size()) return 0;
    size_t last_start = text.size() - pat.size();
    if (forward) {
        for (size_t i = 0; i <= last_start; ++i) {
            if (!matches_at(text, i, pat, words)) continue;
            const Code& end = text[i + pat.size() - 1];
            *out_line = end.end_line;
            *out_column = end.end_column;
            return -length;
        }
    } else {
        for (size_t i = last_start + 1; i-- > 0;) {
            if (!matches_at(text, i, pat, words)) continue;
            *out_line = text[i].line;
            *out_column = text[i].column;
            return length;
        }
    }
    return 0;
}
