/*
 * Loads a font file once and answers questions about single fields of its tables. The constructor
 * keeps the parsed font for lookups by tag, while the version and the code map are read from the
 * file itself through a TTFSource, so the file must still be there when cmap is called. The
 * integer readers give 0 for a missing table, so a test meets a failed comparison, not a null
 * pointer.
 */
#include "fontconv/convert/tests/font_tables.h"

#include "fontconv/truetype/ttf_cmap_reader.h"
#include "fontconv/truetype/ttf_font_values.h"
#include "fontconv/truetype/ttf_reader.h"

namespace converttest {

FontTables::FontTables(const std::string& path) : path_(path) {
    font_ = ttf_load(path.c_str());
    TTFSource source;
    if (TTF_OpenSource(path.c_str(), &source)) version_ = TTF_ReadULong(&source);
}

FontTables::~FontTables() {
    if (font_) TTF_FreeFont(font_);
}

const TTFTable* FontTables::table(const char* tag) const {
    if (!font_) return nullptr;
    // The four tag letters form one big-endian number, so "post" becomes 0x706F7374; the uint8_t
    // casts keep a char above 127 from spreading its sign bit.
    uint32_t wanted = (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) |
                      (uint32_t(uint8_t(tag[2])) << 8) | uint32_t(uint8_t(tag[3]));
    for (int i = 0; i < font_->tableCount; ++i)
        if (font_->tables[i]->tag == wanted) return font_->tables[i];
    return nullptr;
}

bool FontTables::has(const char* tag) const { return table(tag) != nullptr; }

uint32_t FontTables::u16(const char* tag, uint32_t at) const {
    const TTFTable* t = table(tag);
    if (!t || at + 2 > t->length) return 0;
    return (uint32_t(t->body[at]) << 8) | t->body[at + 1];
}

uint32_t FontTables::u32(const char* tag, uint32_t at) const { return (u16(tag, at) << 16) | u16(tag, at + 2); }

std::map<uint32_t, uint32_t> FontTables::cmap() const {
    std::map<uint32_t, uint32_t> codes;
    TTFSource source;
    TTFDirectory directory;
    if (!TTF_OpenSource(path_.c_str(), &source) || !TTF_ReadDirectory(&source, &directory)) return codes;
    TTF_WalkCmap(&source, directory.cmap, 65536, false, [&](uint32_t code, uint32_t glyph) { codes[code] = glyph; });
    return codes;
}

std::vector<std::string> FontTables::postNames() const {
    std::vector<std::string> names;
    const TTFTable* t = table("post");
    if (!t || u32("post", 0) != 0x00020000) return names;
    uint32_t count = u16("post", 32);
    // A 32-byte header, the glyph count and one two-byte index per glyph come before the strings,
    // so 2 glyphs put the first string at 38.
    uint32_t at = 34 + 2 * count;
    while (at < t->length && names.size() < count) {
        uint32_t length = t->body[at];
        names.emplace_back(reinterpret_cast<const char*>(t->body) + at + 1, length);
        at += 1 + length;
    }
    return names;
}

std::string FontTables::name(uint32_t platform, uint32_t nameID) const {
    const TTFTable* t = table("name");
    if (!t) return {};
    uint32_t count = u16("name", 2), storage = u16("name", 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = 6 + 12 * i;
        if (u16("name", record) != platform || u16("name", record + 6) != nameID) continue;
        // Record offsets count from the string storage, not from the start of the table.
        uint32_t offset = storage + u16("name", record + 10), length = u16("name", record + 8);
        if (offset + length > t->length) return {};
        return std::string(reinterpret_cast<const char*>(t->body) + offset, length);
    }
    return {};
}

}  // namespace converttest
