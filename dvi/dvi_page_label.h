// Page numbers given as labels, for the label lookups of the preview and
// the viewer when no hypertext anchor has the label's name.
#pragma once

#include <string>

#include "dvi/dvi_document.h"

// The decimal number at the start of `text` (an optional sign, then
// digits; none gives 0), kept within the int range.
int Leading_Number(const char* text);

// "page=N" is the absolute 0-based page N; any other text of five or more
// characters names the first page whose \count0 is the number after its
// first five ("page.3"). -1 when there is no such page.
int DVI_Page_By_Number(const DVI_Document* document, const std::string& text);
