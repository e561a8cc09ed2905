// Reading the file-level structure of DVI data: preamble, postamble, font
// definitions, global specials and the page index; fetching one special
// again by its offset.
//
// Every failure is reported through DVI_Message with its reason and
// returned as 0 (or -1 where a byte is returned). A prescan that fails
// leaves the document with page count 0 and empty page tables, so nothing
// can index tables that belong to another version of the file.
#pragma once

#include <cstdint>
#include <string>

#include "dvi/dvi_document.h"
#include "dvi/dvi_source.h"

// pre, id byte, num, den, mag and the comment from the start of `fd`.
int Read_Preamble(int fd, DVI_Document* document);
// Finds the postamble from the end of `fd` and reads it; returns the
// offset of the last page's bop (> 0), or 0 on failure. Sets the
// document's postamble offset, l, u, stack depth and page count.
int64_t Read_Postamble(int fd, DVI_Document* document);
// The font definitions of the postamble from the source's position;
// returns the first byte after them, or -1 on failure.
int Read_Font_Defs(DVI_Document* document, DVI_Source* source);
// Builds the page index by following the back pointers from the last bop.
int Walk_Page_Index(int64_t last_bop, DVI_Document* document, int fd);
// Reads the page index of a "pageindex" global special from the source.
int Load_Page_Index(DVI_Document* document, DVI_Source* source);
// The whole file-level read of a DVI file on disk; 1 or 0 (the document
// then stays as it was).
int DVI_Prescan(DVI_Document* document, int fd);

// A fnt_def met inside a page; the opcode has been read and `n` (1..4) is
// the size of its font number.
void DVI_Define_Font(DVI_Document* document, DVI_Source* source, int n);

// The text of the special whose opcode byte lies at `offset`, cut to
// size - 1 bytes and NUL-terminated. A disk document's file must be the
// version that was scanned (same change stamp). 1 or 0.
int DVI_Read_Special(DVI_Document* document, int64_t offset, char* buffer, int size);

// The folder of the document's path with a trailing '/', or "./".
std::string DVI_Directory(const DVI_Document* document);
