// dvirender [-r DPI] [-p PAGES] -o OUT FILE.dvi
//
// Renders pages of a DVI file to OUT, a PNG or a binary PPM by its
// extension, the way psrender renders PostScript: the interpreter with
// the graphics family and the Windows-style driver on an image, the page
// set-up of psrender's prolog and the DVI prolog. -r is the resolution in
// pixels per inch (72 unless given), also the resolution of the PK fonts;
// -p the page by its place in the file (the first unless given), a range
// FROM-TO or "all"; for more than one page OUT holds "%d", which becomes
// each page's number. One run reads the fonts once for all its pages. The
// page
// has the size a papersize special of the first page asks for, else US
// Letter, TeX's origin one inch from its top and left edges, as dvips
// places it. Document PostScript runs confined to the page (safe mode,
// reading only the TeX tree and the document's folder, a time limit).
//
// Exit codes: 0 the page was written; 1 it could not be; 2 wrong usage;
// 3 written, but the document's PostScript ran past its time limit and
// the page was drawn without the rest of it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_special_table.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/render/dvi_ps_page.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/device_pixels.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "graphics/gstate.h"
#include "lokadis/lokadis.h"
#include "platform/program_help.h"
#include "ps/content_limits.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/landlock_wall.h"
#include "ps/message.h"
#include "ps/objtext.h"
#include "ps/runner.h"
#include "dvi/dvi_paper_size.h"
#include "tools/psrender/page_canvas.h"
#include "tools/psrender/page_files.h"
#include "tools/psrender/page_output.h"
#include "tools/psrender/render_family.h"
#include "tools/psrender/page_erase.h"
#include "tools/psrender/render_support.h"
#include "platform/message_text.h"

using pellix::platform::escape_control_bytes;

using pellix::gdi::DeviceContext;

