/*
 * Connects PostScript operator names to the preview: a call arrives with its table index, a switch
 * picks the handler, and a handler with operands checks their types, reads them, pops them and
 * then acts. The getters count from the top of the stack, 0 being the topmost operand, while the
 * type list given to need runs from the deepest to the topmost. Results are pushed after the
 * operands are gone. Settings live in the shared Preview and Preview_Settings. Exports go through
 * job slots that must be installed first; with an empty slot the operator reports the job as not
 * available.
 */
#include "dvi/preview/preview_family.h"

#include <cstring>

#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/family_call.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "lokadis/lokadis.h"
#include "ps/errors.h"
#include "ps/opstack.h"

// The number beside each name is the index that the switch in TeXView_Operators handles, so an
// entry and its case must change together. The null name closes the table.
const PSOpName TeXView_OpNames[] = {
    {0, "copyselectedtext"},  {1, "setdvicolor"},        {2, "currentdvicolor"},
    {3, "currentzoomfactor"}, {4, "setzoomfactor"},      {5, "fitzoomfactor"},
    {6, "redrawpreview"},     {7, "setmaxpagecache"},    {8, "currentmaxpagecache"},
    {9, "dvi.setpagelayout"}, {10, "dvi.setmargins"},    {11, "dvi.currentmargins"},
    {12, "dvi.setmagfactor"}, {13, "dvi.currentmagfactor"}, {14, "GeneratePDF"},
    {15, "GenerateSVG"},      {16, "setsvgbarprops"},    {17, "SavePageImage"},
    {18, "PageImageLinksForAll"}, {19, "setchangefocusbyclick"}, {0, nullptr},
};

PSOpFamily TeXView_Family() {
    return {TeXView_OpNames, TeXView_Operators_Init, TeXView_Operators, nullptr, nullptr, nullptr};
}

namespace {

// The slots are null until Set_Preview_Export_Ops copies a table in, so each operator tests its
// slot before calling it.
PreviewExportOps export_ops;

// Layout bits of dvi.setpagelayout.
constexpr int LAYOUT_PAGE_TURN = 1;
constexpr int LAYOUT_TWO_PAGES = 2;
constexpr int LAYOUT_ALWAYS_REDRAW = 8;

// - copyselectedtext -
int32_t copy_selected_text(const FamilyCall&) {
    if (Preview.window.copy_selected_text) Preview.window.copy_selected_text(Preview.window.window);
    return 0;
}

// r g b index setdvicolor -
int32_t set_dvi_color(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER, PS_INTEGER})) return c.fail(e);
    const int index = c.integer(0);
    if (index < 0 || index >= DVI_COLORS) return c.fail(PSE_rangecheck);
    // An index that was not defined before counts as changed even when its reference happens to
    // equal the new colour. Setting a defined index to the colour it already has keeps the page
    // images.
    const bool was_defined = DVI_Color_Defined(index);
    const uint32_t before = DVI_Color_Ref(index);
    // Components outside 0..255 are cut to their low eight bits, not refused: 256 becomes 0 and -1
    // becomes 255.
    DVI_Set_Color(index, c.integer(3) & 0xFF, c.integer(2) & 0xFF, c.integer(1) & 0xFF);
    c.pop(4);
    // The kept page images show the colours they were drawn in.
    if (!was_defined || DVI_Color_Ref(index) != before) Invalidate_PageCache(0, "setdvicolor");
    return 0;
}

// index currentdvicolor r g b
int32_t current_dvi_color(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER})) return c.fail(e);
    const int index = c.integer(0);
    if (index < 0 || index >= DVI_COLORS) return c.fail(PSE_rangecheck);
    c.pop(1);
    // Red is in the lowest byte and blue in the third: a reference of 0x204080 pushes 128 64 32.
    const uint32_t ref = DVI_Color_Ref(index);
    PS_push_int(static_cast<int32_t>(ref & 0xFF));
    PS_push_int(static_cast<int32_t>(ref >> 8 & 0xFF));
    PS_push_int(static_cast<int32_t>(ref >> 16 & 0xFF));
    return 0;
}

// zoom setzoomfactor -
int32_t set_zoom_factor(const FamilyCall& c) {
    if (int32_t e = c.need({OPERAND_NUMBER})) return c.fail(e);
    const float zoom = c.number(0);
    c.pop(1);
    Zoom_At_Center(zoom);
    Refresh_Preview(0, 0, 0, 0);
    return 0;
}

