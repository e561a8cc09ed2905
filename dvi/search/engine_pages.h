// The engine's document grows while it is searched: a search that runs
// past the pages typeset so far asks the engine for the next one.
#pragma once

#include "dvi/dvi_document.h"

// Lets the engine typeset `count` pages more (fewer at the document's
// end). False for a document on disk, an engine that has finished, or one
// that stopped without a new page.
bool More_Engine_Pages(DVI_Document* document, int count = 1);

// Lets the engine typeset the rest of the document: an export or a print
// takes the whole document, not only the pages the preview asked for so
// far (after an edit the engine stops at the page typed on).
void All_Engine_Pages(DVI_Document* document);
