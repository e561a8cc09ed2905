// The 258 glyph names of the standard Macintosh glyph order, which post
// table formats 1.0, 2.0 and 2.5 refer to by index.
#pragma once

constexpr int MAC_GLYPH_NAME_COUNT = 258;
extern const char* const MacGlyphNames[MAC_GLYPH_NAME_COUNT];
