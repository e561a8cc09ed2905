// Glyphs of a TrueType-outline font: each encoded glyph name converted
// once from its Type 1 charstring, in the order the encoding meets them.
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "fontconv/convert/convert_state.h"
#include "fontconv/truetype/t1_to_tt.h"
#include "ps/composite.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

// In the units of a charstring advance: MakeTTF_Glyph takes it as it is, and WrittenGlyph passes
// it through Convert_FUnits for the metrics.
constexpr int32_t NOTDEF_ADVANCE = 700;
// numGlyphs is a 16-bit field.
constexpr int32_t MAX_GLYPHS = 65535;

// A square outline, so that a missing character shows as a box.
void MakeNotdef(TTFFont* font) {
    // Clockwise from the lower left, the direction TrueType fills. The side is 500, which leaves
    // 100 free on either side within the advance of 700.
    static const int32_t corners[4][2] = {{100, 100}, {100, 600}, {600, 600}, {600, 100}};
    GlyphPoint points[4];
    for (int i = 0; i < 4; ++i) points[i] = {uint8_t(i == 0 ? 1 : 2), corners[i][0], corners[i][1], -1, -1};
    const int32_t ends[2] = {3, 4};
    TTF_BeginGlyph();
    MakeTTF_Glyph(font, 1, ends, points, NOTDEF_ADVANCE);
}

// Reads the outline flag and box that TTConv holds for the glyph just made, so it has to run
// before the next TTF_BeginGlyph.
ConvertGlyphMetrics WrittenGlyph(int32_t advance) {
    ConvertGlyphMetrics m;
    m.advance = Convert_FUnits(advance);
    m.hasOutline = TTConv.glyphHasOutline;
    for (int i = 0; i < 4; ++i) m.box[i] = Convert_FUnits(TTConv.glyphBox[i]);
    return m;
}

// Converts the names of one encoding array at a time and notes each code's glyph index in a row.
// It keeps references, so the state and the font data must outlive it.
class GlyphPass {
public:
    GlyphPass(ConvertState& state, const ConvertFontData& data) : state_(state), data_(data) {
        notdef_ = PS_intern(".notdef", 1);
    }

    // Codes 0 .. names.length - 1 of one array into the row.
    void Run(const PSObject& names, uint16_t* row) {
        // With codes 65 and 97 both naming /A, 65 converts the glyph and 97 takes the index stored
        // here. The map is new for each Run, so a name in two arrays gives a glyph for each.
        std::unordered_map<int32_t, uint16_t> met;  // a name met earlier in this pass
        for (uint32_t code = 0; code < names.length && code < 256; ++code) {
            const PSObject& entry = names.value.array[code];
            // A skipped code keeps the row's initial 0, which is the .notdef glyph.
            if (PS_typeof(entry) != PS_NAME || int32_t(entry.value.word) == notdef_) continue;
            int32_t name = int32_t(entry.value.word);
            auto known = met.find(name);
            if (known != met.end()) {
                row[code] = known->second;
                continue;
            }
            uint16_t glyph = Convert(name, int(code));
            met[name] = glyph;
            row[code] = glyph;
        }
    }

private:
    // Gives the glyph index, or 0 when the name has no charstring or the font is full. Run stores
    // that 0 too, so a name is tried once in a pass.
    uint16_t Convert(int32_t name, int code) {
        PSObject* charString = PS_lookup(data_.charStrings, name);
        if (!charString || PS_typeof(*charString) != PS_STRING) return 0;
        // 65535 glyphs have the indices 0 to 65534, so the cast to uint16_t below loses nothing.
        if (TTConv.glyphCount >= MAX_GLYPHS) {
            PS_Message("WARNING: MakeTTF: ", "more than 65535 glyphs, the rest map to .notdef");
            return 0;
        }
        size_t length = 0;
        const char* text = PS_nametext(name, &length);
        std::string glyphName(text ? text : "", text ? length : 0);
        if (TTF_Verbosity & 1) {
            char prefix[48];
            std::snprintf(prefix, sizeof prefix, "MakeTTF: Add code %d /", code);
            PS_Message(prefix, glyphName.c_str());
        }
        TTF_BeginGlyph();
        TTF_CharPath(reinterpret_cast<const uint8_t*>(charString->value.string), int32_t(charString->length));
        TTF_EndGlyph();
        if (TTConv.glyphHasOutline) {
            const int32_t* box = TTConv.glyphBox;
            // The extent is tested as well as the edges: a box from -20000 to 20000 has both edges
            // in range, but a step across it is 40000, more than a signed 16-bit delta holds. The
            // subtraction is done in 64 bits so that it can't overflow. Once set, the flag stays
            // set for the whole font.
            state_.outlinePastRange = state_.outlinePastRange || box[0] < -32768 || box[1] < -32768 ||
                                      box[2] > 32767 || box[3] > 32767 || int64_t(box[2]) - box[0] > 32767 ||
                                      int64_t(box[3]) - box[1] > 32767;
        }
        // Rounded once, so that the glyph and its metrics get the same number.
        const int32_t advance = int32_t(std::lround(TTConv.advance));
        int32_t glyph = MakeTTF_Glyph(state_.font, TTConv.contourCount, TTConv.contourEnds, TTConv.points, advance);
        // The two lists grow together, one entry for each MakeTTF_Glyph, so a glyph's index also
        // finds its name and metrics.
        state_.glyphNames.push_back(glyphName);
        state_.glyphMetrics.push_back(WrittenGlyph(advance));
        return uint16_t(glyph);
    }

    ConvertState& state_;
    const ConvertFontData& data_;
    int32_t notdef_;
};

}  // namespace

// Makes the row on first use, with all 256 entries zero, and returns the same one afterwards. The
// state owns it; high must be a valid index of state.rows.
uint16_t* Convert_Row(ConvertState& state, int high) {
    auto& row = state.rows[size_t(high)];
    if (!row) row.reset(new uint16_t[256]());
    return row.get();
}

void Convert_TrueTypeGlyphs(ConvertState& state, const ConvertFontData& data, const PSObject& encoding) {
    // .notdef has to be the first glyph, since index 0 stands for it in the rows.
    MakeNotdef(state.font);
    state.glyphNames.push_back(".notdef");
    state.glyphMetrics.push_back(WrittenGlyph(NOTDEF_ADVANCE));
    GlyphPass pass(state, data);
    if (!state.twoLevel) {
        pass.Run(encoding, Convert_Row(state, 0));
    } else {
        for (uint32_t high = 0; high < encoding.length && high < CONVERT_ROWS; ++high) {
            const PSObject& element = encoding.value.array[high];
            if (PS_is_arraylike(element)) pass.Run(element, Convert_Row(state, int(high)));
        }
    }
    // loca has one entry more than there are glyphs, giving the end of the last one. The length of
    // glyf is final only here, after the last glyph.
    TTFTable* loca = state.font->slots[TTF_SLOT_LOCA];
    TTFTable* glyf = state.font->slots[TTF_SLOT_GLYF];
    if (loca && glyf) TTF_PutULong(loca, glyf->length);
}
