// psrender [-r DPI] [-g WIDTHxHEIGHT] [-p PAGES] [--aa] -o OUT FILE
//
// Renders pages of a PostScript or EPS file to OUT, a PNG or a binary
// PPM by its extension, through the interpreter, the graphics family and
// the Windows-style driver on an image. -r and -g mean what they mean to
// ghostscript: the resolution in pixels per inch (72 unless given; "XxY"
// takes the first) and the page size in pixels, the PostScript origin at
// the bottom left. Without -g the page is an EPS file's bounding box,
// whose lower-left corner then becomes the page's, the size the file
// asks for (%%DocumentMedia, setpagedevice), or else the TeX
// installation's paper. -p picks
// the page (the first unless given), a range FROM-TO or "all"; for more
// than one page OUT holds "%d", which becomes each page's number. A file
// that never calls showpage gives what it drew. Drawing is aliased unless --aa is given. The file
// runs in the interpreter's safe mode: it cannot write, delete or rename
// files outside the temporary folder, start programs or quit.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/device_pixels.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "graphics/gstate.h"
#include "platform/program_help.h"
#include "ps/content_limits.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/landlock_wall.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/paper_size.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "ps/vm.h"
#include "tools/psrender/eps_header.h"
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
int pages_written = 0;
int last_written = 0;
std::string write_error;
// The page keeps its size: -g gave it, or an EPS file's bounding box.
bool size_fixed = false;

