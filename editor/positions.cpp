/*
 * Converts between the ways of naming a place in a buffer: physical line and byte column, distance
 * from another place, logical line and column, and character column. The walks first clamp their
 * start into the buffer, then go line by line, charging one unit for each line end. Distances and
 * logical columns use that same charge, so their results can be fed back into buf_shift. Nothing
 * here changes the buffer, and the column conversions alone consult the encoding mode.
 */
#include "editor/positions.h"

#include <utility>

#include "editor/text_buffer.h"

uint16_t buf_displaymapping[257] = {};

int buf_utf8trail(unsigned char b) {
    // Tested from the highest range down, so the first match decides: 0xE2 fails the first three
    // tests and gives 2.
    if (b >= 0xFC) return 5;
    if (b >= 0xF8) return 4;
    if (b >= 0xF0) return 3;
    if (b >= 0xE0) return 2;
    if (b >= 0xC0) return 1;
    return 0;
}

namespace {

int line_length(const TextBuffer* buffer, int line) { return buf_line(buffer, line)->length; }

// The narrowing to short holds because columns stay within a line's length, at most LINE_MAX_BYTES
// (32000).
void put(int line, int column, int* out_line, short* out_column) {
    *out_line = line;
    *out_column = static_cast<short>(column);
}

// The clamps every walk starts with. Returns false when the walk is over
// before it starts (the result is then already stored).
bool clamp_start(TextBuffer* buffer, int& line, int& column, int n, int* out_line,
                 short* out_column) {
    if (column < 0) column = 0;
    if (line < 0) {
        line = column = 0;
        if (n <= 0) {
            put(0, 0, out_line, out_column);
            return false;
        }
    } else if (line >= buffer->lines) {
        // The place after the last line has no body to measure, so the column is forced to 0
        // without asking for a length. Only a backward walk can go on from here.
        line = buffer->lines;
        column = 0;
        if (n >= 0) {
            put(line, 0, out_line, out_column);
            return false;
        }
    } else if (column > line_length(buffer, line)) {
        column = line_length(buffer, line);
    }
    return true;
}

}  // namespace

int buf_shift(TextBuffer* buffer, int line, int column, int n, int* out_line, short* out_column) {
    if (!clamp_start(buffer, line, column, n, out_line, out_column)) return n;
    if (n > 0) {
        while (line < buffer->lines) {
            int rest = line_length(buffer, line) - column;
            // Equality stays on this line: the column may equal the length, which is the place
            // just before the line end.
            if (rest >= n) {
                put(line, column + n, out_line, out_column);
                return 0;
            }
            // The extra 1 pays for the line end. With lines "abc" and "de", moving 4 from (0,1)
            // leaves 4 - (2 + 1) = 1, which ends at (1,1).
            n -= rest + 1;
            ++line;
            column = 0;
            if (n <= 0) break;
        }
        put(line, column, out_line, out_column);
        return n;
    }
    // The mirror of the forward walk: -4 from (1,1) spends 2 to reach (0,3), then 2 more to reach
    // (0,1). With n equal to 0 the loop is skipped and the clamped position is stored, which is
    // what buf_normalise relies on.
    while (-n > column) {
        if (line == 0) {
            put(0, 0, out_line, out_column);
            // The remainder stays negative: -5 from (0,2) stops at (0,0) and returns -3.
            return n + column;
        }
        n += column + 1;
        --line;
        column = line_length(buffer, line);
        if (n >= 0) {
            put(line, column, out_line, out_column);
            return n;
        }
    }
    put(line, column + n, out_line, out_column);
    return 0;
}

int buf_shiftchars(TextBuffer* buffer, int line, int column, int n, int* out_line,
                   short* out_column) {
    if (!clamp_start(buffer, line, column, n, out_line, out_column)) return n;
    if (n > 0) {
        for (; n > 0; --n) {
            if (line >= buffer->lines) break;
            const LineBody* body = buf_line(buffer, line);
            if (column >= body->length) {
                ++line;
                column = 0;
                continue;
            }
            // Forward steps trust the lead byte for the size of the character, while backward
            // steps look for continuation bytes instead.
            column += 1 + buf_utf8trail(static_cast<unsigned char>(LineBody_text(body)[column]));
            if (column > body->length) {
                ++line;
                column = 0;
            }
        }
        if (line >= buffer->lines) line = buffer->lines, column = 0;
        put(line, column, out_line, out_column);
        return n;
    }
    for (; n < 0; ++n) {
        if (column == 0) {
            if (line == 0) break;
            --line;
            column = line_length(buffer, line);
            continue;
        }
        const char* text = LineBody_text(buf_line(buffer, line));
        --column;
        // From column 3 of the bytes 61 C3 A9, one step back passes A9 and stops on C3 at column
        // 1. The test for column 0 keeps the scan inside the line.
        while (column > 0 && buf_utf8continuation(static_cast<unsigned char>(text[column])))
            --column;
    }
    put(line, column, out_line, out_column);
    return n;
}

