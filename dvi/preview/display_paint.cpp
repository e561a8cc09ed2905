// Painting the preview: the pages the slide places in the window, each
// drawn through the interpreter onto the window's own cairo context, a
// frame and a shadow round each, and the toolkit's face colour round them.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/region.h>
#include <wx/settings.h>

#include "dvi/dvi_document.h"
#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/dvi_view_family.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/page_render.h"
#include "dvi/preview/page_spelling.h"
#include "dvi/preview/preview_links.h"
#include "dvi/preview/preview_search.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/source_selection.h"
#include "dvi/preview/texview.h"
#include "graphics/cache/cache_device.h"
#include "graphics/drivers/gdi/device_context.h"
#include "lokadis/lokadis.h"
#include "platform/large_buffer.h"
#include "ps/kept_stacks.h"

namespace {

PagePlacement placements[PREVIEW_MAX_PLACEMENTS + 1];
int placement_count = 0;
int refused_paints = 0;

// What one paint carries from page to page.
struct PaintPass {
    TeXView* window;
    wxDC* dc;
    wxRegion background;
};

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

wxColour colour_of(int entry, const wxColour& fallback) {
    if (!DVI_Color_Defined(entry)) return fallback;
    const uint32_t ref = DVI_Color_Ref(entry);
    return wxColour(ref & 0xFF, ref >> 8 & 0xFF, ref >> 16 & 0xFF);
}

// The page drawn onto dc through a device context over its cairo context,
// its top-left corner at origin: 0 when it could not be drawn. device is
// the size of what dc draws on.
int render_page(wxDC& dc, const wxSize& device, int width, int height, int page, const int origin[2],
                bool to_cache) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour_of(DVI_COLOR_PAGE, *wxWHITE)));
    dc.DrawRectangle(origin[0], origin[1], width, height);
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr) {
        Preview_Post("ERROR: Draw_Page - ", "the window gives no cairo context", LKD_KIND_ERROR);
        return 0;
    }
    std::unique_ptr<pellix::gdi::DeviceContext> context =
        pellix::gdi::DeviceContext::attach(cr, device.x, device.y);
    if (!context) return 0;
    int at[2] = {origin[0], origin[1]};
    // Figures drawn into a page kept for the cache are kept from its context.
    if (to_cache) CacheDevice_InstallWin32();
    return App_Paint(context.get(), to_cache ? 1 : 0, page, at);
}

// A colour special of the colour table's entry, "" when it is undefined.
std::string colour_special(int entry) {
    if (!DVI_Color_Defined(entry)) return "";
    const uint32_t ref = DVI_Color_Ref(entry);
    char text[64];
    std::snprintf(text, sizeof text, "rgb %g %g %g", (ref & 0xFF) / 255.0, (ref >> 8 & 0xFF) / 255.0,
                  (ref >> 16 & 0xFF) / 255.0);
    return text;
}

// How the anchors of the pages drawn now look: with anchors coloured,
// their text in the colours of entries 2 (labels), 3 (links) and 4
// (commands); with links coloured, their frames' colour from entry 9;
// otherwise, with frames shown, the frames their "pdf" keys ask for; and
// the markers that are on. The engine's pages carry source specials only
// to tie their characters to the source: they get no markers; the "src:"
// specials of a DVI file from any TeX do.
AnchorLook anchor_look() {
    AnchorLook look;
    look.source_markers = Show_Flag(SHOW_SOURCE_MARKERS) && Preview.document && !Preview.document->engine;
    look.anchor_markers = Show_Flag(SHOW_ANCHOR_MARKERS);
    if (Show_Flag(SHOW_ANCHOR_COLOURS)) {
        look.name_color = colour_special(DVI_COLOR_LABEL);
        look.href_color = colour_special(DVI_COLOR_HREF);
        look.do_color = colour_special(DVI_COLOR_DO);
    }
    // Black is 0x010000 here: 0 would mean no colour.
    if (Show_Flag(SHOW_LINK_COLOURS)) look.link_color = DVI_Color_Ref(DVI_COLOR_LINK) ? DVI_Color_Ref(DVI_COLOR_LINK) : 0x10000;
    look.pdf_borders = Show_Flag(SHOW_FRAME_ITEMS) && !Show_Flag(SHOW_LINK_COLOURS);
    return look;
}

