// The OpenType flavour: every glyph of the font converted to a Type 2
// charstring and written as the 'CFF ' table, and the Unicode rows that
// reach those glyphs from the encoding.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "fontconv/convert/convert_state.h"
#include "fontconv/convert/standard_unicode.h"
#include "fontconv/convert/ttf_table_filter.h"
#include "fontconv/type1/cff_writer.h"
#include "fontconv/type1/font_subset.h"
#include "fontconv/type1/type2_convert.h"
#include "graphics/font_standard_encoding.h"
#include "ps/composite.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

// The subset record is large (its output buffer alone is 40 KB): one for
// the process, as the conversion runs one font at a time.
FontSubset Subset;

// On false the box may be partly filled, so the caller uses it only on true. Values are rounded
// and limited to 16 bits.
bool ReadBBox(PSDict* font, int32_t box[4]) {
    PSObject* bbox = Convert_Lookup(font, "FontBBox");
    if (!bbox || !PS_is_arraylike(*bbox) || bbox->length != 4) return false;
    for (int i = 0; i < 4; ++i) {
        const PSObject& e = bbox->value.array[i];
        if (PS_typeof(e) == PS_INTEGER) box[i] = Convert_FUnits(e.value.integer);
        else if (PS_typeof(e) == PS_REAL) box[i] = Convert_FUnits(e.value.real);
        else return false;
    }
    return true;
}

// The glyph's outline box is followed on its own, then added to the
// font's box.
void ConvertGlyph(int32_t index, std::unordered_map<int32_t, ConvertGlyphMetrics>& metrics) {
    FontSubset* s = &Subset;
    PSKey key = s->CharStrings->entries[index].key;
    // Only glyphs keyed by a name are converted; the metrics map below uses that name as its key.
    if (PS_key_is_int(key)) return;
    const bool fontBoxSet = s->FontBoxSet;
    int32_t fontBox[4];
    std::copy(s->FontBox, s->FontBox + 4, fontBox);
    // With the flag cleared, its state after the conversion tells whether this glyph drew an
    // outline, and FontBox then holds that glyph's box alone.
    s->FontBoxSet = false;
    const bool converted = RecomputeGlyphToT2(s, index);
    ConvertGlyphMetrics m;
    m.advance = Convert_FUnits(s->AdvanceWidth);
    m.hasOutline = s->FontBoxSet;
    if (m.hasOutline)
        for (int i = 0; i < 4; ++i) m.box[i] = Convert_FUnits(s->FontBox[i]);
    // The union of both boxes: font box 0 -200 1000 800 with glyph box -20 0 500 820 gives -20
    // -200 1000 820.
    if (fontBoxSet && m.hasOutline) {
        s->FontBox[0] = std::min(s->FontBox[0], fontBox[0]), s->FontBox[1] = std::min(s->FontBox[1], fontBox[1]);
        s->FontBox[2] = std::max(s->FontBox[2], fontBox[2]), s->FontBox[3] = std::max(s->FontBox[3], fontBox[3]);
    } else if (fontBoxSet) {
        // A glyph without an outline, such as a space, must leave the font's box as it was.
        std::copy(fontBox, fontBox + 4, s->FontBox);
    }
    s->FontBoxSet = fontBoxSet || m.hasOutline;
    // This exit comes after the font box is put back, so a failed glyph does not lose it. Such a
    // glyph gets no used mark and no metrics.
    if (!converted) return;
    if (PSObject* stored = PS_lookup(s->NewCharStrings, key)) UsedMark_Set(*stored);
    metrics[int32_t(key)] = m;
}

}  // namespace

