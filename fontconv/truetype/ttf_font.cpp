// Font and table records and the byte appenders of the table writers.
#include "fontconv/truetype/ttf_font.h"

#include <cstdio>
#include <cstring>

#include "ps/message.h"
#include "ps/xalloc.h"

// Read when the font is created and again when maxp is written, so it has to be set before
// TTF_NewFont and stay unchanged until the tables are done.
bool TTF_OpenTypeMode = false;
int TTF_Verbosity = 0;

namespace {

const char* const kAllocTag = "MakeTTF";

struct SlotTag {
    TTFSlot slot;
    uint32_t tag;
};

// Two tags share the FPGM slot, so whichever of 'fpgm' and 'init' is added last is the one found
// there.
const SlotTag kSlotTags[] = {
    {TTF_SLOT_HEAD, TTF_Tag("head")}, {TTF_SLOT_MAXP, TTF_Tag("maxp")},
    {TTF_SLOT_CMAP, TTF_Tag("cmap")}, {TTF_SLOT_HHEA, TTF_Tag("hhea")},
    {TTF_SLOT_HMTX, TTF_Tag("hmtx")}, {TTF_SLOT_LOCA, TTF_Tag("loca")},
    {TTF_SLOT_NAME, TTF_Tag("name")}, {TTF_SLOT_CVT, TTF_Tag("cvt ")},
    {TTF_SLOT_GLYF, TTF_Tag("glyf")}, {TTF_SLOT_FPGM, TTF_Tag("fpgm")},
    {TTF_SLOT_FPGM, TTF_Tag("init")}, {TTF_SLOT_POST, TTF_Tag("post")},
    {TTF_SLOT_PREP, TTF_Tag("prep")}, {TTF_SLOT_OS2, TTF_Tag("OS/2")},
};

// Room grows by 4 KB while the table is small, by 32 KB after that.
uint32_t GrownCapacity(uint32_t capacity) { return capacity < 32768 ? capacity + 4096 : capacity + 32768; }

// The new body is allocated and filled before the old one is freed, so a failure leaves the table
// with its bytes and capacity intact. From the first 1024 bytes the room goes to 5120, 9216 and so
// on up to 33792, then 66560.
bool Grow(TTFTable* table) {
    uint32_t capacity = GrownCapacity(table->capacity);
    if (TTF_Verbosity & 2) {
        char tag[5];
        char text[96];
        std::snprintf(text, sizeof text, "Reallocate table `%s' to %u", TTF_TagText(table->tag, tag),
                      table->capacity);
        PS_Message("MakeTTF: ", text);
    }
    auto* body = static_cast<uint8_t*>(pellix::xmalloc(capacity, kAllocTag));
    if (!body) {
        char text[64];
        std::snprintf(text, sizeof text, "Can't reallocate table body %u", capacity);
        PS_Message("ERROR MakeTTF: ", text);
        return false;
    }
    // There is no old body when the first allocation in TTF_NewTable failed; growth then supplies
    // one, starting from capacity 0.
    if (table->body) {
        std::memcpy(body, table->body, table->length);
        pellix::xfree(table->body, kAllocTag);
    }
    table->body = body;
    table->capacity = capacity;
    return true;
}

}  // namespace

int TTF_SlotOf(uint32_t tag) {
    for (const SlotTag& entry : kSlotTags)
        if (entry.tag == tag) return entry.slot;
    return -1;
}

// Bytes outside printable ASCII become '?', which keeps damaged tags readable in messages. The
// result is the caller's own buffer and lives only as long as that.
const char* TTF_TagText(uint32_t tag, char out[5]) {
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>(tag >> (24 - 8 * i));
        out[i] = (c >= 32 && c < 127) ? c : '?';
    }
    out[4] = 0;
    return out;
}

TTFFont* TTF_NewFont() {
    auto* font = static_cast<TTFFont*>(pellix::xmalloc(sizeof(TTFFont), kAllocTag));
    if (!font) {
        PS_Message("MakeTTF INTERNAL-ERROR: Can't allocate TTF header.", nullptr);
        return nullptr;
    }
    // Zeroing empties the slots and the table count, which TTF_SlotTable and TTF_AddTable depend
    // on.
    std::memset(font, 0, sizeof *font);
    font->sfntVersion = TTF_OpenTypeMode ? TTF_VERSION_OPENTYPE : TTF_VERSION_TRUETYPE;
    return font;
}