// With frames shown, every display item that carries a colour is framed
// in it.
void frame_coloured_items(wxDC& dc) {
    if (!Show_Flag(SHOW_FRAME_ITEMS)) return;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (const DisplayItem& item : Preview_Display_Items()) {
        if (!item.colour) continue;
        dc.SetPen(wxPen(wxColour(item.colour & 0xFF, item.colour >> 8 & 0xFF, item.colour >> 16 & 0xFF)));
        dc.DrawRectangle(item.x0, item.y0, item.x1 - item.x0 + 1, item.y1 - item.y0 + 1);
    }
}

// The words of the page just drawn go to the spelling checker; those it
// rejects are marked in the list and underlined in red on the page.
void spell_page(wxDC& dc, StopPointList* list, const int origin[2]) {
    PageSpelling checker;
    const bool on = Preview.shell.page_spelling && Preview.shell.page_spelling(&checker);
    const auto start = std::chrono::steady_clock::now();
    if (on) Preview_Post("Spell Stop Points ", "[Begin]", LKD_KIND_PLAIN);
    std::vector<SpellUnderline> underlines;
    {
        // The checker runs the dictionary's PostScript.
        const KeptStacks kept;
        underlines = Spell_StopPoints(list, 0, list->count, Preview_Character_Map(), on ? &checker : nullptr);
    }
    if (!on) return;
    dc.SetPen(*wxRED_PEN);
    for (const SpellUnderline& u : underlines)
        dc.DrawLine(origin[0] + u.x0, origin[1] + u.y, origin[0] + u.x1, origin[1] + u.y);
    char line[64];
    std::snprintf(line, sizeof line, " %d words marked in %d ms", static_cast<int>(underlines.size()),
                  static_cast<int>(ms_since(start)));
    Preview_Post("Spell: scanned ", line, LKD_KIND_PLAIN);
}

// The page drawn with its stop points recorded into the scratch list (in
// page pixels), spell-checked and completed there.
int render_recorded(wxDC& dc, const wxSize& device, int width, int height, int page, const int origin[2],
                    bool to_cache) {
    StopPointList& scratch = Preview_Scratch_Stops();
    scratch.count = 0;
    scratch.files.clear();
    scratch.display.clear();
    int drawn = 0;
    {
        const StopPointRecording recording(&scratch);
        Preview_Anchor_Look = anchor_look();
        drawn = render_page(dc, device, width, height, page, origin, to_cache);
        Preview_Anchor_Look = AnchorLook{};
    }
    if (drawn) {
        spell_page(dc, &scratch, origin);
        Complete_Page_Stops(&scratch);
    }
    return drawn;
}

cairo_surface_t* cached_image(int index) { return static_cast<cairo_surface_t*>(PageCache_Entry(index).image); }

// The page drawn into a page image of the cache, its corner at the
// image's: 0 when it could not be drawn.
int render_into(cairo_surface_t* image, int width, int height, int page) {
    cairo_t* cr = cairo_create(image);
    int drawn = 0;
    {
        wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
        const int corner[2] = {0, 0};
        drawn = render_recorded(dc, wxSize(width, height), width, height, page, corner, true);
    }
    cairo_destroy(cr);
    cairo_surface_flush(image);
    return drawn;
}

// A page image copied onto dc with its top-left corner at origin.
void copy_image(wxDC& dc, cairo_surface_t* image, const int origin[2]) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr) return;
    cairo_save(cr);
    cairo_set_source_surface(cr, image, origin[0], origin[1]);
    cairo_rectangle(cr, origin[0], origin[1], cairo_image_surface_get_width(image),
                    cairo_image_surface_get_height(image));
    cairo_fill(cr);
    cairo_restore(cr);
}

