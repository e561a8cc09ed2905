// Records built from the parse tree of one entry, as btparse returns it
// with no string processing: every value part arrives as written, with
// its kind (string, number or macro).
#pragma once

#include <btparse.h>

#include "apps/refkeep/bib_records.h"

// A regular entry: appended to the file's entries with "crossref" moved
// first. Returns 1 when added, 0 when skipped (empty key, or a problem
// that is counted as a load error so that the file opens read-only and a
// save cannot drop the entry).
int AddEntryFromTree(BibFile& file, AST* entry);
// @STRING: every macro it defines becomes one BibString. Returns 1.
int AddStringsFromTree(BibFile& file, AST* entry);
// @PREAMBLE: every value part becomes one preamble line. Returns 1.
int AppendPreambleFromTree(BibFile& file, AST* entry);
// @COMMENT: every value part becomes one BibComment. Returns 1.
int AddCommentFromTree(BibFile& file, AST* entry);

// Where the standard-output trace of added entries goes; NULL drops it.
extern FILE* EntryTraceStream;
