// The process-wide list of open DVI documents: files from disk and the
// document that stands for the TeX engine's DVI output in memory. Opening
// a path again returns its record, rescanned when the file changed.
//
// Records live for the process (the searches and the preview keep
// pointers to them); the list is never pruned.
#pragma once

#include <cstdint>
#include <string>

#include "dvi/dvi_color_stack.h"
#include "dvi/dvi_document.h"
#include "dvi/dvi_draw.h"
#include "dvi/dvi_page.h"
#include "dvi/dvi_source.h"

// Opens `path` through the cache. Without `engine` a leading '*' is
// dropped and the file is read from disk ("NAME" tries "NAME.dvi" too);
// with it the document is the engine's. Returns nullptr when the file
// cannot be opened or fails its prescan. The state field tells what this
// open did: 0 new, 1 rescanned, 2 activated from the cache, 3 already
// `current`.
DVI_Document* Open_DVI_Document(const std::string& path, DVI_Document* current,
                                const DVI_EngineLink* engine = nullptr);

// The page tables of the engine's DVI buffer copied into the document:
// the pages made so far with their offsets, \count0 values, starting
// colour stacks and backgrounds, and the end of the last page.
void DVI_Take_Engine_Pages(DVI_Document* document, const DVIBUF* buffer);

// The colour stack each page starts with and each page's background,
// from one walk over the specials of all pages: a page drawn first gets
// the colours that the pages before it left. A damaged page is reported
// and the walk goes on. Returns 1.
int DVI_Prescan_Colors(DVI_Document* document, int fd);

// The colours the pages walked so far leave to the next one.
struct DVI_ColorScan {
    DVI_ColorStack stack;
    std::string background;
};
// Walks the page at `source`'s position, following its colour and
// background specials in `scan`; false (with `error`) at a damaged page,
// whose specials up to the damage are followed.
bool DVI_Scan_Page_Colors(DVI_ColorScan* scan, DVI_Source* source, std::string* error);

// The page's bytes from its bop on: the engine's buffer, or the file when
// it is still the version scanned (then *fd is open, for the caller to
// close). False, reported, when the file changed or vanished.
bool DVI_Open_Page_Source(DVI_Document* document, int page, DVI_Source* source, int* fd);

// Walks one page with scan type 1..7; hooks receive what the scan finds.
// Scan type 2 renews the document's header string and literal headers.
int DVI_Scan_Page(DVI_Document* document, int page, int scan, const DVI_ScanHooks& hooks = {});

// Draws one page into `target`; a rewritten file is prescanned again
// first. Pages outside the document draw nothing. Returns 1.
int Redraw_DVI_Page(DVI_Document* document, int page, int32_t h_start, int32_t v_start,
                    double hdiv, double vdiv, const DVI_DrawTarget* target,
                    int max_chars = DVI_DEFAULT_MAX_CHARS);

// Makes a document ready to be walked page by page: a file that a TeX run
// rewrote since its last prescan is prescanned again. The engine's
// document is always ready. False when the file cannot be opened (nothing
// changed then).
bool DVI_Rescan_If_Changed(DVI_Document* document);

// Forgets every document (tests start from an empty cache).
void DVI_Document_Cache_Clear();
