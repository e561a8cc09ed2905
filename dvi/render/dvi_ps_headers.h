// The PostScript a DVI document brings for its first page: the files its
// "header=" specials name and its "!" literal headers, run once before
// any page is drawn, in the interpreter's safe mode.
#pragma once

#include <cstdint>

struct DVI_Document;

// Collects the headers of the document's first page and runs them: header
// files first, in their order, then the literal headers, oldest first.
// Header files are looked up as files only (beside the DVI file, then
// through Lokadis as "dvips" and as "tex" files), never started as
// commands, and read only when the safe mode lets document content read
// them; the files the DVI prolog stands for are skipped. Headers run as
// document content (safe mode, time limit). A header that cannot be found,
// is refused or fails is reported and the rest still run. Returns the
// number of headers that ran without error.
int DVI_PS_Run_Headers(DVI_Document* document);
