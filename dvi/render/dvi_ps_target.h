// The draw target over the PostScript interpreter: what a DVI page asks
// for becomes calls of the prolog's procedures ("DVIbop", "eop",
// "@beginspecial" ...). Names from the DVI data (font names, colour models
// and words) are handed over as name objects and numbers as numbers; only
// the PostScript that specials carry is run as text, in the interpreter's
// safe mode and as document content (its time counts against the page's
// limit).
//
// The target never calls its own procedures through names a document can
// redefine: operators are taken from systemdict, the prolog's procedures
// from a table taken before the page's document content runs. Colour
// words (a named colour, TeXcolor<model>) are the document's to define
// and run as document content.
//
// Characters go to the show engine's Show_StringAt, with the font made
// current by Select_DVI_Font whenever the font or size changes. Rules are
// drawn by systemdict's operators as the prolog's rectfill* draws them.
#pragma once

#include <cstdint>

#include "dvi/dvi_draw.h"


struct DVI_PSTargetOptions {
    uint32_t page_rgb = 0xFFFFFF;   // the preview's page colour
    uint32_t text_rgb = 0x000000;   // what "Default" sets
    bool fill_page = false;         // fill pages without a background
    double device_factor = 1.0;
    // The frames of exported links whose html: anchor has "pdf" keys:
    // with links coloured one point wide in link_rgb; else, with
    // pdf_borders, the border and colour the keys ask for (checked); else
    // none. Links without such keys are never framed.
    bool links_coloured = false;
    uint32_t link_rgb = 0;
    bool pdf_borders = false;
    // The page's TeX fonts make no bitmaps now: Lokadis makes no file
    // while they bind (making is always on again after, as the preview has
    // it), and the prolog leaves a font still to be made out of the page
    // (DVIdeferbitmaps) for the program to make after the paint. What the
    // page's own PostScript looks up is made as always.
    bool bitmap_fonts_later = false;
};

// A target whose procedures run in the started interpreter; `options`
// must outlive it.
DVI_DrawTarget DVI_PS_Target(const DVI_PSTargetOptions* options);

// Takes the prolog's procedures ("DVIbop", "eop", "fillpage",
// "findDVIfont", the @ procedures of figures, "ImportPSFile") from TeXDict
// and the per-page procedure from internaldict, and the operators a rule
// is drawn with from systemdict. Call it while no document
// content has run since the prolog was loaded. False (reported) without a
// loaded prolog. A page start takes them when nobody did.
bool DVI_PS_Take_Prolog();

// Forgets the table (the prolog is about to be reloaded or was restored away).
void DVI_PS_Forget_Prolog();

// Runs a procedure of the table, or a systemdict operator: 0 or the error.
int32_t DVI_PS_Run_Prolog(const char* name);
int32_t DVI_PS_Run_Operator(const char* name);

// Sets a colour: "Default", '"' PostScript, a named colour
// word, or a model word with its values (run as TeXcolor<model>).
// Returns 0 or the interpreter's error id.
int32_t DVI_PS_Set_Color(const char* spec, const DVI_PSTargetOptions* options);
