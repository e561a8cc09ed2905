// The conversion driver: checks the font, builds the glyphs in the chosen
// flavour, adds the describing tables and writes the file.
#include "fontconv/convert/convert_to_ttf.h"

#include <cstring>
#include <strings.h>

#include "fontconv/convert/convert_naming.h"
#include "fontconv/convert/convert_settings.h"
#include "fontconv/convert/convert_state.h"
#include "fontconv/truetype/t1_to_tt.h"
#include "fontconv/truetype/ttf_write.h"
#include "graphics/font_standard_encoding.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/vm.h"

namespace {

// StandardEncoding as the interpreter defines it, which seac's codes
// refer to; a table of our own when no dictionary on the stack has it.
PSObject StandardEncoding() {
    int32_t id = PS_intern("StandardEncoding", 1);
    if (PSDict* where = PS_where(id))
        if (PSObject* found = PS_lookup(where, id); found && PS_is_arraylike(*found) && found->length == 256) return *found;
    PSObject table = PS_newarray(256);
    if (!table.value.array) return PS_make_null();
    for (int code = 0; code < 256; ++code) {
        const char* name = Font_StandardGlyphName(code);
        table.value.array[code] = PS_make_name(PS_intern(name ? name : ".notdef", 1), false);
    }
    return table;
}

int32_t Inconsistent(const char* reason) {
    PS_Message("Convert to TTF ERROR: Inconsistent font: ", reason);
    return PSE_invalidfont;
}

// What no reader takes: a font of no glyph but .notdef (a CFF of one
// glyph is refused outright), and TrueType outlines past the glyf table's
// 16-bit coordinates and steps between points, which would be written
// wrapped round. (Advances and side bearings are held at the ends of
// their range instead; CFF outlines have the room.)
const char* NoReaderTakes(const ConvertState& state) {
    if (state.glyphNames.size() < 2) return "it has no glyph but .notdef";
    if (state.outlinePastRange) return "a glyph's outline reaches past TrueType's coordinates";
    return nullptr;
}

}  // namespace

bool Convert_IsOpenTypeName(const char* fileName) {
    if (!fileName) return false;
    const char* dot = std::strrchr(fileName, '.');
    return dot && strcasecmp(dot + 1, "otf") == 0;
}

int32_t Convert_to_TTF(PSDict* fontDict, const PSObject& encoding, PSStream* out, int symbol,
                       const TTFConvertStyle& style) {
    ConvertState state;
    state.openType = Convert_IsOpenTypeName(out ? out->name : nullptr);
    state.symbol = symbol != 0;
    if (state.openType) PS_Message("Convert_to_TTF:", " Generating OpenType (OTF) font file.");
    bool processHints = Convert_Setting("ProcessHints", 1) != 0;
    state.disableForceBold = Convert_Setting("DisableForceBold", 1) != 0;

    ConvertFontData data;
    if (const char* reason = Convert_ReadFontData(fontDict, &data)) return Inconsistent(reason);
    ConvertNames names = Convert_StyleNames(style.familyName, data.fullName, style.weight, style.italic);

    TTF_OpenTypeMode = state.openType;
    TTF_BeginConversion(fontDict, data.charStrings, data.subrs, data.otherSubrs, StandardEncoding(), data.lenIV,
                        data.slant, processHints);
    TTF_SetZones(data.blueValues.data(), int32_t(data.blueValues.size()), data.otherBlues.data(),
                 int32_t(data.otherBlues.size()), data.blueFuzz);
    state.font = TTF_NewFont();
    if (!state.font) return PSE_VMerror;

    for (uint32_t i = 0; i < encoding.length; ++i)
        if (PS_is_arraylike(encoding.value.array[i])) state.twoLevel = true;

    int32_t result = 0;
    if (state.openType) {
        result = Add_CFFTable(state, fontDict, data, style, names.fullName);
        if (result == 0) Convert_OpenTypeRows(state, encoding);
    } else {
        Convert_TrueTypeGlyphs(state, data, encoding);
        state.box[0] = Convert_FUnits(TTConv.xMin), state.box[1] = Convert_FUnits(TTConv.yMin);
        state.box[2] = Convert_FUnits(TTConv.xMax), state.box[3] = Convert_FUnits(TTConv.yMax);
    }
    if (result == 0)
        if (const char* reason = NoReaderTakes(state)) result = Inconsistent(reason);
    if (result == 0) {
        Convert_WriteTables(state, data, style, names.style, names.fullName);
        if (MakeTTF_Write(state.font, out) != 0) result = PSE_ioerror;
    }
    PS_Message("MakeTTF: ", "free GlyfName");
    PS_Message("MakeTTF: ", "free UniMap's");
    PS_Message("MakeTTF: ", "The End");
    TTF_FreeFont(state.font);
    return result;
}
