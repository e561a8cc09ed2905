#include "dvi/preview/page_render.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/marker_icons.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/undrawn_figures.h"
#include "dvi/render/dvi_ps_page.h"
#include "dvi/render/dvi_select_font.h"
#include "dvi/undrawn_figure.h"
#include "graphics/cache/image_cache.h"
#include "graphics/device_pixels.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/gstate.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/exec.h"
#include "ps/kept_stacks.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "build_paths.h"

namespace {

bool prepared = false;
bool painting = false;
// Whether the pages drawn now make no bitmap font (the window's paint),
// and whether a paint may have left one out since none was found waiting.
bool deferring_bitmaps = false;
bool fonts_maybe_deferred = false;

std::string texmf_file(const char* name, const char* folder) {
    if (const char* found = LKDearch("PS", name)) return found;
    return std::string(PELLIX_PREVIEW_TEXMF_DIR) + "/" + folder + "/" + name;
}

double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The page set-up the prolog files expect: the default matrix from
// points to device space (1/1000 inch, y up from the top of the paper the
// page is on, in the page's pixels while it is drawn on the screen), the
// document's paper (.pagewidth, .pageheight: dvips's hsize and vsize,
// where TeX's origin is placed on every page), and the resolution TeX's
// pixels are counted in.
std::string page_setup(const SlidePageSize& paper, double dpi) {
    const float k = 1000.0f / 72;
    const Matrix shown = DevicePixels_Shown(Matrix{k, 0, 0, k, 0, -paper.height * k});
    char text[320];
    std::snprintf(text, sizeof text,
                  "/.pagedefault [%.9g 0 0 %.9g 0 %.9g] def /.pagewidth %.9g def /.pageheight %.9g def "
                  "/DVIresolution %.9g def ",
                  shown.a, shown.d, shown.ty, static_cast<double>(Preview.page_pt.width),
                  static_cast<double>(Preview.page_pt.height), dpi);
    return text;
}

PackedColor colour_or(int entry, PackedColor fallback) {
    return DVI_Color_Defined(entry) ? DVI_Color_Ref(entry) : fallback;
}

uint32_t as_rgb(PackedColor c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// The document asks the script for a page it cannot place: the file, the
// page, and whether the page start is known to be missing (offset 0).
void page_fault(const DVI_Document* document, int page, bool missing) {
    PS_push_string(document->path.c_str(), 1);
    PS_push_int(page);
    PS_push_bool(missing);
    PS_runstring("DVIPageFault");
}

// The page device names the device the page is drawn on, for the page's
// PostScript that asks (currentpagedevice /OutputDevice get).
void name_page_device(const DeviceDriver* driver) {
    if (!driver || !driver->current_device || PS_typeof(PS_GState.page_device) != PS_DICT) return;
    const PSObject name = PS_make_name(PS_intern(driver->current_device, 1), false);
    PSDict* device = PS_GState.page_device.value.dict;
    PS_def(device, PS_intern("OutputDevice", 1), name);
    PS_def(device, PS_intern("PageDeviceName", 1), name);
}

double page_dpi(float zoom) { return 72.0 * Preview.slide.scale * zoom * Preview.mag_factor; }

// Opens the dictionaries a page runs in, with its set-up at dpi on the
// paper given; with that paper set on the device too.
void open_page_setup(const SlidePageSize& paper, double dpi, bool set_page_size) {
    char size[64] = "";
    if (set_page_size)
        std::snprintf(size, sizeof size, "%.9g %.9g setpagesize ", static_cast<double>(paper.width),
                      static_cast<double>(paper.height));
    const std::string setup = "/.previewdict load begin " + page_setup(paper, dpi) + size +
                              "TeXDict begin /Resolution DVIresolution def /VResolution DVIresolution def " +
                              "/DVIdeferbitmaps " + (deferring_bitmaps ? "true" : "false") + " def ";
    PS_runstring_open(setup.c_str(), 1);
}

// A figure the page names but that is not drawn leaves its space blank:
// the status bar, under the page, says which and what to do, and the
// figure joins the list the program shows with the TeX errors.
void show_undrawn_figure(const std::string& notice) {
    if (Preview.shell.status_text) Preview.shell.status_text(STATUS_FIELD_LINK, notice.c_str());
    Note_Undrawn_Figure(notice);
}

// The program's list is filled once the paint is over: its procedure
// must not run inside the page's PostScript.
void list_undrawn_figures() {
    if (Preview.shell.run_procedure)
        Preview.shell.run_procedure("/$FiguresNotDrawn where { pop $FiguresNotDrawn } if");
}

}  // namespace

int Preview_Prepare_Pages() {
    if (prepared) return 1;
    const KeptStacks kept;
    const std::string setup = "userdict /.previewdict 256 dict put .previewdict begin " +
                              page_setup(Preview.page_pt, 144) +
                              // The preview shows pages itself: a page's end hands nothing out,
                              // and the paper a page's PostScript asks for is read from the
                              // page before it is drawn (Preview_Page_Paper).
                              "/.outputpage { } def /.erasepage { } def /.pagesize { pop pop false } def ";
    PS_ResetStacks();
    int32_t error = PS_runstring_open(setup.c_str(), 1);
    for (const auto& [name, folder] : {std::pair{"psrender.ps", "psrender"}, {"fonts.ps", "fonts"}, {"dvi.ps", "dvi"}}) {
        if (error) break;
        const std::string path = texmf_file(name, folder);
        error = PS_runfile(path.c_str());
        if (error) Preview_Post("ERROR: Can't load page prolog ", path.c_str(), LKD_KIND_ERROR);
    }
    prepared = error == 0;
    Install_Preview_Icons();
    // Pages are drawn at the screen's resolution, for which few bitmap
    // fonts exist yet: they are made as the page tools make them, or a
    // program started without a terminal would show none of their glyphs.
    if (prepared) LKDFind("!MakeAlways");
    return prepared ? 1 : 0;
}

bool App_Painting() { return painting; }

PagePlayed Play_DVI_Page(int page, float zoom, int* origin) {
    PagePlayed played;
    const auto start = std::chrono::steady_clock::now();
    DeviceDriver* driver = PS_GState.driver;
    // The page's paper before the device starts the page: a writer lays
    // the page out on it (an SVG page's viewBox, a PDF page's MediaBox).
    const SlidePageSize paper = Preview_Page_Paper(page);
    PS_Graphics.page_width = paper.width;
    PS_Graphics.page_height = paper.height;
    if (driver && driver->BeginPage && !driver->BeginPage(page, zoom, origin)) played.refused = true;
    DVI_Document* document = Preview.document;
    if (document && Preview_Prepare_Pages()) {
        const KeptStacks kept;
        if (document->engine && document->engine->buffer) document->mag = document->engine->buffer->mag;
        const double mag = document->mag > 0 ? document->mag / 1000.0 : 1.0;
        const double dpi = page_dpi(zoom);
        // DVI units per inch, from the document's own unit.
        const double units_per_inch = document->num ? 254000.0 * document->den / document->num : 4736286.72;
        const double divisor = units_per_inch / mag / dpi;
        PS_ResetGraphics(driver, colour_or(DVI_COLOR_TEXT, 0), colour_or(DVI_COLOR_PAGE, Color_Pack(255, 255, 255)));
        name_page_device(driver);
        open_page_setup(paper, dpi, true);
        const bool listed = page >= 0 && page < static_cast<int>(document->page_offsets.size());
        const int64_t start = listed ? document->page_offsets[static_cast<size_t>(page)] : -1;
        if (start <= 0 && page >= 0 && page < document->page_count) {
            page_fault(document, page, start == 0);
        } else if (start > 0) {
            DVI_PSTargetOptions options;
            options.page_rgb = as_rgb(colour_or(DVI_COLOR_PAGE, Color_Pack(255, 255, 255)));
            options.text_rgb = as_rgb(colour_or(DVI_COLOR_TEXT, 0));
            options.links_coloured = Show_Flag(SHOW_LINK_COLOURS);
            options.link_rgb = as_rgb(colour_or(DVI_COLOR_LINK, 0));
            options.pdf_borders = Show_Flag(SHOW_FRAME_ITEMS);
            // TeX's origin is not magnified, as dvips places it.
            const auto left = static_cast<int32_t>(units_per_inch * Preview.left_pt / 72 / mag + 0.5);
            const auto top = static_cast<int32_t>(units_per_inch * Preview.top_pt / 72 / mag + 0.5);
            options.bitmap_fonts_later = deferring_bitmaps;
            // The document's headers run with each page, inside it.
            Begin_Page_Figures(page);
            DVI_Set_Undrawn_Figure_Listener(show_undrawn_figure);
            played.timed_out = DVI_PS_Draw_Page(document, page, left, top, divisor, divisor, &options).timed_out;
            DVI_Set_Undrawn_Figure_Listener(nullptr);
            if (End_Page_Figures() && Preview.shell.when_idle) Preview.shell.when_idle(list_undrawn_figures);
        }
    }
    if (driver && driver->EndPage && !driver->EndPage()) played.refused = true;
    char line[64];
    std::snprintf(line, sizeof line, "Page %d in %d ms", page, static_cast<int>(elapsed_ms(start)));
    Preview_Post("AppPaint: ", line, LKD_KIND_PLAIN);
    return played;
}

bool Preview_Load_Font_Ahead() {
    DVI_Document* document = Preview.document;
    // A bitmap font is made at the page's resolution: none before the
    // preview has one.
    const double dpi = page_dpi(Preview.slide.zoom);
    if (painting || PS_GState.driver || PS_ExecDepth() > 0 || !document || !(dpi > 0)) return false;
    TeXFont* font = Next_Untried_DVI_Font(document);
    if (!font || !Preview_Prepare_Pages()) return false;
    // As a page would load it, at the zoom shown; the graphics state and
    // the stacks are left as they were.
    painting = true;
    const KeptStacks kept;
    const int saved = PS_gsave();
    open_page_setup(Preview.page_pt, dpi, false);
    DVI_PS_Load_Font_Ahead(document, font);
    if (saved) PS_grestore();
    painting = false;
    return true;
}

DeferBitmapFonts::DeferBitmapFonts() : before_(deferring_bitmaps) { deferring_bitmaps = true; }

DeferBitmapFonts::~DeferBitmapFonts() {
    deferring_bitmaps = before_;
    fonts_maybe_deferred = true;
}

bool Preview_Make_Deferred_Font() {
    const double dpi = page_dpi(Preview.slide.zoom);
    if (!fonts_maybe_deferred || painting || PS_GState.driver || PS_ExecDepth() > 0 || !prepared || !(dpi > 0))
        return false;
    bool made = false;
    {
        const KeptStacks kept;
        open_page_setup(Preview.page_pt, dpi, false);
        made = PS_runstring("DVImakedeferred") == 0 && PS_ocount > 0 && PS_typeof(PS_top()) == PS_BOOLEAN &&
               PS_top().value.word != 0;
    }
    if (!made) {
        fonts_maybe_deferred = false;
        return false;
    }
    // The pages drawn without the font are drawn again with it.
    Invalidate_PageCache(0, "bitmap font made");
    Refresh_Preview(0, 0, 0, 0);
    return true;
}

int App_Paint(pellix::gdi::DeviceContext* dc, int to_cache, int page, int* origin) {
    char line[96];
    if (painting || PS_GState.driver) {
        const char* name = PS_GState.driver ? Driver_Name(PS_GState.driver) : nullptr;
        Preview_Post("WARNING: App_Paint locked (nested painting) by driver ", name ? name : "UNKNOWN",
                     LKD_KIND_WARNING);
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    std::snprintf(line, sizeof line, "page %d", page);
    Preview_Post("INFO: Drawing (App_Paint) starts at ", line, LKD_KIND_END);
    painting = true;
    // The page on its own paper (a standalone picture's), at the zoom shown.
    const SlidePageSize paper = Preview_Page_Paper(page);
    int pixels_wide = 0, pixels_high = 0;
    Preview_Page_Pixels(page, &pixels_wide, &pixels_high);
    if (to_cache) {
        // The page image is the device: figures inside it may be kept.
        ++ImageCache_Caching;
        ImageCache_ValidRect = PixelRect{0, 0, pixels_wide, pixels_high};
        std::snprintf(line, sizeof line, "x=%d, y=%d, w=%d, h=%d <- dc.GetSize", 0, 0, pixels_wide, pixels_high);
        Preview_Post("INFO: Image_Cache_Valid_Rect - ", line, LKD_KIND_PLAIN);
    }
    DeviceDriver* driver = Driver_SelectDisplay(dc);
    if (!driver) {
        Preview_Post("ERROR: Not found Display Device", "", LKD_KIND_ERROR);
    } else {
        Win32_SetPage(Win32Page{paper.width, paper.height, pixels_wide, pixels_high});
        Win32_SetBackground(colour_or(DVI_COLOR_PAGE, Color_Pack(255, 255, 255)));
        // The page's PostScript sees device space in the page image's pixels.
        Win32_ShowPixelGrid();
        PS_GState.driver = driver;
        Play_DVI_Page(page, Preview.slide.zoom, origin);
        DevicePixels_Reset();
        driver->Attach(nullptr);
    }
    if (to_cache) --ImageCache_Caching;
    // Nothing may keep drawing on a context that is about to go.
    PS_GState.driver = nullptr;
    for (int i = 0; i < PS_Graphics.depth; ++i) {
        if (!PS_Graphics.stack[i].driver) continue;
        Preview_Post("WARNING: resets(Dev=NULL) saved gstate at end of App_Paint", "", LKD_KIND_WARNING);
        PS_Graphics.stack[i].driver = nullptr;
    }
    painting = false;
    std::snprintf(line, sizeof line, "%g ms (page %d)", elapsed_ms(start), page);
    Preview_Post("INFO: Drawing (App_Paint) Ends at ", line, LKD_KIND_END);
    return 1;
}