// kind any fitzoomfactor -: the deeper operand is the kind.
int32_t fit_zoom_factor(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER})) return c.fail(e);
    const int kind = c.integer(1);
    c.pop(2);
    Fit_Zoom_Factor(kind);
    return 0;
}

// During a paint the request is turned down with a message and the script still goes on without an
// error. Otherwise the kept images are dropped before the refresh, so that the pages are drawn
// anew and not copied from the cache.
int32_t redraw_preview(const FamilyCall&) {
    if (Preview.paint_depth > 0) {
        Preview_Post("INFO: redrawpreview rejected because it is in WM_PAINT", "", LKD_KIND_PLAIN);
        return 0;
    }
    Invalidate_PageCache(0, "redrawpreview");
    Refresh_Preview(0, 0, 0, 0);
    return 0;
}

// n setmaxpagecache -
int32_t set_max_page_cache(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER})) return c.fail(e);
    Preview_Settings.page_cache_size = c.integer(0);
    c.pop(1);
    Apply_Page_Cache_Budget();
    return 0;
}

// bits dvi.setpagelayout -
int32_t set_page_layout(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER})) return c.fail(e);
    const int bits = c.integer(0);
    c.pop(1);
    // The operand gives the whole layout at once, so a bit left out turns its setting off: 3 asks
    // for page turn and two pages, 8 clears both and has pages always redrawn. Other bits are
    // ignored.
    Preview.slide.page_turn = (bits & LAYOUT_PAGE_TURN) ? 1 : 0;
    Preview.slide.extra_pages = (bits & LAYOUT_TWO_PAGES) ? 1 : 0;
    Preview_Settings.always_redraw = (bits & LAYOUT_ALWAYS_REDRAW) != 0;
    if (Preview_Settings.always_redraw) Invalidate_PageCache(0, "dvi.setpagelayout");
    New_Page("dvi.setpagelayout");
    return 0;
}

// left top dvi.setmargins -
int32_t set_margins(const FamilyCall& c) {
    if (int32_t e = c.need({OPERAND_NUMBER, OPERAND_NUMBER})) return c.fail(e);
    // The left margin was pushed first and so lies below the top margin. The values are only
    // stored; nothing is redrawn here.
    Preview.left_pt = c.number(1);
    Preview.top_pt = c.number(0);
    c.pop(2);
    return 0;
}

// m dvi.setmagfactor -
int32_t set_mag_factor(const FamilyCall& c) {
    if (int32_t e = c.need({OPERAND_NUMBER})) return c.fail(e);
    Preview.mag_factor = c.number(0);
    c.pop(1);
    return 0;
}

// from to flags fontdir path GeneratePDF bool
// from to flags any path GenerateSVG bool
int32_t generate(const FamilyCall& c, bool pdf) {
    // The two exports differ only in the fourth operand, which must be a string for PDF and may be
    // of any type for SVG.
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER, pdf ? int{PS_STRING} : int{OPERAND_ANY}, PS_STRING}))
        return c.fail(e);
    const int from = c.integer(4), to = c.integer(3), flags = c.integer(2);
    // The path is copied into a string of its own, so it stays valid for the job after its operand
    // is popped.
    const std::string path = c.text(0);
    c.pop(5);
    bool (*job)(int, int, int, const char*) = pdf ? export_ops.export_pdf : export_ops.export_svg;
    // Stays false when no job is installed, so the script finds a boolean on the stack in either
    // case.
    bool done = false;
    if (job)
        done = job(from, to, flags, path.c_str());
    else
        Report_Not_Available(pdf ? "GeneratePDF" : "GenerateSVG", pdf ? "the PDF export" : "the SVG export");
    PS_push_bool(done);
    return 0;
}

// flags x y size bar button setsvgbarprops -
int32_t set_svg_bar_props(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER, PS_INTEGER, PS_INTEGER, PS_INTEGER}))
        return c.fail(e);
    SvgBarProps& bar = Preview_Settings.svg_bar;
    bar.flags = c.integer(5);
    bar.x = c.integer(4);
    bar.y = c.integer(3);
    bar.size = c.integer(2);
    // The mask keeps the low 24 bits, the 0xRRGGBB part: -1 gives 0xFFFFFF.
    bar.bar_colour = static_cast<uint32_t>(c.integer(1)) & 0xFFFFFF;
    bar.button_colour = static_cast<uint32_t>(c.integer(0)) & 0xFFFFFF;
    c.pop(6);
    return 0;
}

