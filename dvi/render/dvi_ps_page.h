// One DVI page drawn through the PostScript interpreter, with everything
// the document brings kept inside the page: the document's headers and
// the page run inside save and restore, so that what the document defined
// ends with the page (a job of many pages runs the headers once, in a
// level the pages nest in: DVI_PS_DocumentLevel); the interpreter is in the safe mode for the whole
// drawing (specials, headers, figures and whatever they call), reading
// only the TeX tree and the document's own folder; document content has
// the time limit of the safe mode. Every program that draws DVI pages
// through the interpreter draws them here.
#pragma once

#include <cstdint>

#include "dvi/render/dvi_ps_target.h"

struct DVI_Document;
struct TeXFont;

struct DVI_PSPageResult {
    bool drawn = false;      // the page was walked (a save level was free)
    bool timed_out = false;  // document content ran past the time limit
};

// Draws `page` (0-based) of the document into the started interpreter
// with the prolog loaded, as Redraw_DVI_Page does (origin and divisors the
// same). A page whose content ran out of time is drawn to the end without
// the rest of its content and reported.
DVI_PSPageResult DVI_PS_Draw_Page(DVI_Document* document, int page, int32_t h_start, int32_t v_start,
                                  double hdiv, double vdiv, const DVI_PSTargetOptions* options);

// Loads `font`, one the document's pages select (Next_Untried_DVI_Font),
// as a page's drawing would load it (with the page set-up in effect), so
// that the first page drawn with it does not wait for it. A font without
// an outline is only marked tried: its bitmaps wait for its page.
void DVI_PS_Load_Font_Ahead(DVI_Document* document, TeXFont* font);

// While one is alive, the headers of `document` run once, as its first
// page drawn starts, in a save level of their own that the pages' levels
// nest in, as dvips puts them before the pages of its file: what they
// define is there for every page, and what a page defines still ends with
// the page. A job drawing many pages of one document keeps one (the
// headers of a LaTeX document, read and run with every page, were a tenth
// of a long export, and what they made in global VM grew with each page);
// its end restores the level. Other documents' pages, and every page when
// no level was free, run the headers in their own level as without it.
// The job draws no page of the document after it.
class DVI_PS_DocumentLevel {
public:
    explicit DVI_PS_DocumentLevel(DVI_Document* document);
    ~DVI_PS_DocumentLevel();
    DVI_PS_DocumentLevel(const DVI_PS_DocumentLevel&) = delete;
    DVI_PS_DocumentLevel& operator=(const DVI_PS_DocumentLevel&) = delete;
};
