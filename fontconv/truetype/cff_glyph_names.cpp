// Glyph names of an OpenType font taken from its CFF charset.
#include "fontconv/truetype/cff_reader.h"
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/vm.h"

int CFF_LoadGlyphNames(const uint8_t* table, uint32_t size, int32_t glyphCount, std::vector<int32_t>* nameIds) {
    PS_Message("WARNING: Loading post info from CFF table ... ", nullptr);
    CffReader reader;
    // On failure the caller's list is left as it was, because it is only filled further down.
    if (!CFF_Scan(&reader, table, size) || reader.fonts.empty()) return 0;
    const CffFontRecord& font = reader.fonts[0];
    // A negative glyphCount gives an empty list, and the loop below then does not run.
    nameIds->assign(size_t(glyphCount > 0 ? glyphCount : 0), 0);
    for (int32_t i = 0; i < glyphCount; ++i) {
        // The charset can be shorter than the CharStrings: with 300 glyphs and a predefined set of
        // 229, glyphs 229 to 299 become "Unknown".
        bool named = uint32_t(i) < font.charStrings.count && size_t(i) < font.charset.size();
        (*nameIds)[size_t(i)] = PS_intern(named ? CFF_String(&reader, font.charset[size_t(i)]) : "Unknown", 1);
    }
    return 1;
}

int CFF_LoadPostArray(const uint8_t* table, uint32_t size, int32_t glyphCount, PSDict* dict) {
    std::vector<int32_t> names;
    if (!CFF_LoadGlyphNames(table, size, glyphCount, &names)) return 0;
    PSObject array = PS_newarray(uint32_t(names.size()));
    if (!array.value.array) return 0;
    for (size_t i = 0; i < names.size(); ++i) array.value.array[i] = PS_make_name(names[i], false);
    return PS_def(dict, PS_intern("Post", 1), array) ? 1 : 0;
}