// page zoom crop path SavePageImage -
int32_t save_page_image(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_REAL, PS_BOOLEAN, PS_STRING})) return c.fail(e);
    const int page = c.integer(3);
    const float zoom = c.number(2);
    const bool crop = c.boolean(1);
    const std::string path = c.text(0);
    c.pop(4);
    if (export_ops.save_page_image)
        export_ops.save_page_image(page, zoom, crop, path.c_str());
    else
        Report_Not_Available("SavePageImage", "saving page images");
    return 0;
}

// Carries the operands through the walk, as they are popped before it starts. It is a local of
// page_image_links_for_all and is valid only until the walk returns.
struct LinkWalk {
    PSObject procedure;
    PSObject buffer;
    PSExecFrame* frame;
};

// Runs the script's procedure for one link, with text kind offset x0 y0 x1 y1 on the stack, y1
// topmost. The text is written into the script's own buffer and pushed as a string over its first
// bytes. The next link overwrites them, so a procedure that keeps the text must copy it.
int32_t visit_link(void* context, const char* text, int kind, int offset, int x0, int y0, int x1, int y1) {
    auto* walk = static_cast<LinkWalk*>(context);
    PSObject string = walk->buffer;
    // Text longer than the buffer is cut: 12 bytes with a buffer of 8 push a string of 8.
    const size_t length = std::min<size_t>(std::strlen(text), string.length);
    std::memcpy(string.value.string, text, length);
    string.length = static_cast<uint32_t>(length);
    PS_push(string);
    for (int value : {kind, offset, x0, y0, x1, y1}) PS_push_int(value);
    const int32_t result = PS_execobject(walk->procedure, walk->frame);
    return result == PSE_invalidexit ? 0 : result;
}

// proc buffer PageImageLinksForAll ...
int32_t page_image_links_for_all(const FamilyCall& c) {
    if (int32_t e = c.need({OPERAND_PROC, PS_STRING})) return c.fail(e);
    LinkWalk walk{c.at(1), c.at(0), c.frame};
    c.pop(2);
    if (!export_ops.links_for_all) {
        Report_Not_Available("PageImageLinksForAll", "saving page images");
        return 0;
    }
    return export_ops.links_for_all(visit_link, &walk);
}

// bool setchangefocusbyclick -
int32_t set_change_focus_by_click(const FamilyCall& c) {
    if (int32_t e = c.need({PS_BOOLEAN})) return c.fail(e);
    Preview_Settings.focus_by_click = c.boolean(0);
    c.pop(1);
    return 0;
}

}  // namespace

// Replaces the whole table, so a slot left null in ops is not available from then on.
void Set_Preview_Export_Ops(const PreviewExportOps& ops) { export_ops = ops; }

int TeXView_Operators_Init() {
    Init_Slide(&Preview.slide, Preview.page_pt);
    // The text search takes any negative index as no caret.
    Preview.caret_stop_index = -2;
    Apply_Page_Cache_Budget();
    return 0;
}

// Returns 0 or a PostScript error code. Queries that need no operand are answered in the switch
// itself, and an index without a case ends in the unregistered error.
int32_t TeXView_Operators(int index, PSExecFrame* frame, PSObject* object) {
    const FamilyCall c{{frame, object, PS_ocount}};
    switch (index) {
    case 0: return copy_selected_text(c);
    case 1: return set_dvi_color(c);
    case 2: return current_dvi_color(c);
    case 3: PS_push_real(Preview.slide.zoom); return 0;
    case 4: return set_zoom_factor(c);
    case 5: return fit_zoom_factor(c);
    case 6: return redraw_preview(c);
    case 7: return set_max_page_cache(c);
    case 8: PS_push_int(Preview_Settings.page_cache_size); return 0;
    case 9: return set_page_layout(c);
    case 10: return set_margins(c);
    case 11:
        PS_push_real(Preview.left_pt);
        PS_push_real(Preview.top_pt);
        return 0;
    case 12: return set_mag_factor(c);
    case 13: PS_push_real(Preview.mag_factor); return 0;
    case 14: return generate(c, true);
    case 15: return generate(c, false);
    case 16: return set_svg_bar_props(c);
    case 17: return save_page_image(c);
    case 18: return page_image_links_for_all(c);
    case 19: return set_change_focus_by_click(c);
    }
    return c.fail(PSE_unregistered);
}