// Without a body the record is still returned with capacity 0, so the first TTF_PutByte tries to
// allocate again through Grow.
TTFTable* TTF_NewTable(uint32_t tag) {
    char text[5];
    auto* table = static_cast<TTFTable*>(pellix::xmalloc(sizeof(TTFTable), kAllocTag));
    if (!table) {
        PS_Message("MakeTTF ERROR: Can't allocate header for table ", TTF_TagText(tag, text));
        return nullptr;
    }
    std::memset(table, 0, sizeof *table);
    table->tag = tag;
    table->body = static_cast<uint8_t*>(pellix::xmalloc(TTF_FIRST_CAPACITY, kAllocTag));
    if (table->body) {
        table->capacity = TTF_FIRST_CAPACITY;
    } else {
        char message[96];
        std::snprintf(message, sizeof message, "Can't allocate body %u for `%s' table\n", TTF_FIRST_CAPACITY,
                      TTF_TagText(tag, text));
        PS_Message("ERROR MakeTTF: ", message);
    }
    return table;
}

TTFTable* TTF_AddTable(TTFFont* font, uint32_t tag) {
    char text[5];
    if (TTF_Verbosity & 2) PS_Message("MakeTTF: Adding table ", TTF_TagText(tag, text));
    // A full list is handled like a failed allocation, with the same message and a null result.
    TTFTable* table = font->tableCount < TTF_MAX_TABLES ? TTF_NewTable(tag) : nullptr;
    if (!table) {
        PS_Message("MakeTTF INTERNAL-ERROR: Can't create table ", TTF_TagText(tag, text));
        return nullptr;
    }
    // The list owns the table; the slot is only a second pointer to it.
    font->tables[font->tableCount++] = table;
    int slot = TTF_SlotOf(tag);
    // A later table with the same tag replaces the earlier one in the slot, while both stay in the
    // list.
    if (slot >= 0) font->slots[slot] = table;
    return table;
}

// The tag has to be one that kSlotTags files under this slot; otherwise the slot would stay empty
// and each call would append a new table. After a failed creation the next call simply tries
// again.
TTFTable* TTF_SlotTable(TTFFont* font, TTFSlot slot, uint32_t tag) {
    if (font->slots[slot]) return font->slots[slot];
    return TTF_AddTable(font, tag);
}

void TTF_FreeTable(TTFTable* table) {
    if (!table) return;
    if (table->body) pellix::xfree(table->body, kAllocTag);
    pellix::xfree(table, kAllocTag);
}

void TTF_FreeFont(TTFFont* font) {
    if (!font) return;
    // Freeing goes through the list alone, since tables reached through slots are in it too and
    // would be freed twice.
    for (int i = 0; i < font->tableCount; ++i) TTF_FreeTable(font->tables[i]);
    pellix::xfree(font, kAllocTag);
}

// A null table is ignored, so the writers need not check before each append. If growth fails the
// byte is dropped and length stays put, so later bytes move up by one place.
void TTF_PutByte(TTFTable* table, uint32_t byte) {
    if (!table) return;
    if (table->length >= table->capacity && !Grow(table)) return;
    table->body[table->length++] = static_cast<uint8_t>(byte);
}

// High byte first; TTF_PutByte cuts each argument to its low 8 bits, so 0x1234 is written as 12 34
// without masking here.
void TTF_PutUShort(TTFTable* table, uint32_t value) {
    TTF_PutByte(table, value >> 8);
    TTF_PutByte(table, value);
}

void TTF_PutULong(TTFTable* table, uint32_t value) {
    TTF_PutUShort(table, value >> 16);
    TTF_PutUShort(table, value);
}

void TTF_PatchUShort(TTFTable* table, uint32_t at, uint32_t value) {
    // Both bytes must lie within what is already written; patching never extends a table.
    if (!table || !table->body || at + 2 > table->length) return;
    table->body[at] = static_cast<uint8_t>(value >> 8);
    table->body[at + 1] = static_cast<uint8_t>(value);
}

// Each half is bounds-checked on its own by TTF_PatchUShort.
void TTF_PatchULong(TTFTable* table, uint32_t at, uint32_t value) {
    TTF_PatchUShort(table, at, value >> 16);
    TTF_PatchUShort(table, at + 2, value);
}
