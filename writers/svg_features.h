// What only SVG output has: links as <a> elements (also between the page
// files), the page-navigation bar, frame animation, raw SVG from DVI
// specials, and svgmark's elements. Everything here does nothing unless
// an SVG document is open.
#pragma once

#include <vector>

#include "fontconv/embed/svg_font.h"
#include "ps/exec.h"
#include "ps/object.h"

struct PDFFontResource;

// The links of the page. A link's opening tag waits until something is
// painted; closing text or a clip group closes the <a>, and the next
// painting opens it again.
void SVGWrite_BeginLink(const char* target);
void SVGWrite_EndLink();
// Before painting: writes the pending tag when no link is open.
void SVGWrite_OpenPendingLink();
// Closes an open <a>; the tag stays pending. Inside text an <a> stands
// between runs of glyphs (<tspan>): the run open before it closes when it
// opens, and the run opened in it closes before it.
void SVGWrite_CloseLink();
// Closes the open run of glyphs of one font and colour (<tspan>) of the
// text, if any; the next glyphs open another.
void SVGWrite_CloseTextRun();
// Writes the run of glyphs the text holds back (for an accent to join
// its letter): what is written into the page next (raw SVG, svgmark's
// elements, a frame's start) comes after the text before it.
void SVGWrite_FlushText();
// A font change inside the text: closes the run as SVGWrite_CloseTextRun
// does, unless its last glyph is an accent (a maths accent over a letter
// of another font), whose run stays open until the next glyphs tell
// whether it joins their letter.
void SVGWrite_FontChange();
// The glyphs of accented letters the page's text wrote as one character
// where it draws a letter and an accent of one of these font resources
// (the instances of one SVG font), each text once.
std::vector<SVGCompositeGlyph> SVGWrite_CompositeGlyphs(PDFFontResource* const* instances, int count);
// Forgets what the text noted about the fonts (those glyphs, which
// encodings name drawing pieces): a page begins, or the fonts are gone.
void SVGWrite_ForgetFontNotes();

// The navigation bar's look, as the preview's setsvgbarprops sets it:
// flags bit 0 right-aligned, bit 1 bottom-aligned, bit 2 shown.
struct SVGNavBarProps {
    int flags = 7;
    int x_offset = 60;
    int y_offset = 60;
    int bar_colour = 0xB0B0B0;
    int button_colour = 0x000080;
    int height = 30;
};
extern SVGNavBarProps SVGWrite_NavBarProps;
void SVGWrite_NavBar();
void SVGWrite_NavButton(int x, int y, const char* path_data, int colour, bool with_filter);

// Frames: 0 without an SVG document, 1 when no animation is in progress
// (or Start was done), 2 when done.
int SVGWrite_StartFrames();
int SVGWrite_FrameParams(const PSObject& key, const PSObject& value);
int SVGWrite_NextFrame();
int SVGWrite_EndFrames();
// The svgframe operator's command: Start, Next, End, or Params with its
// key/value pairs.
int SVGWrite_Frame(const char* command, const PSObject* pairs, int count);

// The text of an svg special; 0 when ignored.
int SVGWrite_Special(const char* text);

// An element from key/value pairs: mode > 0 an opening tag, < 0 a closing
// tag, 0 an empty element. Without an element name the pairs are written
// in the nested form key(value). 0, or the error a value's procedure
// raised.
int32_t SVGWrite_Mark(const char* element, const PSObject* pairs, int count, int mode, PSExecFrame* frame);

// Page start and end: the per-page state, and at the end the open link,
// the groups the specials and svgmark left open and the navigation bar.
void SVGWrite_ResetPage();
void SVGWrite_FinishPage();

// The current path as SVG path data (x,y pairs in points) into s.
void SVGWrite_PathData(PSStream* s);
