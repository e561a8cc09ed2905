// The source texts a freshly drawn page's stop points are completed
// against (their columns, math marks and the stop points between words).
//
// Joining a source into one text and finding its formulas takes as long
// as the document is long, and a paint after each key draws a page again:
// an editor's buffer is therefore made into a text once and kept; after
// an edit only its lines from the first changed one on are read again and
// only the formulas the change can reach are looked for. A file that no buffer holds
// is read from disk again for each page, as another program may change it.
#pragma once

#include "dvi/source_text.h"

// A lookup for one page's completion.
SourceTextLookup Page_Source_Texts();
