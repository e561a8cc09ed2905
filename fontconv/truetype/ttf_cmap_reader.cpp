/*
 * Walks the character map of an opened font file and reports code and glyph pairs through a
 * callback. ChooseSubtable scans the encoding records for a Windows subtable, then TTF_WalkCmap
 * checks its format, locates the four parallel segment arrays and resolves each code. Both move
 * the one read position of the source, so each jump needs its own seek before the read. A file cut
 * short is noticed through the source's end-of-file state, so visits may already have been made
 * when the walk returns false.
 */
#include "fontconv/truetype/ttf_cmap_reader.h"

#include <cstdio>
#include <vector>

#include "ps/message.h"

namespace {

// Offset of the chosen subtable inside the cmap table, or -1.
int64_t ChooseSubtable(TTFSource* s, const TTFTableRef& t) {
    // Skips the table version to reach the record count.
    TTF_Seek(s, size_t(t.offset) + 2);
    uint32_t count = TTF_ReadUShort(s);
    // 64 bits hold any 32-bit offset and still leave -1 for not found.
    int64_t unicode = -1, symbol = -1;
    for (uint32_t i = 0; i < count && !s->eof; ++i) {
        uint32_t platform = TTF_ReadUShort(s);
        uint32_t encoding = TTF_ReadUShort(s);
        uint32_t offset = TTF_ReadULong(s);
        // Tested only after all eight bytes of the record are read, which keeps the next record
        // aligned.
        if (platform != 3) continue;
        if (encoding == 1 && unicode < 0) unicode = offset;
        if (encoding == 0) symbol = offset;  // the last one
    }
    // Encoding 1 wins over encoding 0 whatever their order in the file.
    return unicode >= 0 ? unicode : symbol;
}

}  // namespace

bool TTF_WalkCmap(TTFSource* s, const TTFTableRef& t, uint32_t numGlyphs, bool forInfo,
                  const std::function<void(uint32_t code, uint32_t glyph)>& visit) {
    int64_t offset = ChooseSubtable(s, t);
    // Checked before the offset, so that a cut file is not reported as one lacking a subtable.
    if (TTF_CheckEOF(s)) return false;
    if (offset < 0) {
        PS_Message("ERROR: There is no CMAP Table for ",
                   forInfo ? "PaltformID =3, EncodingID = 1/0" : "PaltformID =3, EncodingID = 1");
        return false;
    }
    size_t subtable = size_t(t.offset) + size_t(offset);
    TTF_Seek(s, subtable);
    if (TTF_ReadUShort(s) != 4) {
        if (!TTF_CheckEOF(s)) PS_Message("ERROR: There is unsupported CMAP format.", nullptr);
        return false;
    }
    TTF_Seek(s, subtable + 6);
    // Offset 6 holds twice the segment count, hence the halving.
    uint32_t segments = TTF_ReadUShort(s) / 2;
    if (segments > TTF_CMAP_MAX_SEGMENTS) {
        char text[48];
        std::snprintf(text, sizeof text, " %u > %u", segments, TTF_CMAP_MAX_SEGMENTS);
        PS_Message("WARNING: There are too many segments in CMAP: ", text);
        PS_Message("NOTE:    ", "Extra segments will be just ignored.");
    }
    uint32_t used = segments > TTF_CMAP_MAX_SEGMENTS ? TTF_CMAP_MAX_SEGMENTS : segments;
    size_t ends = subtable + 14;
    // The positions use the full segment count, not the capped one, or the later arrays would be
    // read from the wrong place. The extra 2 is the reserved word: 3 segments put the arrays at
    // 14, 22, 28 and 34.
    size_t starts = ends + 2 * size_t(segments) + 2;
    size_t deltas = starts + 2 * size_t(segments);
    size_t ranges = deltas + 2 * size_t(segments);
    // Segments come sorted and apart; one that goes back over codes
    // already walked is skipped, so a hostile table costs at most one
    // visit per code instead of one per code and segment.
    int64_t walkedTo = -1;
    bool disordered = false;
    for (uint32_t i = 0; i < used && !s->eof; ++i) {
        TTF_Seek(s, ends + 2 * i);
        uint32_t end = TTF_ReadUShort(s);
        TTF_Seek(s, starts + 2 * i);
        uint32_t start = TTF_ReadUShort(s);
        // The whole segment is dropped, even codes beyond walkedTo: after 0x20-0x7E, one covering
        // 0x70-0x90 adds nothing.
        if (start > end || int64_t(start) <= walkedTo) {
            disordered = true;
            continue;
        }
        walkedTo = end;
        TTF_Seek(s, deltas + 2 * i);
        uint32_t delta = TTF_ReadUShort(s);
        size_t rangeWord = ranges + 2 * i;
        TTF_Seek(s, rangeWord);
        uint32_t rangeOffset = TTF_ReadUShort(s);
        for (uint32_t code = start; code <= end && !s->eof; ++code) {
            // 0xFFFF ends every subtable; it is no character.
            if (code == 0xFFFF) break;
            uint32_t glyph;
            if (rangeOffset) {
                // The range offset counts from its own word: a word at 34 holding 6 puts the entry
                // for start + 2 at 34 + 6 + 4 = 44.
                TTF_Seek(s, rangeWord + rangeOffset + 2 * size_t(code - start));
                uint32_t value = TTF_ReadUShort(s);
                // Must precede the delta, which would turn 0 into a real glyph number.
                if (value == 0) continue;  // glyphIdArray 0: the code has no glyph
                glyph = (value + delta) & 0xFFFF;
            } else {
                // The sum wraps at 16 bits, which lets delta act as negative: 0x41 + 0xFFC3 gives
                // glyph 4.
                glyph = (code + delta) & 0xFFFF;
            }
            if (glyph < numGlyphs) visit(code, glyph);
        }
    }
    if (disordered) PS_Message("WARNING: CMAP segments out of order, ", "overlapping ones are ignored");
    return !TTF_CheckEOF(s);
}
