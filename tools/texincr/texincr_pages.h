// What texincr reads from the engine's DVI buffer: each visible page's
// bytes, and where the document's source lines went (its source specials).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/texincr/texincr_engine.h"

// The bytes of page `page` (0-based) of the DVIBUF, bop to eop, where the
// buffer holds them; empty when they can't be read.
std::string_view Page_Bytes(const EngineEntries& engine, DVIBUF* buffer, int page);
// The bytes of every page the DVIBUF shows, bop to eop.
std::vector<std::string> Visible_Pages(const EngineEntries& engine, DVIBUF* buffer);

// The DVI file as TeX wrote it, once every page is typeset: the bytes
// before the first page, the pages and TeX's postamble; empty while pages
// can still come or when TeX wrote no postamble.
std::string Tex_Dvi_File(const EngineEntries& engine, DVIBUF* buffer);

// The lines of `file` whose source specials ("src:LINE FILE") a page
// carries, in page order.
std::vector<int> Source_Lines(const EngineEntries& engine, DVIBUF* buffer, int page, const std::string& file);

// The page (0-based) on which the material of `line` of `file` begins:
// the last page with a source special at or before the line; 0 when none.
int Page_Of_Line(const EngineEntries& engine, DVIBUF* buffer, const std::string& file, int line);
