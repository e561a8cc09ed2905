/*
 * Turns a font's used codes into marks on its CharStrings and hands each newly marked glyph to the
 * worker that the chosen SubsetWork selects. ChooseWork settles the kind of work first; MarkUsed
 * or MarkAll then clears the old marks before setting new ones, so one run does not inherit the
 * marks of another. The marks also tell which glyphs are done already, which is why MarkUsed tests
 * them before working. SubsetTag is left as a checksum for a subset and as 0 for the whole font.
 */
#include "fontconv/type1/subset_marking.h"

#include <cstring>
#include <zlib.h>

#include "fontconv/type1/charstring_analysis.h"
#include "fontconv/type1/charstring_rebuild.h"
#include "fontconv/type1/type2_convert.h"
#include "ps/names.h"

namespace {

// The operand count is reset so that operands left by one glyph cannot reach the next.
void work_on(FontSubset* s, int index, SubsetWork work) {
    s->StackCount = 0;
    switch (work) {
    case SUBSET_TYPE2: RecomputeGlyphToT2(s, index); break;
    case SUBSET_REBUILD: RecomputeGlyph(s, index); break;
    case SUBSET_ANALYSE: {
        PSKey key = s->CharStrings->entries[index].key;
        if (key >= 0) ProcessGlyph(s, static_cast<int32_t>(key), ANALYSE_MARK);
        break;
    }
    }
}

// The glyph name of a used code, or -1.
int32_t name_of_code(FontSubset* s, const UsedCodes& table, int code) {
    // With a names table the Encoding is not consulted, and its elements stay unmarked.
    if (table.names) return table.names[code];
    if (PS_typeof(s->Encoding) != PS_ARRAY || static_cast<uint32_t>(code) >= s->Encoding.length) return -1;
    // A reference, so that the mark lands in the array itself and not in a copy.
    PSObject& element = s->Encoding.value.array[code];
    if (PS_typeof(element) != PS_NAME) return -1;
    UsedMark_Set(element);
    return static_cast<int32_t>(element.value.word);
}

}  // namespace

bool FontSubset_IsMultipleMaster(PSDict* font) {
    return FontSubset_Lookup(font, "WeightVector") && FontSubset_Lookup(font, "Blend") &&
           FontSubset_Lookup(font, "$Blend");
}

SubsetWork FontSubset_ChooseWork(PSDict* font, bool always_recompute, bool compress_fonts) {
    if (compress_fonts) return SUBSET_TYPE2;
    if (always_recompute || FontSubset_IsMultipleMaster(font)) return SUBSET_REBUILD;
    return SUBSET_ANALYSE;
}

void FontSubset_MarkUsed(FontSubset* s, const UsedCodes* tables, int count, SubsetWork work, bool without_notdef) {
    FontSubset_ClearMarks(s);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (int t = 0; t < count; ++t) {
        for (int code = 0; code < 256; ++code) {
            if (!tables[t].used[code]) continue;
            int32_t name = name_of_code(s, tables[t], code);
            int index = name < 0 ? -1 : PS_known(s->CharStrings, name);
            if (index < 0) continue;
            PSObject& glyph = s->CharStrings->entries[index].value;
            // A glyph met before, through another code or table or as a part of a seac glyph, is
            // neither worked on nor added to the CRC again.
            if (UsedMark_Test(glyph)) continue;
            size_t length = 0;
            const char* text = PS_nametext(name, &length);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(length));
            UsedMark_Set(glyph);
            work_on(s, index, work);
        }
    }
    if (!without_notdef) {
        int index = PS_known(s->CharStrings, s->NotdefName);
        if (index >= 0) {
            UsedMark_Set(s->CharStrings->entries[index].value);
            work_on(s, index, work);
        }
    }
    // 0 is kept for the whole font, as MarkAll sets it.
    s->SubsetTag = crc ? static_cast<uint32_t>(crc) : 1;
}

void FontSubset_MarkAll(FontSubset* s, SubsetWork work) {
    FontSubset_ClearMarks(s);
    PS_dictinorder(s->CharStrings);
    for (int32_t index = 0; index < s->CharStrings->length; ++index) {
        PSObject& glyph = s->CharStrings->entries[index].value;
        if (PS_key_is_int(s->CharStrings->entries[index].key) || PS_typeof(glyph) != PS_STRING) continue;
        UsedMark_Set(glyph);
        work_on(s, index, work);
    }
    if (PS_typeof(s->Encoding) == PS_ARRAY)
        for (uint32_t code = 0; code < s->Encoding.length; ++code) {
            PSObject& element = s->Encoding.value.array[code];
            if (PS_typeof(element) == PS_NAME && PS_known(s->CharStrings, static_cast<int32_t>(element.value.word)) >= 0)
                UsedMark_Set(element);
        }
    s->SubsetTag = 0;
}
