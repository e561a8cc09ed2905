// The DVI page interpreter: runs the commands of one page, expands the
// characters of virtual fonts through their packets, and hands what is to
// be drawn to a DVI_DrawTarget (render mode). The other scan types walk
// the page the same way for the searches and the first-page prescan.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvi/dvi_color_stack.h"
#include "dvi/dvi_draw.h"
#include "dvi/dvi_source.h"

struct DVI_Document;
struct StopPointList;
struct TeXFont;

enum DVI_ScanType : int {
    DVI_SCAN_RENDER = 0,
    DVI_SCAN_TEXT = 1,         // 8-bit text search
    DVI_SCAN_PRESCAN = 2,      // first-page headers
    DVI_SCAN_OBSOLETE = 3,
    DVI_SCAN_LABEL = 4,        // html:<a name=...> labels
    DVI_SCAN_SOURCE = 5,       // source specials
    DVI_SCAN_TARGETS = 6,      // link targets for the writers
    DVI_SCAN_UNICODE = 7,      // Unicode text search
    DVI_SCAN_FONTS = 8,        // the fonts a page's characters use
};

// Characters of a run are batched at most this many at a time (the output
// device's "MaxChars"); values above 128 are taken as 128.
constexpr int DVI_DEFAULT_MAX_CHARS = 4;
constexpr int DVI_MAX_CHARS_LIMIT = 128;
constexpr int DVI_PENDING_LIMIT = 256;
// A character not starting within this many DVI units of where the
// pending string expects it starts a new string.
constexpr int32_t DVI_STRING_SPLIT_DISTANCE = 1024;
// Frames of one virtual-font packet level.
constexpr int DVI_VF_STACK_FRAMES = 3;
// The scale of "no font": 10 pt.
constexpr int32_t DVI_NO_FONT_SCALE = 655360;

// What the searches of the other scan types receive. Unset hooks do nothing.
struct DVI_ScanHooks {
    // Types 1 and 7: a run of character codes on baseline v; `first` is
    // the page's count of characters before the run.
    std::function<void(const uint32_t* codes, int count, int32_t v, int first)> on_chars;
    // Types 4 and 6: the name of an "html:<a name=...>" anchor.
    std::function<void(int64_t offset, const std::string& name, int32_t v)> on_anchor_name;
    // Type 5: a source special (its text) at its offset.
    std::function<void(int64_t offset, const std::string& text, int32_t v)> on_source_special;
    // Type 8: the font of a run of characters (a virtual font as it is).
    std::function<void(TeXFont* font)> on_font;
};

// Register arithmetic of damaged files may leave 32 bits; it wraps as the
// DVI format's own readers do instead of being undefined.
inline int32_t DVI_Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

struct DVI_Registers {
    int32_t h = 0, v = 0, w = 0, x = 0, y = 0, z = 0;
};

// The pending string of render mode: characters of one real font on one
// baseline that are drawn together.
struct DVI_PendingString {
    TeXFont* font = nullptr;
    int32_t scale = 0;
    int32_t v = 0;
    int32_t start_h = 0;
    int32_t expected_h = 0;
    int count = 0;
    uint8_t codes[DVI_PENDING_LIMIT];
    int32_t char_h[DVI_PENDING_LIMIT];
    int stop_index[DVI_PENDING_LIMIT];
};

// Up to this many link-line trackers: tracker 0 collects rules and
// figures inside an anchor, the others one baseline of glyphs each.
constexpr int DVI_LINK_TRACKERS = 8;

struct DVI_LinkTracker {
    bool on = false;
    bool keyed = false;
    int32_t v = 0;
    DVI_Rect box{1e32, 1e32, -1e32, -1e32};
};

// The state of an open anchor and its trackers.
struct DVI_AnchorState {
    DVI_AnchorKind kind = DVI_AnchorKind::None;
    std::string target;
    std::string text;                   // the opening special's text
    std::string saved_color;
    std::string pdf_keys;               // the "pdf" value
    uint32_t link_color = 0;            // of its display items (0x00BBGGRR), 0 none
    int64_t offset = 0;
    double x = 0, y = 0;
    int tracker_count = 0;
    DVI_LinkTracker trackers[DVI_LINK_TRACKERS];
};

// One walk over one page. Everything a walk changes lives here, so scans
// can nest (a search while a page draws) without saving anything.
struct DVI_PageState {
    DVI_Document* document = nullptr;
    DVI_Source* source = nullptr;
    const DVI_DrawTarget* target = nullptr;
    StopPointList* stops = nullptr;     // render mode: where stop points go, or none
    DVI_ScanHooks hooks;
    int scan = DVI_SCAN_RENDER;
    int page = 0;                       // the page's index in the document
    int max_chars = DVI_DEFAULT_MAX_CHARS;
    double hdiv = 1, vdiv = 1;
    int32_t h_start = 0, v_start = 0;

    DVI_Registers r;
    int32_t hh = 0, vv = 0;
    // The register stack; it never grows past the postamble's depth.
    std::vector<DVI_Registers> stack;
    int stack_limit = 0;

    TeXFont* font = nullptr;
    int32_t scale = DVI_NO_FONT_SCALE;
    DVI_PendingString pending;
    // The virtual-font packets being run, innermost last.
    int vf_depth = 0;

    int chars = 0, rules = 0, specials = 0, specials_since_char = 0;
    bool has_last_special = false;
    double last_special_x = 0, last_special_y = 0;

    DVI_ColorStack colors;
    std::string background;             // the colour asked for on this page
    bool background_prescanned = false;
    std::string page_background;        // the colour the page was filled with
    DVI_AnchorState anchor;

    std::string header;                 // scan type 2
    std::vector<std::string> literal_headers;
    bool stopped = false;
};

// Interprets the page whose bop is the next byte of `state->source`.
// h_start and v_start start the registers; the divisors turn DVI units
// into the target's device units. Returns false when the page ended at an
// error (reported).
bool DVI_Page(DVI_PageState* state);

// The page start and end of render mode (bop and eop).
void Set_Page_Colors(DVI_PageState* state);
void DVI_End_Page(DVI_PageState* state);

// Characters of `font` at (h, v); returns h after them.
int32_t DVI_Set_Chars(DVI_PageState* state, TeXFont* font, int32_t scale, const uint32_t* codes,
                      int count, int32_t h, int32_t v);
// The same for a character of a packet: `first_stop` is the stop point
// of the first character (-1: none) and `baseline` the v of the page's
// character the packet draws.
int32_t DVI_VF_Chars(DVI_PageState* state, TeXFont* font, int32_t scale, const uint32_t* codes,
                     int count, int32_t h, int32_t v, int first_stop, int32_t baseline);
// Draws the pending string.
void DVI_Show_String(DVI_PageState* state);
// A rule in device units.
void DVI_Rule(DVI_PageState* state, double x, double y, double width, double height);
// A rule's width or height (positive, DVI units) in device units: rounded
// up, never below one unit.
double DVI_Rule_Extent(int32_t units, double divisor);

// Runs one special of render mode (the text of an xxx command).
int DVI_Special(DVI_PageState* state, int64_t offset, const std::string& text);
// Hands a colour to the target.
void DVI_Set_Color(DVI_PageState* state, const std::string& spec);
// Adds a drawn box to the anchor's trackers.
void DVI_Track_Box(DVI_PageState* state, const DVI_Rect& box, int32_t v, bool glyphs);
