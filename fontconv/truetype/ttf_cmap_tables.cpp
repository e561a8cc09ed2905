// cmap tables of converted fonts: the 8-bit pair (Macintosh format 0 and
// Windows format 4) and the Unicode format 4 built from 256 code rows.
#include <vector>

#include "fontconv/truetype/ttf_tables.h"
#include "ps/message.h"

namespace {

void PutSearchFields(TTFTable* t, uint32_t segments) {
    TTFSearchFields f = TTF_SearchFields(segments, 2);
    TTF_PutUShort(t, f.searchRange);
    TTF_PutUShort(t, f.entrySelector);
    TTF_PutUShort(t, f.rangeShift);
}

struct Segment {
    uint32_t start;
    uint32_t end;
};

// Runs of mapped codes within one row; up to three unmapped codes between
// two mapped ones are bridged (they map to glyph 0), since a segment
// costs 8 bytes and three bridged codes cost only 6.
void FindSegments(const uint16_t* row, uint32_t high, std::vector<Segment>& segments) {
    uint32_t low = 0;
    while (low < 256) {
        if (!row[low]) {
            ++low;
            continue;
        }
        uint32_t last = low;
        for (;;) {
            uint32_t next = last + 1;
            while (next < 256 && next <= last + 4 && !row[next]) ++next;
            if (next >= 256 || next > last + 4) break;
            last = next;
        }
        segments.push_back({high * 256 + low, high * 256 + last});
        low = last + 1;
    }
}

}  // namespace

void MakeTTF_Cmap(TTFFont* font, const uint16_t glyphOfCode[256], bool symbol) {
    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_CMAP, TTF_Tag("cmap"));
    if (!t) return;
    TTF_PutUShort(t, 0);  // version
    TTF_PutUShort(t, 2);
    TTF_PutUShort(t, 1), TTF_PutUShort(t, 0), TTF_PutULong(t, 20);
    TTF_PutUShort(t, 3), TTF_PutUShort(t, 1), TTF_PutULong(t, 282);

    TTF_PutUShort(t, 0);  // format 0 at 20
    TTF_PutUShort(t, 262);
    TTF_PutUShort(t, 0);
    for (int c = 0; c < 256; ++c) TTF_PutByte(t, glyphOfCode[c]);

    // Format 4 at 282. A text font also maps U+2219 (bullet operator) to the
    // glyph of code 0xB7, which Windows' text drawing asks for in place of
    // the middle dot; a symbol font lives in the private area U+F000-U+F0FF.
    uint32_t segments = symbol ? 2 : 3;
    TTF_PutUShort(t, 4);
    TTF_PutUShort(t, symbol ? 544 : 554);
    TTF_PutUShort(t, 0);
    TTF_PutUShort(t, 2 * segments);
    PutSearchFields(t, segments);
    if (symbol) {
        TTF_PutUShort(t, 0xF0FF), TTF_PutUShort(t, 0xFFFF);  // endCode
        TTF_PutUShort(t, 0);                                   // reservedPad
        TTF_PutUShort(t, 0xF000), TTF_PutUShort(t, 0xFFFF);  // startCode
        TTF_PutUShort(t, 0), TTF_PutUShort(t, 1);            // idDelta
        TTF_PutUShort(t, 4), TTF_PutUShort(t, 0);            // idRangeOffset
    } else {
        TTF_PutUShort(t, 0x00FF), TTF_PutUShort(t, 0x2219), TTF_PutUShort(t, 0xFFFF);
        TTF_PutUShort(t, 0);
        TTF_PutUShort(t, 0x0000), TTF_PutUShort(t, 0x2219), TTF_PutUShort(t, 0xFFFF);
        TTF_PutUShort(t, 0), TTF_PutUShort(t, 0), TTF_PutUShort(t, 1);
        TTF_PutUShort(t, 6), TTF_PutUShort(t, 516), TTF_PutUShort(t, 0);
    }
    for (int c = 0; c < 256; ++c) TTF_PutUShort(t, glyphOfCode[c]);
    if (!symbol) TTF_PutUShort(t, glyphOfCode[0xB7]);
}

void MakeTTF_UnicodeCmap(TTFFont* font, const uint16_t* const rows[256]) {
    PS_Message("Convert_to_TTF:", "Make Unicode cmap");
    std::vector<Segment> segments;
    for (uint32_t high = 0; high < 256; ++high)
        if (rows[high]) FindSegments(rows[high], high, segments);

    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_CMAP, TTF_Tag("cmap"));
    if (!t) return;
    TTF_PutUShort(t, 0);
    TTF_PutUShort(t, 1);
    TTF_PutUShort(t, 3), TTF_PutUShort(t, 1), TTF_PutULong(t, 12);

    uint32_t subtable = t->length;
    uint32_t count = static_cast<uint32_t>(segments.size()) + 1;  // and the final 0xFFFF segment
    TTF_PutUShort(t, 4);
    TTF_PutUShort(t, 0);  // length, patched below
    TTF_PutUShort(t, 0);
    TTF_PutUShort(t, 2 * count);
    PutSearchFields(t, count);
    for (const Segment& s : segments) TTF_PutUShort(t, s.end);
    TTF_PutUShort(t, 0xFFFF);
    TTF_PutUShort(t, 0);
    for (const Segment& s : segments) TTF_PutUShort(t, s.start);
    TTF_PutUShort(t, 0xFFFF);
    // idDelta: the segments go through glyphIdArray; the final one maps
    // U+FFFF to glyph 0 (0xFFFF + 1), as the format requires.
    for (uint32_t i = 0; i + 1 < count; ++i) TTF_PutUShort(t, 0);
    TTF_PutUShort(t, 1);
    // idRangeOffset: from each word to the segment's first glyph index,
    // the glyph indices following the array in segment order.
    uint32_t glyphsBefore = 0;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        TTF_PutUShort(t, 2 * (count - i) + 2 * glyphsBefore);
        glyphsBefore += segments[i].end - segments[i].start + 1;
    }
    TTF_PutUShort(t, 0);
    for (const Segment& s : segments) {
        const uint16_t* row = rows[s.start >> 8];
        for (uint32_t c = s.start; c <= s.end; ++c) TTF_PutUShort(t, row[c & 0xFF]);
    }
    TTF_PatchUShort(t, subtable + 2, t->length - subtable);
}
