// The draw target over the PostScript interpreter: what a DVI page asks
// for becomes calls of the prolog's procedures ("bop", "eop", "rectfill*",
// "TeXcolor<model>", "@beginspecial" ...). Names from the DVI data (font
// names, colour models and words) are handed over as name objects and
// numbers as numbers; only the PostScript that specials carry is run as
// text, in the interpreter's safe mode.
//
// Characters go to the show engine's Show_StringAt, with the font made
// current by Select_DVI_Font whenever the font or size changes.
#pragma once

#include <cstdint>

#include "dvi/dvi_draw.h"


struct DVI_PSTargetOptions {
    uint32_t page_rgb = 0xFFFFFF;   // the preview's page colour
    uint32_t text_rgb = 0x000000;   // what "Default" sets
    bool fill_page = false;         // fill pages without a background
    double device_factor = 1.0;
};

// A target whose procedures run in the started interpreter; `options`
// must outlive it.
DVI_DrawTarget DVI_PS_Target(const DVI_PSTargetOptions* options);

// Sets a colour: "Default", '"' PostScript, a named colour
// word, or a model word with its values (run as TeXcolor<model>).
// Returns 0 or the interpreter's error id.
int32_t DVI_PS_Set_Color(const char* spec, const DVI_PSTargetOptions* options);