// The page through the page cache: a valid image is copied, a missing one
// is drawn into a new image first. False when the page does not go through
// the cache or no image could be had; it is then drawn directly.
bool draw_cached(wxDC& dc, int width, int height, int page, const int origin[2]) {
    if (!PageCache_Takes(width, height, Preview.slide.zoom)) return false;
    int index = Find_PageCache(page, width, height);
    if (index >= 0) {
        Preview_Post("Copy bitmap to page ... ", "dc.DrawBitmap", LKD_KIND_PLAIN);
    } else {
        if (Preview_Settings.always_redraw) Invalidate_PageCache(0, "always redraw");
        index = Alloc_PageCache(page, width, height);
        if (index < 0) {
            Preview_Post("ERROR: disabled page cahche - ", "unallocatable page cache bitmap", LKD_KIND_ERROR);
            return false;
        }
        if (!render_into(cached_image(index), width, height, page)) {
            // A half-drawn image must not be shown again.
            Free_PageCache_Slot(index);
            return false;
        }
        PageCache_Keep_Stops(index, Preview_Scratch_Stops());
    }
    const PageCacheEntry& entry = PageCache_Entry(index);
    copy_image(dc, cached_image(index), origin);
    Append_Page_Stops(entry.stops.data(), static_cast<int>(entry.stops.size()), entry.stop_files, origin[0],
                      origin[1]);
    Append_Page_Links(entry.display, page, origin[0], origin[1]);
    return true;
}

// Each page on its own paper (standalone's pictures). The first row is
// laid out on the paper of the page shown first, and pages side by side
// stand in places of its width: a larger page there is cut to its place.
bool place_page(void* context, int page, int x, int y) {
    auto* pass = static_cast<PaintPass*>(context);
    const DVI_Slide& s = Preview.slide;
    const int origin[2] = {x, y};
    int width = 0, height = 0;
    Preview_Page_Pixels(page, &width, &height);
    if (s.extra_pages > 0) width = std::min(width, s.page_width);
    if (page <= s.first_page + s.extra_pages) height = std::min(height, s.page_height);
    return Draw_Page(pass->window, *pass->dc, width, height, page, origin) != 0;
}

int page_height(void*, int page) {
    int width = 0, height = 0;
    Preview_Page_Pixels(page, &width, &height);
    return height;
}

void subtract(wxRegion& region, const wxRect& rect, const char* error, const char* suffix, int kind) {
    if (!region.Subtract(rect)) Preview_Post(error, suffix, kind);
}

PaintPass* current_pass = nullptr;

bool engine_document(const DVI_Document* document) { return document && document->engine && document->engine->buffer; }

// Whether the pages to show are not all there yet: some are still to be
// typeset (asked for: the paint waits for the page typed on rather than
// showing the place empty), or the engine is rewriting them right now.
bool pages_pending() {
    if (!engine_document(Preview.document)) return false;
    if (Preview.shell.typesetting && Preview.shell.typesetting()) return true;
    return Preview_Ask_For_Shown_Pages();
}

