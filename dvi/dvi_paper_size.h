// The page size a DVI document asks for with a "papersize=WIDTH,HEIGHT"
// special on its first page, as dvips reads it.
#pragma once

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
