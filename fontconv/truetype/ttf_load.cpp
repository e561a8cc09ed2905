// ttf_load: a whole font file as table records that can be written again.
#include <cstdio>
#include <cstring>
#include <string>

#include "fontconv/truetype/ttf_reader.h"
#include "fontconv/truetype/ttf_source.h"
#include "ps/message.h"
#include "ps/xalloc.h"

namespace {

const char* const kAllocTag = "MakeTTF";

TTFTable* NewLoadedTable(uint32_t tag, uint32_t length) {
    auto* table = static_cast<TTFTable*>(pellix::xmalloc(sizeof(TTFTable), kAllocTag));
    if (!table) return nullptr;
    std::memset(table, 0, sizeof *table);
    table->tag = tag;
    // One byte more than the table, as the builder's tables always have room.
    table->body = static_cast<uint8_t*>(pellix::xmalloc(size_t(length) + 1, kAllocTag));
    if (!table->body) {
        char text[5], message[96];
        std::snprintf(message, sizeof message, "Can't allocate body %u for `%s' table\n", length + 1,
                      TTF_TagText(tag, text));
        PS_Message("ERROR MakeTTF: ", message);
        pellix::xfree(table, kAllocTag);
        return nullptr;
    }
    table->capacity = length + 1;
    return table;
}

}  // namespace

TTFFont* ttf_load(const char* path) {
    TTFSource source;
    if (!TTF_OpenSource(path, &source)) {
        PS_Message("ERROR: ttf_load Can't open file `", path);
        return nullptr;
    }
    TTFFont* font = TTF_NewFont();
    if (!font) return nullptr;
    font->sfntVersion = TTF_ReadULong(&source);
    uint32_t count = TTF_ReadUShort(&source);
    if (count > TTF_MAX_TABLES) {
        // The record keeps 32 tables; a font with more could not be written
        // back whole, so it is refused rather than cut.
        char text[64];
        std::snprintf(text, sizeof text, "%u tables, at most %d are kept: ", count, TTF_MAX_TABLES);
        PS_Message("ERROR: ttf_load ", (std::string(text) + path).c_str());
        TTF_FreeFont(font);
        return nullptr;
    }
    TTF_Seek(&source, 12);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t tag = TTF_ReadULong(&source);
        uint32_t checkSum = TTF_ReadULong(&source);
        uint32_t offset = TTF_ReadULong(&source);
        uint32_t length = TTF_ReadULong(&source);
        // A table that would lie past the end is a cut file: found before
        // its body is allocated.
        if (source.eof || uint64_t(offset) + length > source.bytes.size()) {
            source.eof = true;
            break;
        }
        TTFTable* table = NewLoadedTable(tag, length);
        if (!table) {
            TTF_FreeFont(font);
            return nullptr;
        }
        table->checkSum = checkSum;
        table->offset = offset;
        table->length = length;
        font->tables[font->tableCount++] = table;
        int slot = TTF_SlotOf(tag);
        if (slot >= 0) font->slots[slot] = table;
    }
    for (int i = 0; i < font->tableCount && !source.eof; ++i) {
        TTFTable* table = font->tables[i];
        TTF_Seek(&source, table->offset);
        TTF_ReadBytes(&source, table->body, table->length);
    }
    if (TTF_CheckEOF(&source)) {
        TTF_FreeFont(font);
        return nullptr;
    }
    return font;
}
