// What the page interpreter asks of whatever draws a DVI page: a table of
// procedures, each call carrying everything it needs. The interpreter
// decides where characters, rules, colours and figures go; the target
// only draws them. An empty slot is a no-op.
//
// Positions: `h`, `v` are DVI units (the interpreter's registers); `x`, `y`
// and rule sizes are device units, the DVI units divided by the divisors
// the caller chose for the page.
//
// The interpreter never runs PostScript, opens a figure or starts a
// program itself: specials reach the target as text, and it is the
// target's business to run document PostScript in the interpreter's safe
// mode. Text is never spliced into PostScript by the interpreter.
#pragma once

#include <cstdint>

struct DVI_Document;
struct TeXFont;

// A string of characters of one real font on one baseline: the pending
// string when it is flushed.
struct DVI_TextRun {
    TeXFont* font = nullptr;
    int32_t scale = 0;             // DVI units
    int32_t v = 0;
    int32_t start_h = 0;
    int32_t end_h = 0;             // h expected after the last character
    int count = 0;
    const uint8_t* codes = nullptr;
    const int32_t* char_h = nullptr;   // each character's h
    const int* stop_index = nullptr;   // each character's stop point, or -1
    double x = 0, y = 0;           // start_h and v in device units
    double width = 0;              // (end_h - start_h) in device units
    double size = 0;               // scale / vertical divisor
};

// What the page start has settled before anything is drawn.
struct DVI_PageStart {
    int page = 0;                  // 0-based index in the document
    int32_t count0 = 0;
    double x = 0, y = 0;           // h-start, v-start in device units
    double mag = 1.0;              // magnification of the page
    // The page's background colour from the document's table (empty when
    // none: the target fills with its own page colour, if it fills).
    const char* background = "";
    // The colour stack the page starts with, entries joined by ':'.
    const char* color_stack = "Default";
};

// How a special hands PostScript over.
enum class DVI_PSKind {
    Literal,        // "ps:" text: run between two moves to the special's point
    Raw,            // "ps::" text: run as it stands
    RawBegin,       // "ps::[begin]" text: current point set first
    RawEnd,         // "ps::[end]" text
    Graphics,       // '"' text: moved to the point, inside @beginspecial ... @endspecial
    GraphicsContinued,  // the same, continuing the previous special's current point
};

// A psfile figure with its dvips keywords. Keyword values are reals;
// `set` holds a bit per keyword index of DVI_PSfile_Keyword given.
struct DVI_Figure {
    const char* file = "";
    double x = 0, y = 0;
    double values[16] = {};
    uint32_t set = 0;
};

enum class DVI_AnchorKind { None = 0, Do = 2, Name = 3, Href = 4 };

struct DVI_Anchor {
    DVI_AnchorKind kind = DVI_AnchorKind::None;
    const char* target = "";       // href target or name
    const char* pdf_keys = "";     // the border keys of its "pdf" value, "" none
    int64_t offset = 0;            // of the opening special
    double x = 0, y = 0;           // where the anchor began
};

// The frame an anchor's "pdf" keys ask for, once checked.
struct DVI_LinkBorder {
    double width = 0;              // of the /Border array; 0 none
    bool coloured = false;         // /C given
    double rgb[3] = {0, 0, 0};     // its components, 0..1
};

// A rectangle in device units (x0 <= x1, y0 <= y1).
struct DVI_Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A source position taken from a source special.
struct DVI_SourceMark {
    const char* file = "";
    int line = 0;
    int column = 0;
    int64_t offset = 0;
    double x = 0, y = 0;
};

struct DVI_DrawTarget {
    void* context = nullptr;

    void (*page_start)(void* context, const DVI_PageStart& page) = nullptr;
    void (*page_end)(void* context, double x, double y) = nullptr;
    void (*text_run)(void* context, const DVI_TextRun& run) = nullptr;
    void (*rule)(void* context, double x, double y, double width, double height) = nullptr;
    // A colour as the color and background specials write it ("Default",
    // a named colour, "rgb 1 0 0", a '"' PostScript text).
    void (*set_color)(void* context, const char* spec) = nullptr;
    // Fill the whole page with the colour, below everything drawn later.
    void (*fill_background)(void* context, const char* spec) = nullptr;
    void (*postscript)(void* context, DVI_PSKind kind, const char* text, double x, double y) = nullptr;
    void (*figure)(void* context, const DVI_Figure& figure) = nullptr;
    // A keyword the prolog bound to an operator: the operator's code, the
    // text after the keyword and the special's point.
    void (*keyword_operator)(void* context, int32_t code, const char* text, double x,
                             double y) = nullptr;
    void (*svg)(void* context, const char* text) = nullptr;
    // An anchor begins (href, name or do), before anything inside it is
    // drawn.
    void (*anchor_open)(void* context, const DVI_Anchor& anchor) = nullptr;
    // An anchor ends with the rectangles of what was drawn inside it, one
    // per baseline (a link broken over lines gives one per line).
    void (*anchor)(void* context, const DVI_Anchor& anchor, const DVI_Rect* rects,
                   int count) = nullptr;
    void (*source_mark)(void* context, const DVI_SourceMark& mark) = nullptr;
    // An anchor's "pdf" keys checked (they are document PostScript): false
    // when they are not border and colour pairs.
    bool (*link_border)(void* context, const char* keys, DVI_LinkBorder* border) = nullptr;
    // A marker icon of the program's resources (by its resource name) at
    // the device point (x, y), its image moved (dx, dy) pixels left and
    // up from there. Only the preview's pages ask for markers.
    void (*marker)(void* context, const char* icon, double x, double y, int dx, int dy) = nullptr;
};
