/*
 * Renames fonts and looks up names directly in the bytes of the name table. Renaming leaves the
 * existing strings where they are: it appends the new text at the end of the table and points the
 * record's length and offset at it. RecordCount limits both renaming and lookup to records that
 * lie inside the table, whatever count the table claims.
 */
#include "fontconv/convert/ttf_name_edit.h"

#include <cstring>

#include "ps/message.h"

namespace {

// name table layout (OpenType): format, count, stringOffset, then count
// records of platformID, encodingID, languageID, nameID, length, offset.
constexpr uint32_t RECORDS = 6;
constexpr uint32_t RECORD_SIZE = 12;

// Does no range check; callers must keep at + 1 inside the body.
uint32_t U16(const TTFTable* t, uint32_t at) { return (uint32_t(t->body[at]) << 8) | t->body[at + 1]; }

// The record count that lies inside the table.
uint32_t RecordCount(const TTFTable* t) {
    if (!t || !t->body || t->length < RECORDS) return 0;
    uint32_t count = U16(t, 2);
    // A 30-byte table has room for (30 - 6) / 12 = 2 records, even if its count says 5.
    uint32_t room = (t->length - RECORDS) / RECORD_SIZE;
    return count < room ? count : room;
}

}  // namespace

bool TTF_RenameFont(TTFFont* font, const std::string& newName) {
    TTFTable* t = font->slots[TTF_SLOT_NAME];
    if (!t || !t->body || t->length < RECORDS) return false;
    uint32_t count = RecordCount(t);
    uint32_t storage = U16(t, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = RECORDS + i * RECORD_SIZE;
        uint32_t nameID = U16(t, record + 6);
        if (nameID != 1 && nameID != 4) continue;
        uint32_t length = U16(t, record + 8), offset = U16(t, record + 10);
        // A zero byte in the old string marks it as two-byte text, since Latin letters in UTF-16
        // have a zero high byte; the new name is then written the same way.
        bool wide = false;
        for (uint32_t k = 0; k < length && storage + offset + k < t->length; ++k)
            if (t->body[storage + offset + k] == 0) wide = true;
        // Offsets count from the storage start: a 300-byte table with storage at 78 gives 222. If
        // storage lies past the end, this wraps around and the check below rejects it.
        uint32_t newOffset = t->length - storage;
        uint32_t newLength = uint32_t(newName.size()) * (wide ? 2 : 1);
        if (t->length < storage || newOffset > 0xFFFF || newLength > 0xFFFF) {
            PS_Message("WARNING: editTTF: ", "name table too large, a record keeps its old name");
            continue;
        }
        for (char c : newName) {
            if (wide) TTF_PutByte(t, 0);
            TTF_PutByte(t, uint8_t(c));
        }
        // Growing the table may have moved its body; the record is patched
        // only now.
        TTF_PatchUShort(t, record + 8, newLength);
        TTF_PatchUShort(t, record + 10, newOffset);
    }
    return true;
}

bool TTF_NameString(const TTFFont* font, uint32_t nameID, std::string* out) {
    const TTFTable* t = font->slots[TTF_SLOT_NAME];
    uint32_t count = RecordCount(t);
    if (count == 0) return false;
    uint32_t storage = U16(t, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = RECORDS + i * RECORD_SIZE;
        if (U16(t, record + 6) != nameID) continue;
        uint32_t from = storage + U16(t, record + 10);
        uint32_t to = from + U16(t, record + 8);
        if (from > t->length) from = t->length;
        if (to > t->length) to = t->length;
        out->assign(reinterpret_cast<const char*>(t->body) + from, to - from);
        return true;
    }
    // A missing ID still counts as success, with an empty name; false means there are no records
    // to read.
    out->clear();
    return true;
}
