// INDEX structures and string lookup of a CFF table.
#include <cstdio>
#include <cstring>

#include "fontconv/truetype/cff_reader.h"

namespace {

// The sum is taken in 64 bits, so a large 32-bit position plus a count cannot wrap around and seem
// to fit. A range that ends exactly at the table's end fits.
bool Fits(const CffReader* r, uint64_t at, uint64_t count) { return at + count <= r->size; }

uint32_t ReadOffset(const uint8_t* p, int size) {
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | p[i];
    return value;
}

// Common exit for an INDEX that does not fit. The overrun flag stays set, so later CFF_ScanIndex
// calls on this reader fail at their first test and a caller may check once after several scans.
CffIndex Cut(CffReader* r, const char* label) {
    std::fprintf(stderr, "CFF_Scan_Error: %s INDEX at %u runs past the table's %u bytes\n", label, r->pos, r->size);
    r->overrun = true;
    r->pos = r->size;
    return CffIndex();
}

}  // namespace

CffIndex CFF_ScanIndex(CffReader* r, const char* label) {
    CffIndex index;
    if (r->overrun || !Fits(r, r->pos, 2)) return Cut(r, label);
    index.count = (uint32_t(r->bytes[r->pos]) << 8) | r->bytes[r->pos + 1];
    // An empty INDEX consists of its two count bytes alone, with no offset size or offsets behind
    // them.
    if (index.count == 0) {
        r->pos += 2;
        return index;
    }
    if (!Fits(r, r->pos, 3)) return Cut(r, label);
    int offSize = r->bytes[r->pos + 2];
    uint64_t offsetsAt = uint64_t(r->pos) + 3;
    if (offSize < 1 || offSize > 4 || !Fits(r, offsetsAt, uint64_t(index.count + 1) * offSize)) return Cut(r, label);
    // With the INDEX at 4, count 2 and offSize 1, the offsets fill bytes 7 to 9 and dataBase is 9,
    // so offset 1 means byte 10.
    index.dataBase = uint32_t(offsetsAt + uint64_t(index.count + 1) * offSize - 1);
    index.offsets.resize(index.count + 1);
    for (uint32_t i = 0; i <= index.count; ++i) {
        index.offsets[i] = ReadOffset(r->bytes + offsetsAt + uint64_t(i) * offSize, offSize);
        // Offsets start at 1 and never go back; the last one ends the data.
        if (index.offsets[i] < 1 || (i > 0 && index.offsets[i] < index.offsets[i - 1])) return Cut(r, label);
    }
    // The offsets never decrease, so testing the last one bounds every entry.
    if (!Fits(r, index.dataBase, index.offsets[index.count])) return Cut(r, label);
    r->pos = index.dataBase + index.offsets[index.count];
    return index;
}

const uint8_t* CFF_IndexEntry(const CffReader* r, const CffIndex& index, uint32_t i, uint32_t* length) {
    if (i >= index.count || index.offsets.size() != index.count + 1) return nullptr;
    *length = index.offsets[i + 1] - index.offsets[i];
    return r->bytes + index.dataBase + index.offsets[i];
}

const char* CFF_String(const CffReader* r, int32_t sid) {
    static char buffer[CFF_STRING_BUFFER];
    if (sid >= 0 && sid < CFF_STANDARD_STRINGS) return CffStandardStrings[sid];
    uint32_t length = 0;
    // SID 391 is entry 0 of the String INDEX; a negative SID gets no entry.
    const uint8_t* text = sid > 0 ? CFF_IndexEntry(r, r->strings, uint32_t(sid - CFF_STANDARD_STRINGS), &length) : nullptr;
    if (!text) {
        std::fprintf(stderr, "CFF_String(...,%d); overflow: %d >= %u \n", sid, sid - CFF_STANDARD_STRINGS,
                     r->strings.count);
        return "Unknown";
    }
    // A longer string is cut to the buffer; glyph names are far shorter.
    if (length > CFF_STRING_BUFFER - 1) length = CFF_STRING_BUFFER - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return buffer;
}
