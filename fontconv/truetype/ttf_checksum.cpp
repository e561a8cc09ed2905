// Table checksums and the binary-search header fields of the OpenType format.
#include "fontconv/truetype/ttf_font.h"

namespace {
// The running sum lives across calls so that the writer can sum the
// directory and then every table as one file.
uint32_t running_sum = 0;
}  // namespace

uint32_t TTF_CalcCheckSum(const uint8_t* bytes, uint32_t length, bool restart) {
    if (restart) running_sum = 0;
    // A last partial word counts as if padded with zeros; bytes past length
    // are never read.
    for (uint32_t i = 0; i < length; ++i) running_sum += uint32_t(bytes[i]) << (24 - 8 * (i & 3));
    return running_sum;
}

TTFSearchFields TTF_SearchFields(uint32_t count, uint32_t unitSize) {
    if (count == 0) return TTFSearchFields{0, 0, 0};
    uint32_t power = 1;
    uint16_t exponent = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++exponent;
    }
    TTFSearchFields fields;
    fields.searchRange = static_cast<uint16_t>(power * unitSize);
    fields.entrySelector = exponent;
    fields.rangeShift = static_cast<uint16_t>(count * unitSize - power * unitSize);
    return fields;
}
