// A TrueType or OpenType font held in memory as one growable big-endian
// byte buffer per table, the record that the table writers fill, the file
// writer dumps and the reader fills back from a font file.
//
// Ownership: a TTFFont owns its table records and their bodies; release
// them with TTF_FreeFont. Memory shortage never stops a build: the failing
// table or byte is reported through PS_Message and the build goes on.
#pragma once

#include <cstdint>

// Packs four tag characters big-endian: the first character in the high byte.
constexpr uint32_t TTF_Tag(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

constexpr uint32_t TTF_VERSION_TRUETYPE = 0x00010000;
constexpr uint32_t TTF_VERSION_OPENTYPE = 0x4F54544F;  // 'OTTO'
constexpr uint32_t TTF_FIRST_CAPACITY = 1024;
// Room in the table list; one place more is left for the directory while
// the writer computes the whole-font checksum.
constexpr int TTF_MAX_TABLES = 32;

struct TTFTable {
    uint32_t aux;       // name table: string bytes used; after writing: unpadded length
    uint32_t capacity;  // bytes allocated for body
    uint32_t tag;
    uint32_t checkSum;  // set when the font is written
    uint32_t offset;    // file offset: 0 while building, set by the reader
    uint32_t length;    // bytes written so far, the write position
    uint8_t* body;      // none when allocation failed
};

// The named slots: where the writers find a table they already created.
enum TTFSlot {
    TTF_SLOT_HEAD,
    TTF_SLOT_MAXP,
    TTF_SLOT_CMAP,
    TTF_SLOT_HHEA,
    TTF_SLOT_HMTX,
    TTF_SLOT_LOCA,
    TTF_SLOT_NAME,
    TTF_SLOT_CVT,
    TTF_SLOT_GLYF,
    TTF_SLOT_FPGM,  // also takes the 'init' table when that one is made
    TTF_SLOT_POST,
    TTF_SLOT_PREP,
    TTF_SLOT_OS2,
    TTF_SLOT_COUNT = 15  // two places stay unused
};

struct TTFFont {
    uint32_t sfntVersion;
    int32_t tableCount;
    TTFTable* slots[TTF_SLOT_COUNT];
    TTFTable* tables[TTF_MAX_TABLES + 1];  // creation order, then one spare place
};

// Set by the conversion for the font it produces: OpenType ('CFF ' glyphs)
// instead of TrueType outlines. Decides sfntVersion and the maxp layout.
extern bool TTF_OpenTypeMode;
// Bit 2: table creation and growth are logged; bit 4: the writer's steps.
extern int TTF_Verbosity;

// The slot a tag is filed under, or -1 for a tag without one.
int TTF_SlotOf(uint32_t tag);

// Tag characters as text ("head"); the buffer holds five bytes.
const char* TTF_TagText(uint32_t tag, char out[5]);

// A zeroed font; none after "MakeTTF INTERNAL-ERROR: Can't allocate TTF header.".
TTFFont* TTF_NewFont();
// A table with a body of TTF_FIRST_CAPACITY bytes and length 0. None when
// the record cannot be allocated; a record without body when the body cannot.
TTFTable* TTF_NewTable(uint32_t tag);
// A new table appended to the font's list (and filed under its slot);
// none when it cannot be made or the list is full.
TTFTable* TTF_AddTable(TTFFont* font, uint32_t tag);
// The slot's table, created and appended when the slot is empty.
TTFTable* TTF_SlotTable(TTFFont* font, TTFSlot slot, uint32_t tag);
// Releases a table that is in no font's list (none is allowed).
void TTF_FreeTable(TTFTable* table);
// Releases every table and the font itself.
void TTF_FreeFont(TTFFont* font);

void TTF_PutByte(TTFTable* table, uint32_t byte);
void TTF_PutUShort(TTFTable* table, uint32_t value);
void TTF_PutULong(TTFTable* table, uint32_t value);
// Overwrites bytes already written (placeholders patched in place).
void TTF_PatchUShort(TTFTable* table, uint32_t at, uint32_t value);
void TTF_PatchULong(TTFTable* table, uint32_t at, uint32_t value);

// Sum of big-endian 32-bit words over length rounded up to four (the
// caller has padded). With restart the sum starts from 0, otherwise it
// continues from the previous call's result.
uint32_t TTF_CalcCheckSum(const uint8_t* bytes, uint32_t length, bool restart);

// searchRange, entrySelector and rangeShift of a binary-search header for
// count items of unitSize bytes (16 for the table directory, 2 for cmap
// segments).
struct TTFSearchFields {
    uint16_t searchRange;
    uint16_t entrySelector;
    uint16_t rangeShift;
};
TTFSearchFields TTF_SearchFields(uint32_t count, uint32_t unitSize);
