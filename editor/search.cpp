// Searching a buffer for a byte pattern, forwards or backwards, with an
// optional case table and whole-word tests.
#include "editor/search.h"

#include "editor/char_tables.h"
#include "editor/text_buffer.h"

// Scans a buffer line by line for a byte pattern and stops at the first match in the chosen
// direction. buf_search packs the pattern and the whole-word flag into a Pattern, then hands over
// to the forward or the backward scanner. Each tries starts whose match stays within a line, then
// those that run over a soft line end. All text comparison goes through buf_casetable, so the
// table must stay valid until the search returns. The output position is written only on a match.
const unsigned char* buf_casetable = nullptr;

int buf_comparetext(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Tested before the table is applied, so a zero byte mismatches even against another zero
        // byte.
        if (x == 0 || y == 0) return 1;
        if (buf_casetable) {
            x = buf_casetable[x];
            y = buf_casetable[y];
        }
        if (x != y) return 1;
    }
    return 0;
}

namespace {

struct Pattern {
    const char* bytes;
    int length;
    bool words;
    // Only an end of the pattern that is itself a letter needs a boundary: with "(x" the left side
    // is free and the right side is checked.
    bool letter_first() const {
        return words && buf_isletter(static_cast<unsigned char>(bytes[0]));
    }
    bool letter_last() const {
        return words && buf_isletter(static_cast<unsigned char>(bytes[length - 1]));
    }
};

// An empty piece agrees with anything; match_across relies on this when the blank is the pattern's
// first or last byte.
bool same(const char* text, const char* pattern, int n) {
    return n <= 0 || buf_comparetext(text, pattern, n) == 0;
}

// A position outside the line counts as no letter, so both line ends are word boundaries.
bool letter_at(const char* text, int length, int i) {
    return i >= 0 && i < length && buf_isletter(static_cast<unsigned char>(text[i]));
}

// A match of the whole pattern at p within one line.
bool match_in_line(const Pattern& pat, const char* text, int length, int p) {
    if (!same(text + p, pat.bytes, pat.length)) return false;
    if (pat.letter_first() && letter_at(text, length, p - 1)) return false;
    if (pat.letter_last() && letter_at(text, length, p + pat.length)) return false;
    return true;
}

// A match whose byte k falls on the soft line end between line a (text
// before) and line b (text after): it starts at alen - k on line a.
bool match_across(const Pattern& pat, const LineBody* a, const LineBody* b, int k) {
    // The line end stands for the blank and takes no byte on either line. For "ab cd" and k = 2,
    // "ab" must end line a and the remaining 2 bytes, "cd", must begin line b.
    int rest = pat.length - k - 1;
    if (pat.bytes[k] != ' ' || k > a->length || rest > b->length) return false;
    const char* at = LineBody_text(a);
    const char* bt = LineBody_text(b);
    int start = a->length - k;
    if (!same(at + start, pat.bytes, k) || !same(bt, pat.bytes + k + 1, rest)) return false;
    if (pat.letter_first() && letter_at(at, a->length, start - 1)) return false;
    if (pat.letter_last() && letter_at(bt, b->length, rest)) return false;
    return true;
}

int search_forward(TextBuffer* buffer, int line, int column, const Pattern& pat, int* out_line,
                   short* out_column) {
    if (line < 0) line = column = 0;
    for (; line < buffer->lines; ++line, column = 0) {
        const LineBody* body = buf_line(buffer, line);
        const char* text = LineBody_text(body);
        if (column < 0) column = 0;
        if (column > body->length) column = body->length;
        for (int p = column; p + pat.length <= body->length; ++p) {
            if (match_in_line(pat, text, body->length, p)) {
                *out_line = line;
                *out_column = static_cast<short>(p + pat.length);
                return -pat.length;
            }
        }
        if (!body->soft || line + 1 >= buffer->lines) continue;
        const LineBody* next = buf_line(buffer, line + 1);
        // Keeps the start at or after column: with length 10, column 8 and a pattern of 5, k_max
        // is min(4, 2) = 2, and the earliest start is 10 - 2 = 8.
        int k_max = pat.length - 1 < body->length - column ? pat.length - 1 : body->length - column;
        // A larger k starts earlier, so counting down finds the leftmost crossing match first.
        for (int k = k_max; k >= 0; --k) {
            if (match_across(pat, body, next, k)) {
                *out_line = line + 1;
                *out_column = static_cast<short>(pat.length - k - 1);
                return -pat.length;
            }
        }
    }
    return 0;
}

int search_backward(TextBuffer* buffer, int line, int column, const Pattern& pat, int* out_line,
                    short* out_column) {
    if (line < 0 || buffer->lines == 0) return 0;
    if (line >= buffer->lines) {
        line = buffer->lines - 1;
        column = buf_line(buffer, line)->length;
    }
    if (column < 0) column = 0;
    if (column > buf_line(buffer, line)->length) column = buf_line(buffer, line)->length;
    if (column < pat.length) {
        // No match can end on the start line: begin at the previous line's end.
        if (line == 0) return 0;
        --line;
        column = buf_line(buffer, line)->length;
    }
    for (; line >= 0; --line) {
        const LineBody* body = buf_line(buffer, line);
        const char* text = LineBody_text(body);
        // The match must end at or before column: from column 7 a pattern of 3 is first tried at
        // 4.
        for (int p = column - pat.length; p >= 0; --p) {
            if (match_in_line(pat, text, body->length, p)) {
                *out_line = line;
                *out_column = static_cast<short>(p);
                return pat.length;
            }
        }
        if (line == 0) break;
        const LineBody* prev = buf_line(buffer, line - 1);
        if (prev->soft) {
            // Counting up tries the latest start first. These matches begin later than any lying
            // wholly within the previous line, so they are tested before moving there.
            for (int k = 0; k < pat.length; ++k) {
                if (pat.length - k - 1 > column) continue;
                if (match_across(pat, prev, body, k)) {
                    *out_line = line - 1;
                    *out_column = static_cast<short>(prev->length - k);
                    return pat.length;
                }
            }
        }
        column = prev->length;
    }
    return 0;
}

}  // namespace

int buf_search(TextBuffer* buffer, int line, int column, const char* pattern, int length,
               int options, int* out_line, short* out_column) {
    // Pattern reads bytes[0] and bytes[length - 1], so an empty pattern must not get past here.
    if (length <= 0) return 0;
    Pattern pat{pattern, length, (options & BUF_SEARCH_WORDS) != 0};
    if (options & BUF_SEARCH_BACKWARD)
        return search_backward(buffer, line, column, pat, out_line, out_column);
    return search_forward(buffer, line, column, pat, out_line, out_column);
}
