// CFF_Scan: header, INDEXes, the DICTs of every font and its charset.
#include <array>
#include <cstdio>

#include "fontconv/truetype/cff_reader.h"

namespace {

// Big-endian; the caller makes sure that both bytes lie inside the table.
uint32_t U16At(const CffReader* r, uint32_t at) { return (uint32_t(r->bytes[at]) << 8) | r->bytes[at + 1]; }

void PredefinedCharset(const uint16_t* sids, uint32_t available, uint32_t glyphs, std::vector<uint16_t>* charset) {
    // A font with more glyphs than the predefined set names has no names
    // for the rest: the charset ends with the set.
    uint32_t n = glyphs < available ? glyphs : available;
    charset->assign(sids, sids + n);
}

// The ISOAdobe charset names glyph i with SID i.
const uint16_t* IsoAdobeCharset() {
    static const auto sids = [] {
        std::array<uint16_t, CFF_ISOADOBE_GLYPHS> table{};
        for (uint16_t i = 0; i < CFF_ISOADOBE_GLYPHS; ++i) table[i] = i;
        return table;
    }();
    return sids.data();
}

// Needs the glyph count from the CharStrings INDEX. Offsets 1 and 2 choose the Expert and
// ExpertSubset sets; 0, an offset outside the table and an unknown format give ISOAdobe.
void ReadCharset(const CffReader* r, CffFontRecord* f) {
    uint32_t glyphs = f->charStrings.count;
    int32_t offset = f->charsetOffset;
    const uint16_t* isoAdobe = IsoAdobeCharset();
    if (offset == 1) return PredefinedCharset(CffExpertCharset, CFF_EXPERT_GLYPHS, glyphs, &f->charset);
    if (offset == 2) return PredefinedCharset(CffExpertSubsetCharset, CFF_EXPERT_SUBSET_GLYPHS, glyphs, &f->charset);
    if (offset <= 0 || uint32_t(offset) >= r->size)
        return PredefinedCharset(isoAdobe, CFF_ISOADOBE_GLYPHS, glyphs, &f->charset);

    uint32_t at = uint32_t(offset);
    int format = r->bytes[at++];
    if (format > 2) {
        std::fprintf(stderr, "CFF_Scan_Error: Unknown Charset format %d\n", format);
        return PredefinedCharset(isoAdobe, CFF_ISOADOBE_GLYPHS, glyphs, &f->charset);
    }
    f->charset.assign(1, 0);  // glyph 0 is .notdef
    if (format == 0) {
        // Data that stops early leaves the charset short, and the glyphs behind it stay without a
        // SID.
        while (f->charset.size() < glyphs && at + 2 <= r->size) {
            f->charset.push_back(uint16_t(U16At(r, at)));
            at += 2;
        }
        return;
    }
    // A range is a two-byte first SID and the number of glyphs that follow it, in one byte for
    // format 1 and two for format 2.
    uint32_t rangeSize = format == 1 ? 3 : 4;
    uint32_t covered = 1;
    while (covered < glyphs && at + rangeSize <= r->size) {
        uint32_t first = U16At(r, at);
        uint32_t left = format == 1 ? r->bytes[at + 2] : U16At(r, at + 2);
        at += rangeSize;
        // A range covers left + 1 glyphs: first 100 and left 2 give SIDs 100, 101 and 102. Surplus
        // glyphs are counted but not stored, so the message below can report more covered than
        // there are.
        for (uint32_t k = 0; k <= left; ++k, ++covered)
            if (f->charset.size() < glyphs) f->charset.push_back(uint16_t(first + k));
    }
    if (covered != glyphs) std::fprintf(stderr, "WARNING: CharSet fill: %u/%u\n", covered, glyphs);
}

}  // namespace

int CFF_Scan(CffReader* r, const uint8_t* bytes, uint32_t size) {
    *r = CffReader();
    r->bytes = bytes;
    r->size = size;
    if (size < 4) {
        std::fprintf(stderr, "CFF_Scan_Error: table of %u bytes has no header\n", size);
        return 0;
    }
    r->major = bytes[0], r->minor = bytes[1], r->headerSize = bytes[2], r->offsetSize = bytes[3];
    // The Name INDEX starts where the header says it ends, which need not be byte 4. The next
    // three INDEXes follow without gaps, so their scans must keep this order.
    r->pos = r->headerSize;
    r->names = CFF_ScanIndex(r, "Name");
    r->fontCount = int32_t(r->names.count);
    r->fonts.resize(r->names.count);
    for (uint32_t i = 0; i < r->names.count; ++i) {
        uint32_t length = 0;
        const uint8_t* name = CFF_IndexEntry(r, r->names, i, &length);
        r->fonts[i].name.assign(reinterpret_cast<const char*>(name), length);
    }
    r->topDicts = CFF_ScanIndex(r, "Top DICT");
    for (uint32_t i = 0; i < r->names.count; ++i) {
        uint32_t length = 0;
        const uint8_t* dict = CFF_IndexEntry(r, r->topDicts, i, &length);
        // A font without a Top DICT entry is scanned with length 0, so its record still gets the
        // Top defaults.
        CFF_ScanDict(dict, dict ? length : 0, &r->fonts[i], 0);
    }
    r->strings = CFF_ScanIndex(r, "String");
    r->globalSubrs = CFF_ScanIndex(r, "Global Subr");
    // One test serves the four INDEXes above, since overrun stays set once a scan fails.
    if (r->overrun) return 0;

    for (CffFontRecord& f : r->fonts) {
        bool privateFits = f.PrivateOffset >= 0 && f.PrivateSize >= 0 &&
                           uint64_t(f.PrivateOffset) + uint64_t(f.PrivateSize) <= size;
        // The Private DICT is read through a bare pointer and length, so its range has to be
        // proved before the scan.
        if (!privateFits) {
            std::fprintf(stderr, "CFF_Scan_Error: Private DICT of %s lies outside the table\n", f.name.c_str());
            return 0;
        }
        CFF_ScanDict(bytes + f.PrivateOffset, uint32_t(f.PrivateSize), &f, 1);
        r->pos = uint32_t(f.CharStringsOffset);
        if (f.CharStringsOffset <= 0 || uint32_t(f.CharStringsOffset) >= size) {
            std::fprintf(stderr, "CFF_Scan_Error: CharStrings of %s lie outside the table\n", f.name.c_str());
            return 0;
        }
        f.charStrings = CFF_ScanIndex(r, "CharStrings");
        f.hasLocalSubrs = f.SubrsOffset != 0;
        if (f.hasLocalSubrs) {
            // SubrsOffset counts from the start of the Private DICT: 1000 and 50 give 1050. A
            // place outside the table becomes its end, where CFF_ScanIndex fails and sets overrun.
            int64_t at = int64_t(f.PrivateOffset) + f.SubrsOffset;
            r->pos = at >= 0 && at < int64_t(size) ? uint32_t(at) : size;
            f.localSubrs = CFF_ScanIndex(r, "Subrs");
        }
        if (r->overrun) return 0;
        ReadCharset(r, &f);
    }
    return 1;
}
