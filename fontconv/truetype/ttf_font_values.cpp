/*
 * Finds the tables of a font file and copies selected header fields out of them. The directory is
 * read first and gives each known table an offset and a length; the readers then seek from that
 * offset to fixed field positions and fill one shared values record. They return no status: reads
 * past the end yield zeros and set the source's eof flag, so a caller can run several readers in a
 * row and check for a cut file once afterwards.
 */
#include "fontconv/truetype/ttf_font_values.h"

#include <cstdio>

#include "fontconv/truetype/ttf_font.h"
#include "ps/message.h"

bool TTF_ReadDirectory(TTFSource* s, TTFDirectory* d) {
    TTF_Seek(s, 4);
    uint32_t count = TTF_ReadUShort(s);
    TTF_Seek(s, 12);
    // A directory record is 16 bytes: tag, checksum, offset, length. The eof test ends the loop
    // early when a cut file claims up to 65535 tables. If a tag occurs twice, the later record
    // replaces the earlier one.
    for (uint32_t i = 0; i < count && !s->eof; ++i) {
        uint32_t tag = TTF_ReadULong(s);
        TTF_ReadULong(s);  // checkSum
        TTFTableRef ref;
        ref.present = true;
        ref.offset = TTF_ReadULong(s);
        ref.length = TTF_ReadULong(s);
        if (tag == TTF_Tag("maxp")) d->maxp = ref;
        else if (tag == TTF_Tag("hhea")) d->hhea = ref;
        else if (tag == TTF_Tag("post")) d->post = ref;
        else if (tag == TTF_Tag("cmap")) d->cmap = ref;
        else if (tag == TTF_Tag("hmtx")) d->hmtx = ref;
        else if (tag == TTF_Tag("head")) d->head = ref;
        else if (tag == TTF_Tag("CFF ")) d->cff = ref;
        else if (tag == TTF_Tag("OS/2")) d->os2 = ref;
        else if (tag == TTF_Tag("name")) d->name = ref;
    }
    return !TTF_CheckEOF(s);
}

bool TTF_Require(const TTFTableRef& table, const char* tag, const TTFSource& source) {
    if (table.present) return true;
    char text[64];
    std::snprintf(text, sizeof text, "ERROR: Missing `%s' table in ", tag);
    PS_Message(text, source.path.c_str());
    return false;
}

void TTF_ReadHead(TTFSource* s, const TTFTableRef& t, TTFFontValues* v) {
    if (!t.present) return;
    TTF_Seek(s, t.offset);
    if (TTF_ReadULong(s) != 0x00010000) PS_Message("WARNING: wrong version of head table", nullptr);
    TTF_Seek(s, size_t(t.offset) + 18);
    v->unitsPerEm = TTF_ReadUShort(s);
    // The bounding box and macStyle are adjacent from byte 36 on, so one seek serves all five
    // reads and their order must match the table.
    TTF_Seek(s, size_t(t.offset) + 36);
    v->xMin = TTF_ReadShort(s);
    v->yMin = TTF_ReadShort(s);
    v->xMax = TTF_ReadShort(s);
    v->yMax = TTF_ReadShort(s);
    v->macStyle = TTF_ReadUShort(s);
}

void TTF_ReadMaxp(TTFSource* s, const TTFTableRef& t, TTFFontValues* v) {
    if (!t.present) return;
    TTF_Seek(s, t.offset);
    uint32_t version = TTF_ReadULong(s);
    // Versions 1.0 and 0.5 both keep the glyph count right behind the version, so no seek is
    // needed. Another version is only warned about and then read the same way.
    if (version != 0x00010000 && version != 0x00005000) {
        char text[64];
        std::snprintf(text, sizeof text, "wrong version %x of maxp table", version);
        PS_Message("WARNING: ", text);
    }
    v->numGlyphs = TTF_ReadUShort(s);
}

void TTF_ReadHhea(TTFSource* s, const TTFTableRef& t, TTFFontValues* v) {
    if (!t.present) return;
    TTF_Seek(s, t.offset);
    if (TTF_ReadULong(s) != 0x00010000) PS_Message("WARNING: Wrong version of 'HHEA' table", nullptr);
    TTF_Seek(s, size_t(t.offset) + 34);
    v->numberOfHMetrics = TTF_ReadUShort(s);
}

void TTF_ReadOS2(TTFSource* s, const TTFTableRef& t, TTFFontValues* v) {
    if (!t.present) return;
    TTF_Seek(s, t.offset);
    uint32_t version = TTF_ReadUShort(s);
    char text[64];
    std::snprintf(text, sizeof text, "%X/len=%u", version, t.length);
    PS_Message("WARNING: wrong version of OS/2 table: ", text);
    TTF_ReadShort(s);  // xAvgCharWidth
    v->weightClass = TTF_ReadUShort(s);
    v->widthClass = TTF_ReadUShort(s);
    v->fsType = TTF_ReadUShort(s);
    TTF_Seek(s, size_t(t.offset) + 32);
    TTF_ReadBytes(s, v->panose, sizeof v->panose);
    TTF_ReadBytes(s, v->unicodeRange, sizeof v->unicodeRange);
    TTF_Seek(s, size_t(t.offset) + 62);  // after achVendID
    v->fsSelection = TTF_ReadUShort(s);
    // A version 0 table has no code page fields, so the bytes are cleared here and read only for
    // later versions.
    for (uint8_t& b : v->codePageRange) b = 0;
    if (version != 0) {
        // ulCodePageRange1-2 follow sTypoAscender .. usWinDescent.
        TTF_Seek(s, size_t(t.offset) + 78);
        TTF_ReadBytes(s, v->codePageRange, sizeof v->codePageRange);
    }
}