// The label the preview last went to, framed four pixels outside.
void frame_goto_target(wxDC& dc) {
    const DisplayItem* target = Goto_Target_Item(Preview.document);
    if (!target) return;
    dc.SetPen(wxPen(colour_of(DVI_COLOR_LABEL_FRAME, *wxBLACK)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(target->x0 - 4, target->y0 - 4, target->x1 - target->x0 + 9, target->y1 - target->y0 + 9);
}

// The source-highlight pair (n, m): the n-th and m-th source markers of
// the paint, framed in blue. One marker (or none for n) is framed alone;
// two are joined by a frame from the upper one down to the lower one's
// bottom, half a marker wide on each side, so that the pair reads as the
// span of source between them.
void frame_source_highlight(wxDC& dc) {
    if (!Show_Flag(SHOW_SOURCE_MARKERS) || Preview.highlight[1] < 0) return;
    std::vector<const DisplayItem*> markers;
    for (const DisplayItem& item : Preview_Display_Items())
        if (item.kind == DISPLAY_SOURCE) markers.push_back(&item);
    auto marker = [&](int n) { return n >= 0 && n < static_cast<int>(markers.size()) ? markers[n] : nullptr; };
    const DisplayItem* h = marker(Preview.highlight[0]);
    const DisplayItem* l = marker(Preview.highlight[1]);
    if (!l) return;
    dc.SetPen(wxPen(wxColour(0, 0, 255)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (!h || h == l) {
        dc.DrawRectangle(l->x0, l->y0, l->x1 - l->x0 + 1, l->y1 - l->y0 + 1);
        return;
    }
    const DisplayItem* t = h->y0 <= l->y0 ? h : l;
    const DisplayItem* v = t == h ? l : h;
    const bool split = t->x0 < v->x0;
    const int top_width = t->x1 - t->x0 + 1, lower_width = v->x1 - v->x0 + 1;
    const int height = v->y1 - t->y0 + 1;
    dc.DrawRectangle(split ? t->x0 : t->x0 + top_width / 2, t->y0, top_width / 2, height);
    dc.DrawRectangle(split ? v->x0 + lower_width / 2 : v->x0, t->y0, lower_width / 2, height);
}

// A page image drawn on memory of its own (see LargeBuffer): the white
// fill of a new page image is its first touch of that memory. The memory
// goes with the image's last reference.
cairo_surface_t* make_page_image(int w, int h) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
    if (stride <= 0 || h <= 0) return nullptr;
    std::unique_ptr<pellix::platform::LargeBuffer> memory =
        pellix::platform::LargeBuffer::make(static_cast<size_t>(stride) * static_cast<size_t>(h));
    if (!memory) return nullptr;
    cairo_surface_t* image = cairo_image_surface_create_for_data(memory->data(), CAIRO_FORMAT_RGB24, w, h, stride);
    static const cairo_user_data_key_t memory_key{};
    auto release = [](void* buffer) { delete static_cast<pellix::platform::LargeBuffer*>(buffer); };
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(image, &memory_key, memory.get(), release) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    memory.release();
    return image;
}

}  // namespace

void Preview_Use_Image_Cache() {
    PageCache_SetImageOps(PageCacheImageOps{
        [](int w, int h) -> void* {
            if (cairo_surface_t* image = make_page_image(w, h)) return image;
            Preview_Post("WARNING: wxBitMap != NULL && (!wxBitmap.IsOk())", "", LKD_KIND_WARNING);
            return nullptr;
        },
        [](void* image) { cairo_surface_destroy(static_cast<cairo_surface_t*>(image)); },
        [](void* image) {
            auto* surface = static_cast<cairo_surface_t*>(image);
            cairo_surface_flush(surface);
            std::memset(cairo_image_surface_get_data(surface), 0xFF,
                        static_cast<size_t>(cairo_image_surface_get_stride(surface)) *
                            static_cast<size_t>(cairo_image_surface_get_height(surface)));
            cairo_surface_mark_dirty(surface);
        },
    });
}

int Preview_Placement_Count() { return placement_count; }
const PagePlacement* Preview_Placements() { return placements; }
int Preview_Refused_Paints() { return refused_paints; }

int Draw_Page(TeXView*, wxDC& dc, int width, int height, int page, const int origin[2]) {
    Preview_Post("Draw_Page for ", "Display", LKD_KIND_PLAIN);
    DVI_Document* document = Preview.document;
    if (!document || page < 0) return 0;
    char line[128];
    if (engine_document(document)) {
        std::snprintf(line, sizeof line, "dvibuf - PageNo=%d, dvi->total_pages=%d", page, document->page_count);
        Preview_Post("INFO: Draw_Page - ", line, LKD_KIND_RUN);
        if (page >= document->page_count) {
            if (!Preview_MorePagesComing() || !Preview.shell.continue_typesetting) {
                std::snprintf(line, sizeof line, "dvi->total_pages=%d, suspended=%d", document->page_count, 0);
                Preview_Post("WARNING: Draw_Page - ", line, LKD_KIND_WARNING);
                return 0;
            }
            const auto start = std::chrono::steady_clock::now();
            std::snprintf(line, sizeof line, "0 ms (Page %d)", page);
            Preview_Post("INFO: TeXing Starts at ", line, LKD_KIND_END);
            Preview.shell.continue_typesetting(document, page);
            if (page >= document->page_count) return 0;
            std::snprintf(line, sizeof line, "%g ms (typesetted in %g ms)", ms_since(start), ms_since(start));
            Preview_Post("INFO: TeXing Ends at ", line, LKD_KIND_END);
        }
    } else if (page >= document->page_count) {
        // A file's pages are all known: past its end there is nothing to
        // frame, and the rows end.
        return 0;
    }
    const int first_stop = Preview_Stops().count;
    if (placement_count < PREVIEW_MAX_PLACEMENTS) {
        PagePlacement& p = placements[placement_count++];
        const SlidePageSize paper = Preview_Page_Paper(page);
        p = PagePlacement{page, first_stop, origin[0], origin[1], origin[0] + width,
                          origin[1] + (height < 0 ? -height : height), paper.width, paper.height};
    }
    if (!draw_cached(dc, width, height, page, origin)) {
        Preview_Post("WARNING: Draw immidiatelly to screen", "", LKD_KIND_PLAIN);
        if (render_recorded(dc, dc.GetSize(), width, height, page, origin, false)) {
            const StopPointList& drawn = Preview_Scratch_Stops();
            Append_Page_Stops(drawn.points.data(), drawn.count, drawn.files, origin[0], origin[1]);
            Append_Page_Links(drawn.display, page, origin[0], origin[1]);
        }
    }
    Select_Found_Text(page, first_stop);

    // A one-pixel black frame round the page, the shadow below and right.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxRect frame(origin[0] - 1, origin[1] - 1, width + 2, height + 2);
    dc.DrawRectangle(frame);
    const int shadow = Preview.slide.shadow;
    const wxRect bottom(origin[0] - 1 + shadow, origin[1] - 1 + height + 2, width + 2, shadow);
    const wxRect right(origin[0] - 1 + width + 2, origin[1] - 1 + shadow, shadow, height + 2);
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxGREY_BRUSH);
    dc.DrawRectangle(bottom);
    dc.DrawRectangle(right);
    if (current_pass) {
        subtract(current_pass->background, frame, "ERROR: ", "Can't subtract page body region ...", LKD_KIND_WARNING);
        subtract(current_pass->background, bottom, "WARNING: ", "Can't subtract page shadow region ...", LKD_KIND_END);
        subtract(current_pass->background, right, "WARNING: ", "Can't subtract page shadow region ...", LKD_KIND_END);
    }
    return 1;
}

bool Display_Paint(TeXView* window, wxDC& dc) {
    Preview_Post("Display_Paint ", App_Painting() ? "GC.Dev != NULL " : "GC.Dev == NULL", LKD_KIND_PLAIN);
    if (Preview.paint_depth > 0) {
        Preview_Post("ERROR: Suspended nested WM_PAINT ...", "", LKD_KIND_ERROR);
        ++refused_paints;
        return false;
    }
    // A page turned to whose paper is not the one of the page shown
    // before (standalone's pictures) has its row laid out on its paper.
    int first_width = 0, first_height = 0;
    Preview_Page_Pixels(Preview.slide.first_page, &first_width, &first_height);
    if (first_width != Preview.slide.page_width || first_height != Preview.slide.page_height) {
        Preview_Lay_Out_Slide();
        DVIScrollUpdateBars(&Preview.slide);
    }
    Clamp_Slide_Origin(&Preview.slide);
    if (pages_pending()) {
        Preview_Post("INFO: Display_Paint waits for the pages to be typeset", "", LKD_KIND_RUN);
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    ++Preview.paint_depth;
    refused_paints = 0;
    Begin_Stop_Paint(placements, placement_count);
    Begin_Link_Paint();
    placement_count = 0;
    const wxSize client = window->GetClientSize();
    PaintPass pass{window, &dc, wxRegion(0, 0, client.x, client.y)};
    current_pass = &pass;
    {
        const DeferBitmapFonts deferred;
        Slide_Place_Pages(Preview.slide, place_page, &pass, page_height);
    }
    placements[placement_count].first_stop = Preview_Stops().count;  // the end marker
    End_Stop_Paint(placements, placement_count);
    Redraw_Source_Selection();

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE)));
    for (wxRegionIterator it(pass.background); it; ++it) dc.DrawRectangle(it.GetRect());
    current_pass = nullptr;
    frame_coloured_items(dc);
    frame_goto_target(dc);
    frame_source_highlight(dc);

    const double took = ms_since(start);
    if (took >= 1) {
        char line[48];
        std::snprintf(line, sizeof line, "in %d ms", static_cast<int>(took));
        Preview_Post("WM_PAINT: ", line, LKD_KIND_PLAIN);
    }
    --Preview.paint_depth;
    Preview.pages_stale = false;
    if (refused_paints > 0) {
        Preview_Post("WARNING: Recover suspended WM_PAINT's ...", "", LKD_KIND_WARNING);
        window->Refresh(false);
        Preview_Post("WARNING: Recover suspended WM_PAINT's - ", "After Refresh()", LKD_KIND_WARNING);
        refused_paints = 0;
    }
    return true;
}