void buf_normalise(TextBuffer* buffer, int* line, int* column) {
    short c;
    buf_shift(buffer, *line, *column, 0, line, &c);
    *column = c;
}

int64_t buf_dist(TextBuffer* buffer, int line1, int column1, int line2, int column2) {
    // Both ends are clamped first, so the comparison sees real positions and the loop below reads
    // existing lines only.
    buf_normalise(buffer, &line1, &column1);
    buf_normalise(buffer, &line2, &column2);
    bool reversed = line2 < line1 || (line2 == line1 && column2 < column1);
    if (reversed) {
        std::swap(line1, line2);
        std::swap(column1, column2);
    }
    // With "abc" and "de", (0,1) to (1,1) gives -1 + 1 + (3 + 1) = 4, the same count buf_shift
    // needs for that move.
    int64_t d = -column1 + column2;
    for (int i = line1; i < line2; ++i) d += line_length(buffer, i) + 1;
    return reversed ? -d : d;
}

int buf_searchline(TextBuffer* buffer, int logical, int* out_first, int* out_end) {
    if (logical < 0 || logical >= buffer->lines) return 0;
    int current = 0, first = 0;
    for (int i = 0; i < buffer->lines; ++i) {
        if (buf_line(buffer, i)->soft) continue;
        if (current == logical) {
            *out_first = first;
            *out_end = i + 1;
            return 1;
        }
        ++current;
        first = i + 1;
    }
    // A last logical line whose final piece is soft still counts.
    if (current == logical && first < buffer->lines) {
        *out_first = first;
        *out_end = buffer->lines;
        return 1;
    }
    return 0;
}

int buf_computeline(TextBuffer* buffer, int line) {
    if (line < 0) line = 0;
    if (line > buffer->lines) line = buffer->lines;
    int logical = 0;
    // Counts the hard ends before the line, so all pieces of one logical line give the same
    // number.
    for (int i = 0; i < line; ++i)
        if (!buf_line(buffer, i)->soft) ++logical;
    return logical;
}

int buf_computelinecol(TextBuffer* buffer, int from, int to, int column, int* out_count,
                       int* out_column) {
    auto clamp = [&](int v) { return v < 0 ? 0 : (v > buffer->lines ? buffer->lines : v); };
    from = clamp(from);
    to = clamp(to);
    int count = 0;
    for (int i = from; i < to; ++i)
        if (!buf_line(buffer, i)->soft) ++count;
    // Adds the earlier pieces of the same logical line, each with its line end: column 1 after a
    // soft piece of 3 bytes becomes 1 + 3 + 1 = 5. The scan stops at from, so a from inside a
    // logical line gives a column relative to that piece.
    for (int i = to - 1; i >= from && buf_line(buffer, i)->soft; --i)
        column += line_length(buffer, i) + 1;
    *out_count = count;
    *out_column = column;
    return 1;
}

int buf_searchlinecol(TextBuffer* buffer, int logical, int column, int* out_line,
                      short* out_column) {
    int first, end;
    if (!buf_searchline(buffer, logical, &first, &end)) return 0;
    // The shift is not held to the logical line: a column past its end runs on into the following
    // lines, and one past the buffer stops at its end.
    buf_shift(buffer, first, 0, column, out_line, out_column);
    return 1;
}

int buf_textcharcolumn(const char* text, int length, int byte_column) {
    if (!buf_utf8mode()) return byte_column;
    if (byte_column > length) byte_column = length;
    int chars = 0;
    // Counts the bytes that start a character, so a byte column inside a character already
    // includes that character.
    for (int i = 0; i < byte_column; ++i)
        if (!buf_utf8continuation(static_cast<unsigned char>(text[i]))) ++chars;
    return chars;
}

int buf_textbytecolumn(const char* text, int length, int char_column) {
    if (!buf_utf8mode()) return char_column < length ? char_column : length;
    int i = 0;
    for (int c = 0; c < char_column && i < length; ++c) {
        // The first byte is taken whatever it is, then its continuation bytes: in 61 C3 A9,
        // character column 2 gives byte column 3.
        ++i;
        while (i < length && buf_utf8continuation(static_cast<unsigned char>(text[i]))) ++i;
    }
    return i;
}

int buf_charcolumn(TextBuffer* buffer, int line, int byte_column) {
    if (!buf_utf8mode() || line < 0 || line >= buffer->lines) return byte_column;
    const LineBody* body = buf_line(buffer, line);
    return buf_textcharcolumn(LineBody_text(body), body->length, byte_column);
}

int buf_bytecolumn(TextBuffer* buffer, int line, int char_column) {
    // Checked in both encoding modes, since the conversion needs the line's length to clamp
    // against even when a character is one byte.
    if (line < 0 || line >= buffer->lines) return 0;
    const LineBody* body = buf_line(buffer, line);
    return buf_textbytecolumn(LineBody_text(body), body->length, char_column);
}