// Glyphs are converted first, because CFF_Write needs their charstrings and the final font box.
// The glyph order it returns then fixes the order of hmtx, glyphNames and glyphMetrics, which must
// agree index by index.
int32_t Add_CFFTable(ConvertState& state, PSDict* fontDict, const ConvertFontData& data,
                     const TTFConvertStyle& style, const std::string& fullName) {
    PS_Message("PFB-OTF: ", "Add_CFFTable begin");
    FontSubset* s = &Subset;
    FontSubset_Reset(s, FONT_SUBSET_OPENTYPE_BUFFER);
    FontSubset_Fill(s, fontDict);
    s->Trace = (TTF_Verbosity & 8) ? 1 : 0;
    int32_t declared[4] = {};
    bool haveBBox = ReadBBox(fontDict, declared);
    // A readable FontBBox is the starting box, so outlines can widen it but never shrink it.
    if (haveBBox) {
        for (int i = 0; i < 4; ++i) s->FontBox[i] = declared[i];
        s->FontBoxSet = true;
    }

    int slot = -1;
    if (int32_t error = TTF_OpenTableFilter(TTF_Tag("CFF "), state.font, &slot)) {
        PS_Message("ERROR: ", "Can't create TTF Table creation filter");
        return error;
    }
    TTFTable* hmtx = TTF_SlotTable(state.font, TTF_SLOT_HMTX, TTF_Tag("hmtx"));

    std::unordered_map<int32_t, ConvertGlyphMetrics> metrics;
    PS_dictinorder(s->CharStrings);
    // The index found here is compared with positions in the loop below, so the entries must not
    // move in between. The .notdef glyph is converted first and then skipped; a font without one
    // only draws a warning.
    int notdef = PS_known(s->CharStrings, s->NotdefName);
    if (notdef < 0) PS_Message("WARNING: ", "There is no `.notdef' glyph");
    else ConvertGlyph(notdef, metrics);
    for (int32_t i = 0; i < s->CharStrings->length; ++i)
        if (i != notdef) ConvertGlyph(i, metrics);
    s->SubrCount = 0;  // the Type 2 charstrings carry their subroutines inline

    int32_t* box = state.box;
    // The rounded box goes into the shared state, where the tables describing the whole font take
    // their extents from it.
    if (s->FontBoxSet)
        for (int i = 0; i < 4; ++i) box[i] = Convert_FUnits(s->FontBox[i]);
    // A difference means some outline reaches past the declared box; the wider one is used.
    if (haveBBox && (box[0] != declared[0] || box[1] != declared[1] || box[2] != declared[2] || box[3] != declared[3])) {
        // Both boxes hold 16-bit values, so the eight numbers take at most six characters each and
        // fit.
        char text[128];
        std::snprintf(text, sizeof text, "[%d %d %d %d] -> [%d %d %d %d]", declared[0], declared[1], declared[2],
                      declared[3], box[0], box[1], box[2], box[3]);
        PS_Message("WARNING: Fixed FontBBox: ", text);
    }

    CFFOpenType opentype{data.version, fullName, style.familyName, style.weight, {box[0], box[1], box[2], box[3]},
                         state.disableForceBold};
    std::vector<int32_t> order;
    CFF_Write(s, fontDict, PS_fileptr(slot), &opentype, &order);
    PS_closefile(slot);

    // CFF_Write fills order with name ids, the same keys ConvertGlyph stored the metrics under.
    for (int32_t name : order) {
        size_t length = 0;
        const char* text = PS_nametext(name, &length);
        state.glyphNames.emplace_back(text ? text : "", text ? length : 0);
        auto m = metrics.find(name);
        // A glyph with no stored metrics still takes its place, with advance 0 and no outline, so
        // that later indices do not shift.
        const ConvertGlyphMetrics g = m == metrics.end() ? ConvertGlyphMetrics{} : m->second;
        state.glyphMetrics.push_back(g);
        // The left side bearing of a CFF glyph is its outline's xMin.
        TTF_PutUShort(hmtx, uint32_t(g.advance));
        TTF_PutUShort(hmtx, uint32_t(g.hasOutline ? g.box[0] : 0));
    }
    PS_Message("PFB-OTF: ", "Add_CFFTable End");
    return 0;
}

void Convert_OpenTypeRows(ConvertState& state, const PSObject& encoding) {
    PS_Message("PFB-OTF: ", "Make Encoding vector");
    std::unordered_map<std::string, uint16_t> glyphOf;
    // Going from the last glyph to the first lets the lowest index win for a repeated name: at 3
    // and 7, the map keeps 3.
    for (size_t g = state.glyphNames.size(); g-- > 0;) glyphOf[state.glyphNames[g]] = uint16_t(g);
    auto glyphOfName = [&](const PSObject& o) -> uint16_t {
        // Anything that is not a name, or names no output glyph, maps to glyph 0.
        if (PS_typeof(o) != PS_NAME) return 0;
        auto found = glyphOf.find(Convert_ObjectText(o));
        return found == glyphOf.end() ? 0 : found->second;
    };

    // In a two-level encoding the outer index is the high byte and the inner one the low byte:
    // entry 0x10 of element 0x04 is U+0410. Elements that are not arrays are skipped and create no
    // row.
    if (state.twoLevel) {
        for (uint32_t high = 0; high < encoding.length && high < CONVERT_ROWS; ++high) {
            const PSObject& element = encoding.value.array[high];
            if (!PS_is_arraylike(element)) continue;
            uint32_t count = element.length;
            // A row has 256 slots, so a longer element is reported and its surplus ignored.
            if (count > 256) {
                char text[64];
                std::snprintf(text, sizeof text, "Invalid size = %u of slot %u", count, high);
                PS_Message("ERROR-PFB-OTF: ", text);
                count = 256;
            }
            uint16_t* row = Convert_Row(state, int(high));
            for (uint32_t low = 0; low < count; ++low) row[low] = glyphOfName(element.value.array[low]);
        }
        return;
    }

    // Code c is reachable at U+F000 + c, codes below 32 also as themselves,
    // and each glyph StandardEncoding names at its Unicode value.
    uint16_t* privateRow = Convert_Row(state, 0xF0);
    for (uint32_t code = 0; code < encoding.length && code < 256; ++code) {
        uint16_t glyph = glyphOfName(encoding.value.array[code]);
        privateRow[code] = glyph;
        // Code 10 is thus reachable at both U+F00A and U+000A, while code 65 gets U+F041 here.
        // Codes without a glyph are left out, so they do not create row 0.
        if (code < 32 && glyph) Convert_Row(state, 0)[code] = glyph;
    }
    // Glyph 0 is passed over, as 0 in a row already means no glyph.
    for (size_t g = 1; g < state.glyphNames.size(); ++g) {
        for (int code = 0; code < 256; ++code) {
            const char* standard = Font_StandardGlyphName(code);
            uint16_t unicode = Convert_StandardUnicode(code);
            if (!standard || !unicode || state.glyphNames[g] != standard) continue;
            // The Unicode value is split into row and slot: U+2019 goes to row 0x20, slot 0x19.
            // The inner loop runs on after a match, so a name standing at several codes is entered
            // for each. These entries replace earlier ones in the same slot.
            Convert_Row(state, unicode >> 8)[unicode & 0xFF] = uint16_t(g);
        }
    }
}
