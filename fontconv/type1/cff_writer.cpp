/*
 * Assembles a complete CFF font in memory and hands it to the stream in one write. The glyphs are
 * collected first, and their order fixes the charset, the CharStrings INDEX and the caller's
 * glyph_order alike. The strings are gathered next, from the Top DICT and then the glyph names, so
 * that the String INDEX has its final size before offsets are computed. The Top DICT is then
 * rebuilt until its offsets agree with its own length. The final block must append the parts in
 * just the order those offsets assume.
 */
#include "fontconv/type1/cff_writer.h"

#include <cstring>

#include "fontconv/type1/charstring_cipher.h"
#include "fontconv/type1/cff_numbers.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

// CFF names are at most 127 bytes (Technical Note 5176, section 7); the
// one-byte offsets of the Name INDEX rely on it.
constexpr size_t CFF_MAX_NAME = 127;
// A Type 2 charstring of a glyph that draws nothing.
constexpr uint8_t EMPTY_GLYPH[] = {14};

// One slot of the CharStrings INDEX: the name id that leads to its charset entry, and the bytes to
// store.
struct Glyph {
    int32_t name;
    std::vector<uint8_t> charstring;  // deciphered
};

void put_card16(std::vector<uint8_t>* b, uint32_t v) {
    b->push_back(static_cast<uint8_t>(v >> 8));
    b->push_back(static_cast<uint8_t>(v));
}

// Writes the low size bytes of v, high byte first.
void put_offset(std::vector<uint8_t>* b, uint32_t v, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) b->push_back(static_cast<uint8_t>(v >> shift));
}

// An INDEX of one item with one-byte offsets.
void put_single_index(std::vector<uint8_t>* b, const uint8_t* data, size_t length) {
    // INDEX offsets count from 1, so the two offsets are 1 and length + 1. The second has to fit
    // one byte, which limits the item to 254 bytes.
    put_card16(b, 1);
    b->push_back(1);
    b->push_back(1);
    b->push_back(static_cast<uint8_t>(length + 1));
    b->insert(b->end(), data, data + length);
}

int offset_size(uint32_t last_offset) {
    if (last_offset <= 0xFF) return 1;
    if (last_offset <= 0xFFFF) return 2;
    return 3;
}

void put_string_index(std::vector<uint8_t>* b, const CFFStrings& strings) {
    put_card16(b, static_cast<uint32_t>(strings.added.size()));
    // An empty INDEX is the count alone, with no offset size and no offsets.
    if (strings.added.empty()) return;
    uint32_t total = 0;
    for (const std::string& text : strings.added) total += static_cast<uint32_t>(text.size());
    // The largest offset is one past the data. Strings of 3 and 5 bytes give the offsets 1, 4 and
    // 9, so the size is chosen for 9.
    int size = offset_size(total + 1);
    b->push_back(static_cast<uint8_t>(size));
    uint32_t offset = 1;
    put_offset(b, offset, size);
    for (const std::string& text : strings.added) put_offset(b, offset += static_cast<uint32_t>(text.size()), size);
    for (const std::string& text : strings.added) b->insert(b->end(), text.begin(), text.end());
}

