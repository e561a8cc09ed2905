// The glyph maps the prolog's "PDF.LoadToUnicodeMap" supplies: glyph
// names to Unicode values for SVG text and the ToUnicode CMaps.
#include "ps/dict.h"
#include "ps/message.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_prolog.h"
#include "writers/pdfwrite_text.h"

namespace {

// Both maps are set together once a load passes its checks, so they are either both null or both
// dictionaries.
PSDict* glyph_map = nullptr;
PSDict* no_cmap_needed = nullptr;

constexpr const char* NO_CMAP = " - Can't generate ToUnicode CMAP.";

}  // namespace

PSDict* PDFWrite_GlyphMap() { return glyph_map; }
PSDict* PDFWrite_NoCMapNeeded() { return no_cmap_needed; }

void PDFWrite_ForgetUnicodeMaps() { glyph_map = no_cmap_needed = nullptr; }

int PDFWrite_LoadUnicodeMaps() {
    // Dropping the old maps first means a failed load leaves none rather than the previous ones.
    PDFWrite_ForgetUnicodeMaps();
    const int base = PS_ocount;
    if (!PDFWrite_RunNamed("PDF.LoadToUnicodeMap", 0)) return 0;
    if (PS_ocount != base + 2) {
        PS_Message("ERROR: `PDF.LoadToUnicodeMap' returns wrong number of arguments", NO_CMAP);
        // Surplus results are cut off, but a stack already below base is not raised, which would
        // bring dead slots back.
        if (PS_ocount > base) PS_ocount = base;
        return 0;
    }
    // Both objects are copied out before the pop; needless was pushed last.
    const PSObject map = PS_top(1), needless = PS_top(0);
    PS_ocount = base;
    if (PS_typeof(map) != PS_DICT || PS_typeof(needless) != PS_DICT) {
        PS_Message("ERROR: `PDF.LoadToUnicodeMap' returns wrong argument type", NO_CMAP);
        return 0;
    }
    glyph_map = map.value.dict;
    no_cmap_needed = needless.value.dict;
    return 1;
}
