/*
 * Resolves a post table into one interned name id per glyph, using the standard Macintosh names
 * and, in format 2.0, the strings stored in the table. The entry point clears the result, skips
 * the 32-byte header and picks a reader by format; the format readers rely on that position. They
 * report a cut file only through the source's eof flag, which is checked at the end, so the names
 * may be partly filled when the result is false.
 */
#include "fontconv/truetype/ttf_post_names.h"

#include <cstdio>
#include <string>

#include "fontconv/truetype/mac_glyph_names.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

// The number in the made-up name is the unresolved name index, not the glyph: index 900 without a
// string gives "_900".
int32_t MissingName(uint32_t index) {
    char name[16];
    std::snprintf(name, sizeof name, "_%u", index);
    PS_Message("WARNING: A glyph has no postscript name, use ", name);
    return PS_intern(name, 1);
}

void ReadFormat2(TTFSource* s, const TTFTableRef& t, uint32_t numGlyphs, std::vector<int32_t>* names) {
    uint32_t count = TTF_ReadUShort(s);
    if (count != numGlyphs) PS_Message("WARNING: post table includes wrong number of glyphs", nullptr);
    std::vector<uint32_t> indices(count);
    // The whole index array must be consumed before the strings, which follow it directly.
    for (uint32_t& index : indices) index = TTF_ReadUShort(s);
    // The Pascal strings run to the end of the table.
    std::vector<std::string> strings;
    size_t end = size_t(t.offset) + t.length;
    while (s->pos < end && !s->eof) {
        uint32_t length = TTF_ReadByte(s);
        std::string text(length, '\0');
        if (!TTF_ReadBytes(s, reinterpret_cast<uint8_t*>(text.data()), length)) break;
        strings.push_back(text);
    }
    for (uint32_t i = 0; i < count && i < numGlyphs; ++i) {
        uint32_t index = indices[i];
        // Indices below the Macintosh count select a standard name. The rest count from the
        // table's first string, so the count plus 2 means strings[2]. The subtraction is unsigned
        // and depends on this test coming first.
        if (index < MAC_GLYPH_NAME_COUNT) (*names)[i] = PS_intern(MacGlyphNames[index], 0);
        else if (index - MAC_GLYPH_NAME_COUNT < strings.size())
            (*names)[i] = PS_intern_bytes(strings[index - MAC_GLYPH_NAME_COUNT].data(),
                                          strings[index - MAC_GLYPH_NAME_COUNT].size(), 1);
        else (*names)[i] = MissingName(index);
    }
}

void ReadFormat25(TTFSource* s, uint32_t numGlyphs, std::vector<int32_t>* names) {
    uint32_t count = TTF_ReadUShort(s);
    for (uint32_t i = 0; i < count && !s->eof; ++i) {
        // Format 2.5 stores a signed distance from the glyph's own number: for glyph 10, byte 0xFE
        // is -2 and selects Macintosh name 8.
        int32_t index = int32_t(i) + int8_t(TTF_ReadByte(s));
        if (i >= numGlyphs) continue;
        if (index >= 0 && index < MAC_GLYPH_NAME_COUNT) (*names)[i] = PS_intern(MacGlyphNames[index], 0);
        else (*names)[i] = MissingName(uint32_t(index));
    }
}

}  // namespace

bool TTF_ReadPostNames(TTFSource* s, const TTFTableRef& t, uint32_t numGlyphs, bool forInfo,
                       std::vector<int32_t>* names) {
    names->assign(numGlyphs, 0);
    TTF_Seek(s, t.offset);
    uint32_t format = TTF_ReadULong(s);
    TTF_Seek(s, size_t(t.offset) + 32);  // behind the fixed header
    switch (format) {
    case 0x00010000:
        // Glyph i takes Macintosh name i; glyphs beyond that list keep id 0.
        for (uint32_t i = 0; i < numGlyphs && i < MAC_GLYPH_NAME_COUNT; ++i) (*names)[i] = PS_intern(MacGlyphNames[i], 0);
        break;
    case 0x00020000:
        ReadFormat2(s, t, numGlyphs, names);
        break;
    case 0x00025000:
        ReadFormat25(s, numGlyphs, names);
        break;
    case 0x00030000:
        if (forInfo) PS_Message("WARNING: Unsupported format of post table: ", "3.0 load_post_to_ps");
        else PS_Message("WARNING: Unsupported format of post table.", "3.0 - load_post");
        return false;
    default:
        PS_Message("ERROR: wrong format of post table.", nullptr);
        return false;
    }
    return !TTF_CheckEOF(s);
}