// The glyphs in CharStrings INDEX order: .notdef first, then the others
// of NewCharStrings in dictionary order. A font without .notdef gets an
// empty one, since the charset takes the first glyph to be .notdef.
std::vector<Glyph> collect_glyphs(FontSubset* s) {
    std::vector<Glyph> glyphs;
    PSObject* notdef = PS_lookup(s->NewCharStrings, s->NotdefName);
    Glyph first{s->NotdefName, {}};
    if (notdef && FontSubset_Bytes(*notdef))
        CFF_PutCharString(&first.charstring, FontSubset_Bytes(*notdef), static_cast<int32_t>(notdef->length), s->LenIV);
    // Covers both a missing .notdef and one whose charstring could not be deciphered, since
    // CFF_PutCharString appends nothing on failure.
    if (first.charstring.empty()) first.charstring.assign(EMPTY_GLYPH, EMPTY_GLYPH + sizeof EMPTY_GLYPH);
    glyphs.push_back(first);
    PS_dictinorder(s->NewCharStrings);
    for (int32_t i = 0; i < s->NewCharStrings->length; ++i) {
        const PSDictEntry& e = s->NewCharStrings->entries[i];
        // Skips integer keys, .notdef (already in first place), entries without the used mark and
        // entries without bytes.
        if (PS_key_is_int(e.key) || e.key == s->NotdefName || !UsedMark_Test(e.value) || !FontSubset_Bytes(e.value))
            continue;
        Glyph g{static_cast<int32_t>(e.key), {}};
        CFF_PutCharString(&g.charstring, FontSubset_Bytes(e.value), static_cast<int32_t>(e.value.length), s->LenIV);
        // The glyph keeps its slot even when nothing could be deciphered, so a marked glyph does
        // not vanish from the charset and glyph_order.
        if (g.charstring.empty()) g.charstring.assign(EMPTY_GLYPH, EMPTY_GLYPH + sizeof EMPTY_GLYPH);
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

}  // namespace

void CFF_PutCharString(std::vector<uint8_t>* buffer, const uint8_t* bytes, int32_t length, int32_t lenIV) {
    std::vector<uint8_t> plain;
    if (CharString_Decrypt(bytes, length, lenIV, &plain)) buffer->insert(buffer->end(), plain.begin(), plain.end());
}

int CFF_Write(FontSubset* s, PSDict* font, PSStream* out, const CFFOpenType* opentype,
              std::vector<int32_t>* glyph_order) {
    PSObject* font_name = FontSubset_Lookup(font, "FontName");
    if (!font_name || (PS_typeof(*font_name) != PS_NAME && PS_typeof(*font_name) != PS_STRING)) {
        PS_Message("WARNING: Inconsistent font: ", "No FontName");
        return 0;
    }
    if (!s->NewCharStrings) {
        PS_Message("WARNING: Inconsistent font: ", "No converted glyphs");
        return 0;
    }
    std::string name;
    if (PS_typeof(*font_name) == PS_NAME) {
        size_t length = 0;
        const char* text = PS_nametext(static_cast<int32_t>(font_name->value.word), &length);
        name.assign(text, length);
    } else {
        name.assign(font_name->value.string, font_name->length);
    }
    if (name.size() > CFF_MAX_NAME) name.resize(CFF_MAX_NAME);

    std::vector<Glyph> glyphs = collect_glyphs(s);
    const uint32_t n = static_cast<uint32_t>(glyphs.size());
    if (glyph_order) {
        glyph_order->clear();
        for (const Glyph& g : glyphs) glyph_order->push_back(g.name);
    }

    uint32_t total = 0;
    for (const Glyph& g : glyphs) total += static_cast<uint32_t>(g.charstring.size());
    // The last offset is total + 1, so one byte is enough up to a total of 254. CFF_Write picks
    // its own width here instead of using offset_size, and the same k must serve for index_size
    // and for the offsets written below.
    const int k = total <= 254 ? 1 : total <= 63999 ? 2 : 3;
    // Adds the data, n + 1 offsets and three bytes for the count and the offset size. Three glyphs
    // with 100 bytes in total give 100 + 4 + 3 = 107.
    const int32_t index_size = static_cast<int32_t>(total + (n + 1) * k + 3);

    CFFStrings strings;
    std::vector<uint8_t> private_dict;
    std::vector<uint8_t> top;
    // A first Top DICT with provisional offsets adds its strings before
    // the glyph names do, as the order of first use requires.
    const int32_t provisional = static_cast<int32_t>(2 * n) + 99;
    CFF_TopDict(s, &strings, opentype, font, 100, provisional, index_size + provisional, 0, &top);
    // The leading 0 is the format byte. The loop starts at 1 because .notdef is implied and has no
    // entry, leaving two bytes for each of the other n - 1 glyphs.
    std::vector<uint8_t> charset{0};
    for (uint32_t i = 1; i < n; ++i)
        put_card16(&charset, static_cast<uint32_t>(CFF_SID(&strings, PS_namestring(glyphs[i].name))));

    const int32_t private_size = CFF_Private(s, opentype, &private_dict);

    std::vector<uint8_t> string_index;
    // Must come after the first Top DICT and the charset, which add the strings; the rebuilds
    // below add no more.
    put_string_index(&string_index, strings);
    // The 16 bytes are the header (4), the framing of the Name INDEX and of the Top DICT INDEX (5
    // each) and the empty Global Subr INDEX (2).
    const int32_t base = static_cast<int32_t>(string_index.size() + name.size()) + 16;

    // The offsets depend on the Top DICT's own size: rebuild it until the
    // size it was built for is the size it has.
    bool settled = false;
    for (int attempt = 0; attempt < 5 && !settled; ++attempt) {
        int32_t t = static_cast<int32_t>(top.size());
        int32_t charset_offset = t + base;
        // Steps over the charset: with 10 glyphs it has 1 + 2 * 9 = 19 bytes.
        int32_t charstrings_offset = charset_offset + static_cast<int32_t>(2 * n) - 1;
        top.clear();
        CFF_TopDict(s, &strings, opentype, font, charset_offset, charstrings_offset, charstrings_offset + index_size,
                    private_size, &top);
        // If offsets computed for 60 bytes produce a DICT of 61, the next round computes them for
        // 61 and compares again.
        settled = static_cast<int32_t>(top.size()) == t;
    }
    if (!settled) PS_Message("CFF_Write ERROR: Can't choose well offsets", nullptr);

    // The header holds version 1.0, its own length of 4 and an offset size.
    std::vector<uint8_t> file{1, 0, 4, static_cast<uint8_t>(opentype ? 2 : 3)};
    put_single_index(&file, reinterpret_cast<const uint8_t*>(name.data()), name.size());
    put_single_index(&file, top.data(), top.size());
    file.insert(file.end(), string_index.begin(), string_index.end());
    put_card16(&file, 0);
    file.insert(file.end(), charset.begin(), charset.end());
    // From here to the last charstring exactly index_size bytes are written, which is what places
    // the Private DICT where the Top DICT says it is.
    put_card16(&file, n);
    file.push_back(static_cast<uint8_t>(k));
    uint32_t offset = 1;
    put_offset(&file, offset, k);
    for (const Glyph& g : glyphs) put_offset(&file, offset += static_cast<uint32_t>(g.charstring.size()), k);
    for (const Glyph& g : glyphs) file.insert(file.end(), g.charstring.begin(), g.charstring.end());
    file.insert(file.end(), private_dict.begin(), private_dict.end());
    // These bytes follow the Private DICT and lie outside its recorded size, so no offset changes.
    if (!opentype) file.insert(file.end(), {'E', 'N', 'D'});
    PS_write(out, reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size()));
    return 1;
}