const pellix::platform::ProgramHelp kHelp = {
    "psrender",
    "[-r DPI] [-g WIDTHxHEIGHT] [-p PAGE|FROM-TO|all] [--aa] -o OUT FILE",
    "Renders pages of a PostScript or EPS file to PNG or binary PPM images (by OUT's extension),\n"
    "running the file in the interpreter's safe mode.",
    "  -o OUT             the image file, ending in .png or .ppm\n"
    "  -r DPI             the resolution in pixels per inch (default 72)\n"
    "  -g WIDTHxHEIGHT    the page size in pixels (default an EPS file's bounding box, the size\n"
    "                     the file asks for, or the TeX installation's paper)\n"
    "  -p PAGES           the page to render (default 1), FROM-TO, or all; OUT then holds %d,\n"
    "                     which becomes each page's number\n"
    "  --aa               antialiased drawing\n",
    "  0  the page was written\n"
    "  1  the file cannot be read or failed, or the image cannot be written\n"
    "  2  a wrong command line\n"
    "  3  the document ran out of time on a page, which was drawn without the rest of it\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

void erase_page() { Render_ErasePage(canvas.get()); }

void write_page(int page) {
    if (!write_error.empty()) return;
    if (!page_files->Write(canvas->image_surface(), page, &write_error)) return;
    ++pages_written;
    last_written = page;
    // Later pages are still run, but draw nowhere.
    if (page == options.last_page) Win32_Attach(nullptr);
}

void page_done(int page) {
    if (Render_WantsPage(options, page)) write_page(page);
}

// The first page asked for that was not written, or 0.
int missing_page() {
    if (options.last_page == RenderOptions::kLastPage) return pages_written == 0 ? options.first_page : 0;
    return last_written == options.last_page ? 0 : last_written < options.first_page ? options.first_page
                                                                                     : last_written + 1;
}

// A new blank page of width × height points whose lower-left corner is
// (llx, lly) of user space, in pixels from -g or at the resolution: the
// canvas, the driver's page, the graphics family's page size and the page
// set-up's default matrix and size (.pagedefault, .pagewidth, .pageheight
// in userdict). False after a
// message when the canvas cannot be made; the page before stays then.
bool new_page(double width, double height, double llx, double lly) {
    int pixels_wide = options.width, pixels_high = options.height;
    if (!size_fixed || pixels_wide == 0) {
        pixels_wide = static_cast<int>(width * options.dpi / 72 + 0.5);
        pixels_high = static_cast<int>(height * options.dpi / 72 + 0.5);
    }
    width = pixels_wide * 72 / options.dpi;
    height = pixels_high * 72 / options.dpi;
    auto page = Render_NewCanvas(width, height, pixels_wide, pixels_high, options.dpi, options.antialias, llx, lly);
    if (!page) {
        std::fprintf(stderr, "psrender: cannot make a %dx%d page\n", pixels_wide, pixels_high);
        return false;
    }
    options.width = pixels_wide;
    options.height = pixels_high;
    canvas = std::move(page);
    return PS_def(PS_userdict, PS_intern(".pagewidth", 0), PS_make_real(static_cast<float>(width))) &&
           PS_def(PS_userdict, PS_intern(".pageheight", 0), PS_make_real(static_cast<float>(height)));
}

// The page size the file asks for (setpagedevice's PageSize) becomes a
// new blank page, as it does on gs's devices, unless the size is fixed or
// more than document content may ask for, or no page asked for follows.
bool page_size_asked(double width, double height) {
    if (size_fixed) return false;
    if (options.last_page != RenderOptions::kLastPage && RenderFamily_Pages() >= options.last_page) return false;
    const std::string refusal = PS_PageSizeRefusal(width, height, options.dpi);
    if (!refusal.empty()) {
        std::fprintf(stderr, "psrender: %s asks for a page of %s; the page keeps its size\n",
                     escape_control_bytes(options.file).c_str(), refusal.c_str());
        return false;
    }
    return new_page(width, height, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    if (!Render_ParseOptions(argc, argv, true, &options)) return usage();
    if (PageFormat_Of(options.out) == PageFormat::unknown) {
        std::fprintf(stderr, "psrender: the output must end in .png or .ppm: %s\n", escape_control_bytes(options.out).c_str());
        return 2;
    }
    if (!Render_FileExists(options.file)) {
        std::fprintf(stderr, "psrender: cannot read %s\n", escape_control_bytes(options.file).c_str());
        return 1;
    }
    page_files = std::make_unique<PageFiles>(options);
    if (!page_files->Ready(&write_error)) {
        std::fprintf(stderr, "psrender: %s\n", escape_control_bytes(write_error).c_str());
        return 1;
    }
    // The document is read and drawn by a job behind the wall; this
    // process puts the pages it drew in place.
    if (int code = 0; !Render_StartJob("psrender", [] { return page_files->Publish(&write_error); }, &code)) return code;
    const EpsHeader eps = Eps_ReadHeader(options.file);
    bool crop = eps.eps && eps.has_box;
    const PaperSize paper = Installation_Paper();
    double page_w = paper.width, page_h = paper.height;  // points
    if (crop) {
        page_w = eps.box[2] - eps.box[0];
        page_h = eps.box[3] - eps.box[1];
    } else if (eps.has_media) {
        page_w = eps.media[0];
        page_h = eps.media[1];
    }
    // The file's bounding box or paper is the document's wish: a page it
    // sizes is drawn only when its pixels fit the memory document content
    // may take.
    if ((crop || eps.has_media) && options.width == 0) {
        const std::string refusal = PS_PageSizeRefusal(page_w, page_h, options.dpi);
        if (!refusal.empty()) {
            std::fprintf(stderr, "psrender: the %s of %s asks for %s; the page is drawn on the installation's paper\n",
                         crop ? "bounding box" : "paper", escape_control_bytes(options.file).c_str(), refusal.c_str());
            crop = false;
            page_w = paper.width;
            page_h = paper.height;
        }
    }
    // A page size given on the command line, or an EPS file's box, stays;
    // otherwise the page size the file asks for becomes the page.
    size_fixed = crop || options.width != 0;

    PS_SetMessageHook(Render_Messages);
    PS_SetFileSearch(Render_KernelFiles);
    static PSOpFamily families[] = {{}, PSGraph_Family, RenderFamily, {}};
    if (PS_Init("psrender", families, 0) != 1) {
        std::fprintf(stderr, "psrender: the interpreter did not start\n");
        return 1;
    }
    Win32_Install();
    RenderFamily_SetPageHook(page_done);
    RenderFamily_SetEraseHook(erase_page);
    RenderFamily_SetPageSizeHook(page_size_asked);
    if (!new_page(page_w, page_h, crop ? eps.box[0] : 0, crop ? eps.box[1] : 0)) return 1;

    int status = 0;
    const std::string page_setup = Render_TexmfFile("psrender.ps", "psrender");
    const std::string font_procedures = Render_TexmfFile("fonts.ps", "fonts");
    if (Render_RunPageSetup(page_setup) != 0) {
        std::fprintf(stderr, "psrender: the page set-up failed (%s)\n", escape_control_bytes(page_setup).c_str());
        return 1;
    }
    if (PS_runfile(font_procedures.c_str()) != 0) {
        std::fprintf(stderr, "psrender: the font procedures failed (%s)\n", escape_control_bytes(font_procedures).c_str());
        return 1;
    }
    // A DOS EPS file runs from a copy of its PostScript section.
    std::string program = options.file;
    if (eps.ps_length > 0) {
        program = Eps_ExtractSection(options.file, eps);
        if (program.empty()) {
            std::fprintf(stderr, "psrender: cannot read the PostScript section of %s\n", escape_control_bytes(options.file).c_str());
            return 1;
        }
    }
    // The document comes from anyone: it runs safe; "stop" with nothing
    // to catch it ends the file quietly.
    PS_RaiseLandlockWall("psrender", {options.file, program}, {page_files->StagingFolder()});
    const int32_t error = Render_RunDocument(program, options.file);
    if (error != 0 && error != PSE_stopping) status = 1;
    if (program != options.file) unlink(program.c_str());
    PS_printflush();
    // A file that never shows its last page (most EPS files) gives what it drew.
    if (pages_written == 0 && RenderFamily_Pages() + 1 == options.first_page) write_page(options.first_page);
    std::fflush(stdout);
    // The pages drawn take their names together, or none does.
    if (write_error.empty()) page_files->Publish(&write_error);
    if (!write_error.empty()) {
        std::fprintf(stderr, "psrender: %s\n", escape_control_bytes(write_error).c_str());
        return 1;
    }
    if (const int missing = missing_page()) {
        std::fprintf(stderr, "psrender: %s has no page %d\n", escape_control_bytes(options.file).c_str(), missing);
        return 1;
    }
    return Render_ExitStatus("psrender", status);
}
