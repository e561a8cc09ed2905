// The page size a DVI document asks for with a "papersize=WIDTH,HEIGHT"
// special on its first page, as dvips reads it, and the paper single pages
// ask for in their PostScript.
#pragma once

#include <string>

#include "ps/paper_size.h"

struct DVI_Document;

// The largest side a papersize special may ask for: 200 inches, the
// largest page a PDF file has.
constexpr double PAPER_SIDE_LIMIT = 14400;

// The last papersize special of the first page, or the installation's
// paper (also when the file is no longer the version that was scanned).
// Reads the engine's buffer for a document the engine makes. A size with
// a side above the limit is reported and not taken.
PaperSize Paper_SizeOf(const DVI_Document* document);

// The paper a "ps:" special asks for with setpagedevice's PageSize (the
// last one it asks for), as standalone's pages do: "<< /PageSize [w h] >>
// setpagedevice 0 0 bop". False when it asks for none, or for a size with
// a side above the limit (reported).
bool Paper_AskedBySpecial(const std::string& special, PaperSize* size);

// The paper page (0-based) is drawn on where pages ask for their own: the
// last one this page asks for, else the one the nearest page before it
// asked for, since on gs, where dvips's pages come out, a page size asked
// for holds until another is. False when neither asked: the page is on
// the document's paper. Remembered in the document per page.
bool Paper_AskedByPages(DVI_Document* document, int page, PaperSize* size);
