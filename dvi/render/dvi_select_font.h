// Making a TeX font the current PostScript font for the DVI pages.
#pragma once

#include <cstdint>
#include <string>

struct DVI_Document;
struct TeXFont;

// Makes `font` current at `size` (units of the current coordinate system,
// whose y axis points down on DVI pages). Binding a font: its name goes to
// the prolog's "findDVIfont" as a name object and the font record and
// matrix that "setfont" made current are kept with the TeX font; a record
// without widths gets the TFM widths. Fonts load into global VM, which
// only a privileged resource load may do (PS_BeginResourceLoad): the
// first selection binds the font while that is allowed, otherwise an
// unbound font is "invalidfont". Later selections only set the record at
// the size. Returns 0 or the interpreter's error id (the font then stays
// unbound).
int32_t Select_DVI_Font(TeXFont* font, double size);

// Binds the fonts the characters of `page` use (the local fonts of its
// virtual fonts, as deep as they nest), before anything of the document
// runs on the page, so that they load with privilege and document
// content has no part in their loading. Each font loads on a clock of its
// own (the content time limit, the time its bitmaps take to make not
// counted), never the page's: a font whose loading runs past it is
// reported and never tried again, and the fonts after it still load.
// Returns 0, or the first font's error.
int32_t Bind_DVI_Page_Fonts(DVI_Document* document, int page);

// Binds `font` (a real one) unless it is bound or its loading was stopped,
// as Bind_DVI_Page_Fonts binds each; a loading past the time limit is
// reported as one for `used_on` ("page 3"). Returns 0 or the error.
int32_t Bind_DVI_Font(TeXFont* font, const std::string& used_on);

// Whether the prolog finds an outline form of the font, so that loading
// it makes no bitmaps (with the prolog taken).
bool DVI_Font_Has_Outline(const TeXFont* font);

// The first real font of the document's fonts met so far (by the pages
// walked) whose binding was never tried; none when every one was.
TeXFont* Next_Untried_DVI_Font(const DVI_Document* document);

// Unbinds every font bound so far, as each page ends. The fonts stay
// loaded (in global VM) for the next page, but the TeX font records
// belong to documents that may go away; the next selection binds again
// through the prolog's table of loaded fonts.
void Forget_DVI_Font_Bindings();
