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

#include <string>

#include "dvi/source_text.h"

// A lookup for one page's completion.
SourceTextLookup Page_Source_Texts();

// While the program is idle: the kept text of the buffer that holds file
// made or brought up to date, so that the first page of it drawn after a
// key does not wait for it (some 12 ms at 10,000 lines); the texts of
// buffers since closed are dropped.
void Preview_Prepare_Source_Text(const std::string& file);
