// Adobe StandardEncoding (PostScript Language Reference, appendix E): the
// encoding seac's character codes refer to, whatever the font's own.
#pragma once

// The glyph name at code, or none for an unused code or one outside 0..255.
const char* Font_StandardGlyphName(int code);