namespace {

std::unique_ptr<DeviceContext> canvas;
RenderOptions options;
std::unique_ptr<PageFiles> page_files;
int page_drawn = 0;  // the page being drawn (1-based)
bool written = false;
std::string write_error;

const pellix::platform::ProgramHelp kHelp = {
    "dvirender",
    "[-r DPI] [-p PAGE|FROM-TO|all] -o OUT FILE.dvi",
    "Renders pages of a DVI file to PNG or binary PPM images (by OUT's extension), TeX's origin\n"
    "one inch from the top and left edges, on the paper a papersize special asks for or US Letter.",
    "  -o OUT     the image file, ending in .png or .ppm\n"
    "  -r DPI     the resolution in pixels per inch and of the PK fonts (default 72)\n"
    "  -p PAGES   a page by its place in the file (default 1), FROM-TO, or all; OUT then holds %d,\n"
    "             which becomes each page's number\n",
    "  0  the page was written\n"
    "  1  the file cannot be read, has no such page, or the image cannot be written\n"
    "  2  a wrong command line\n"
    "  3  the document's PostScript ran out of time on a page, which was drawn without the rest of it\n",
};

int usage()
{
    return pellix::platform::refuse_command_line(kHelp);
}

void erase_page() { Render_ErasePage(canvas.get()); }

// The document's paper in points.
double page_w = 0, page_h = 0;
// The paper of the canvas, in points.
double canvas_w = 0, canvas_h = 0;

bool new_canvas(double width, double height)
{
    const int pixels_wide = static_cast<int>(width * options.dpi / 72 + 0.5);
    const int pixels_high = static_cast<int>(height * options.dpi / 72 + 0.5);
    auto page = Render_NewCanvas(width, height, pixels_wide, pixels_high, options.dpi, false);
    if (!page) {
        std::fprintf(stderr, "dvirender: cannot make a %dx%d page\n", pixels_wide, pixels_high);
        return false;
    }
    canvas = std::move(page);
    canvas_w = width;
    canvas_h = height;
    return true;
}

bool paper_canvas() { return new_canvas(page_w, page_h); }

// A page's PostScript that asks for paper (setpagedevice's PageSize, as
// standalone's pages do) starts the page anew on that paper, as dvips's
// PostScript does on gs's devices. TeX's origin stays where the
// document's paper puts it (.pageheight stays the document's, dvips's
// vsize), so that standalone's pictures, which it lowers to the paper's
// bottom edge, fall on the page asked for.
bool page_size_asked(double width, double height)
{
    const std::string refusal = PS_PageSizeRefusal(width, height, options.dpi);
    if (!refusal.empty()) {
        std::fprintf(stderr, "dvirender: a page of %s asks for %s; the page keeps its size\n",
                     escape_control_bytes(options.file).c_str(), refusal.c_str());
        return false;
    }
    return new_canvas(width, height);
}

// A page starts on the paper the page before it ended on: on gs a page
// size asked for holds until another is.
bool carried_canvas(DVI_Document* document, int page)
{
    PaperSize carried{page_w, page_h};
    if (page > 1)
        Paper_AskedByPages(document, page - 2, &carried);
    if (carried.width == canvas_w && carried.height == canvas_h)
        return true;
    return page_size_asked(carried.width, carried.height) || paper_canvas();
}

void page_done(int)
{
    if (written)
        return;
    written = page_files->Write(canvas->image_surface(), page_drawn, &write_error);
    // Whatever the page draws after its end goes nowhere.
    Win32_Attach(nullptr);
}

// The reader's and the font loaders' errors and warnings; the loading
// notes are left out.
void dvi_messages(const std::string& text, void*)
{
    if (text.rfind("ERROR", 0) == 0 || text.rfind("WARNING", 0) == 0 || text.rfind("VEV", 0) == 0)
        std::fprintf(stderr, "%s\n", escape_control_bytes(text).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    if (!Render_ParseOptions(argc, argv, false, &options))
        return usage();
    if (PageFormat_Of(options.out) == PageFormat::unknown) {
        std::fprintf(stderr, "dvirender: the output must end in .png or .ppm: %s\n", escape_control_bytes(options.out).c_str());
        return 2;
    }
    page_files = std::make_unique<PageFiles>(options);
    if (!page_files->Ready(&write_error)) {
        std::fprintf(stderr, "dvirender: %s\n", escape_control_bytes(write_error).c_str());
        return 1;
    }
    // The document is read and drawn by a job behind the wall; this
    // process puts the pages it drew in place.
    if (int code = 0; !Render_StartJob("dvirender", [] { return page_files->Publish(&write_error); }, &code)) return code;
    DVI_Set_Message_Sink(dvi_messages, nullptr);
    std::atexit(DVI_Message_Summary);
    DVI_Use_Lokadis_Fonts();
    Init_Special_Table();
    // The PK fonts at the page's resolution are made when missing, with a
    // terminal or without.
    LKDFind("!MakeAlways");
    DVI_Document* document = Open_DVI_Document(options.file, nullptr);
    if (!document) {
        std::fprintf(stderr, "dvirender: cannot read %s as a DVI file\n", escape_control_bytes(options.file).c_str());
        return 1;
    }
    const int last_page = options.last_page == RenderOptions::kLastPage ? document->page_count : options.last_page;
    if (document->page_count < 1 || last_page > document->page_count) {
        std::fprintf(stderr, "dvirender: %s has no page %d\n", escape_control_bytes(options.file).c_str(),
                     document->page_count < 1 ? 1 : document->page_count + 1);
        return 1;
    }
    PaperSize paper = Paper_SizeOf(document);
    // A page the document asks for is drawn only when its pixels fit the
    // memory document content may take.
    const std::string refusal = PS_PageSizeRefusal(paper.width, paper.height, options.dpi);
    if (!refusal.empty()) {
        std::fprintf(stderr, "dvirender: %s; the page is drawn on US Letter\n", refusal.c_str());
        paper = PaperSize{};
    }
    page_w = paper.width;
    page_h = paper.height;

    PS_SetMessageHook(Render_Messages);
    PS_SetFileSearch(Render_KernelFiles);
    static PSOpFamily families[] = {{}, PSGraph_Family, RenderFamily, TeXPK_Family(), {}};
    if (PS_Init("dvirender", families, 0) != 1) {
        std::fprintf(stderr, "dvirender: the interpreter did not start\n");
        return 1;
    }
    Win32_Install();
    if (!paper_canvas())
        return 1;
    RenderFamily_SetPageHook(page_done);
    RenderFamily_SetEraseHook(erase_page);
    RenderFamily_SetPageSizeHook(page_size_asked);

    char setup[256];
    std::snprintf(setup, sizeof setup, "/.pagewidth %.9g def /.pageheight %.9g def /DVIresolution %.9g def", page_w,
                  page_h, options.dpi);
    const std::string page_setup = Render_TexmfFile("psrender.ps", "psrender");
    const std::string font_procedures = Render_TexmfFile("fonts.ps", "fonts");
    const std::string prolog = Render_TexmfFile("dvi.ps", "dvi");
    if (PS_runstring(setup) != 0 || Render_RunPageSetup(page_setup) != 0 ||
        PS_runfile(font_procedures.c_str()) != 0 || PS_runfile(prolog.c_str()) != 0) {
        std::fprintf(stderr, "dvirender: the page set-up failed (%s, %s, %s)\n", escape_control_bytes(page_setup).c_str(),
                     font_procedures.c_str(), prolog.c_str());
        return 1;
    }

    PS_RaiseLandlockWall("dvirender", {options.file}, {page_files->StagingFolder()});
    // DVI units per pixel, and TeX's one-inch origin, which dvips does not
    // magnify.
    const double units_per_inch = 254000.0 * document->den / document->num;
    const double mag = document->mag > 0 ? document->mag / 1000.0 : 1.0;
    const double divisor = units_per_inch / mag / options.dpi;
    const auto origin = static_cast<int32_t>(units_per_inch / mag + 0.5);
    DVI_PSTargetOptions target_options;
    bool timed_out = false;
    for (int page = options.first_page; page <= last_page; ++page) {
        page_drawn = page;
        written = false;
        if (!carried_canvas(document, page))
            return 1;
        Win32_Attach(canvas.get());
        Win32_BeginPage(1, 1, nullptr);
        const DVI_PSPageResult drawn =
            DVI_PS_Draw_Page(document, page - 1, origin, origin, divisor, divisor, &target_options);
        timed_out = timed_out || drawn.timed_out;
        PS_printflush();
        std::fflush(stdout);
        if (!written) {
            std::fprintf(stderr, "dvirender: page %d: %s\n", page,
                         write_error.empty() ? "the page was never finished" : write_error.c_str());
            return 1;
        }
    }
    // The pages drawn take their names together, or none does.
    if (!page_files->Publish(&write_error)) {
        std::fprintf(stderr, "dvirender: %s\n", escape_control_bytes(write_error).c_str());
        return 1;
    }
    if (timed_out) {
        std::fprintf(stderr, "dvirender: the document's PostScript ran out of time; the page was drawn without the rest of it\n");
        return 3;
    }
    return 0;
}
