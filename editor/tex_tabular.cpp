/*
 * Splits a tabular body into rows of cell boundaries, and finds the place of a numbered column in
 * a preamble. Both scans clamp their range to the buffer and track brace depth: cells and rows
 * split at depth 0, while columns are counted at depth 1, inside the preamble's own brace. Rows
 * are handed to the callback as they are completed, so earlier ones have been delivered when a
 * later error ends the scan.
 */
#include "editor/tex_tabular.h"

#include <cstring>

#include "ps/errors.h"

int Scan_Tabular(TextBuffer* buffer, TeXPos start, TeXPos end, const TabularRowFn& row) {
    TeXPos p = tex_clamp(buffer, start.line, start.col);
    end = tex_clamp(buffer, end.line, end.col);
    // The first boundary is the clamped start, before any alignment. For a&b\\c the rows are 0, 2,
    // 5 and 5, 6: one boundary more than cells.
    std::vector<TeXPos> boundaries{p};
    int depth = 0;
    p = tex_alignforward(buffer, p);
    while (p < end && tex_charat(buffer, p) >= 0) {
        int length = tex_linelength(buffer, p.line);
        if (p.col >= length) {
            tex_advance(buffer, &p);
            continue;
        }
        const char* text = tex_linetext(buffer, p.line);
        char ch = text[p.col];
        int next = p.col + 1;
        if (ch == '\\') {
            if (p.col + 7 <= length && std::memcmp(text + p.col, "\\begin{", 7) == 0) {
                ++depth;
                // Leaves the '{' to be counted by itself, so the name's braces cancel out and the
                // environment adds one level.
                next = p.col + 6;
            } else if (p.col + 5 <= length && std::memcmp(text + p.col, "\\end{", 5) == 0) {
                --depth;
                next = p.col + 4;
            } else if (next < length) {
                bool row_end = text[next] == '\\';
                ++next;
                if (row_end && depth == 0) {
                    boundaries.push_back(TeXPos{p.line, next});
                    if (int stop = row(boundaries)) return stop;
                    boundaries.assign(1, TeXPos{p.line, next});
                }
            }
        } else if (tex_catcode(static_cast<unsigned char>(ch)) == TEX_CAT_COMMENT) {
            next = length;
        } else if (ch == '{') {
            ++depth;
        } else if (ch == '}') {
            --depth;
        } else if (ch == '&' && depth == 0) {
            boundaries.push_back(TeXPos{p.line, next});
        }
        if (depth < 0) {
            tex_message("ERROR: Scan_Tabular found extra '}' in scanned tabular");
            return TABULAR_EXTRA_BRACE;
        }
        p.col = next;
    }
    // The last row is delivered even when the body ends right after a "\\"; it then holds just
    // that position and the end.
    boundaries.push_back(end);
    return row(boundaries);
}

int Scan_Tabular_ColSpec(TextBuffer* buffer, TeXPos start, TeXPos end, int n, TeXPos* answer) {
    TeXPos p = tex_clamp(buffer, start.line, start.col);
    end = tex_clamp(buffer, end.line, end.col);
    int depth = 0;
    for (; p < end; tex_advance(buffer, &p)) {
        int ch = tex_charat(buffer, p);
        if (ch < 0) break;
        if (ch == '{') {
            ++depth;
            continue;
        }
        if (ch == '}') {
            // Braces of an argument, as in p{3cm}, only return to depth 1; the preamble's own '}'
            // brings it to 0.
            if (--depth < 1) {
                if (n < 1) {
                    *answer = p;
                    return 0;
                }
                tex_message("WARNING: Scan_Tabular_ColSpec left columns %d", n);
                return PSE_rangecheck;
            }
            continue;
        }
        if (depth != 1) continue;
        bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        bool separator = ch == '|' || ch == '@' || ch == '!' || ch == '<';
        if (!letter && !separator) continue;
        // Tested before the letter is counted, so a separator can answer. In {lc|p{3cm}r} item 2
        // is the '|' at column 3, item 3 the r at 10 and item 4 the closing brace at 11.
        if (n < 1) {
            *answer = p;
            return 0;
        }
        if (letter) --n;
    }
    // Depth 0 here means no '{' was met at all, since closing the preamble returns inside the
    // loop.
    tex_message("WARNING: Scan_Tabular_ColSpec - Lev %s", depth == 0 ? "== 0" : "!= 0");
    return PSE_rangecheck;
}
