#include "fontconv/type1/font_file.h"

#include <cstring>

#include "fontconv/type1/cff_writer.h"
#include "fontconv/type1/font_subset.h"
#include "fontconv/type1/rebuilt_font.h"
#include "fontconv/type1/subset_marking.h"
#include "fontconv/type1/type1_dump.h"
#include "ps/message.h"

namespace {

// Large (its charstring buffer): one for the process.
FontSubset subset;

// eexec readers read past "closefile": the customary 512 zeros keep what
// follows out of their buffer, and cleartomark takes the private part's mark.
void put_trailer(PSStream* out) {
    Dump_Text(out, "\n");
    for (int line = 0; line < 8; ++line)
        Dump_Text(out, "0000000000000000000000000000000000000000000000000000000000000000\n");
    Dump_Text(out, "cleartomark\n");
}

}  // namespace

bool FontFile_Write(PSDict* font, FontFileFormat format, PSStream* out) {
    PSObject* name = FontSubset_Lookup(font, "FontName");
    if (!name || PS_typeof(*name) != PS_NAME) {
        PS_Message("WARNING: Inconsistent font: ", "No FontName");
        return false;
    }
    FontSubset_Reset(&subset, FONT_SUBSET_PDF_BUFFER);
    if (!FontSubset_Fill(&subset, font)) return false;
    bool ok = true;
    if (format == FONT_FILE_PFA) {
        FontSubset_MarkAll(&subset, SUBSET_ANALYSE);
        Dump_Font(&subset, PS_dictobject(font), out, true, true);
        put_trailer(out);
    } else {
        FontSubset_MarkAll(&subset, SUBSET_TYPE2);
        PSDict* rebuilt = FontSubset_RebuiltFont(&subset, static_cast<int32_t>(name->value.word));
        ok = rebuilt && CFF_Write(&subset, rebuilt, out, nullptr, nullptr) == 1;
        if (!ok) PS_Message("WARNING: Inconsistent font: ", "no glyph could be converted");
    }
    FontSubset_ClearMarks(&subset);
    return ok;
}
