// The name table: 16 record places reserved up front, strings appended
// behind them, so records are filled in place as they come.
#include "fontconv/truetype/ttf_tables.h"

namespace {
constexpr uint32_t kRecordsStart = 6;
constexpr uint32_t kRecordSize = 12;
constexpr uint32_t kStorageStart = kRecordsStart + TTF_NAME_RECORDS * kRecordSize;  // 198
}  // namespace

int MakeTTF_AddName(TTFFont* font, uint16_t platformID, uint16_t encodingID, uint16_t languageID,
                    uint16_t nameID, const uint8_t* bytes, uint32_t length) {
    bool fresh = font->slots[TTF_SLOT_NAME] == nullptr;
    TTFTable* t = TTF_SlotTable(font, TTF_SLOT_NAME, TTF_Tag("name"));
    if (!t) return 0;
    if (fresh) {
        TTF_PutUShort(t, 0);  // format
        TTF_PutUShort(t, 0);  // count, raised per record
        TTF_PutUShort(t, kStorageStart);
        for (uint32_t i = 0; i < TTF_NAME_RECORDS * kRecordSize; ++i) TTF_PutByte(t, 0);
        t->aux = 0;
    }
    if (t->length < kStorageStart) return 0;  // the layout could not be written
    uint32_t count = (uint32_t(t->body[2]) << 8) | t->body[3];
    if (count >= TTF_NAME_RECORDS) return 0;

    // Windows Unicode names are UTF-16BE; the text is Latin-1, so each
    // byte becomes one code unit.
    bool wide = platformID == 3 && encodingID == 1;
    uint32_t stored = wide ? 2 * length : length;
    uint32_t record = kRecordsStart + count * kRecordSize;
    TTF_PatchUShort(t, record, platformID);
    TTF_PatchUShort(t, record + 2, encodingID);
    TTF_PatchUShort(t, record + 4, languageID);
    TTF_PatchUShort(t, record + 6, nameID);
    TTF_PatchUShort(t, record + 8, stored);
    TTF_PatchUShort(t, record + 10, t->aux);
    for (uint32_t i = 0; i < length; ++i) {
        if (wide) TTF_PutByte(t, 0);
        TTF_PutByte(t, bytes[i]);
    }
    t->aux += stored;
    TTF_PatchUShort(t, 2, count + 1);
    return 1;
}
