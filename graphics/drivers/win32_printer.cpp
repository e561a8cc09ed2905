/*
 * Runs print jobs through the print backend, one at a time. StartDoc obtains the backend and the
 * page range, and EndDoc gives the backend up; between them each page goes through BeginPage and
 * then EndPage. The file-level backend pointer and the two contexts carry the state between these
 * calls, and the page functions return 0 when no job is running. A page is drawn straight onto the
 * printer's context or into a bitmap that EndPage copies there.
 */
#include "graphics/drivers/win32_printer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/drivers/driver_params.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/drivers/win32_settings.h"
#include "graphics/drivers/win32_text.h"
#include "graphics/report.h"

using namespace pellix::gdi;

namespace {

// Set only while a job runs: a refused start and the end of the job both clear it, which makes the
// page functions return 0.
PrintBackend* backend = nullptr;  // of the running job
PrinterPage printer_page;
std::unique_ptr<DeviceContext> printer_dc;
std::unique_ptr<DeviceContext> bitmap_dc;  // the page drawn first into a bitmap

// "ALL pages" as the print dialog reports it.
constexpr int ALL_FROM = -32000, ALL_TO = 32000;

// Mirroring and inversion work on the finished page image, so either one needs the bitmap even
// when Print_via_Bitmap is off.
bool via_bitmap() {
    return Win32_Settings.Print_via_Bitmap || Win32_Settings.Print_Mirror || Win32_Settings.Print_Negative;
}

void report_size(const char* what, int a, int b) {
    char text[48];
    std::snprintf(text, sizeof text, "%dx%d", a, b);
    Graphics_Report(what, text);
}

// The printer page's size on paper and its printing offset.
void report_paper() {
    // At 300 dpi a page 2480 pixels wide gives 2480 * 25.4 / 300 = 209.97, reported as 210 mm. A
    // dpi of zero or less reports 0x0 instead of dividing by it.
    const double mm_per_pixel = printer_page.dpi > 0 ? 25.4 / printer_page.dpi : 0;
    report_size("Size of page (in millimeters): ", static_cast<int>(std::lround(printer_page.width * mm_per_pixel)),
                static_cast<int>(std::lround(printer_page.height * mm_per_pixel)));
    report_size("Printing Offset: ", printer_page.offset_x, printer_page.offset_y);
}

void page_failure(const char* caption, const std::string& error) {
    Graphics_Report((std::string(caption) + " - ").c_str(), error.c_str());
    if (Win32_Print.failure_box) Win32_Print.failure_box(error.c_str(), caption);
}

// The bitmap's pixels inverted, as a copy with NOTSRCCOPY does.
void invert(cairo_surface_t* image) {
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        // Flips the three colour bytes and forces alpha to opaque: 0xFF102030 becomes 0xFFEFDFCF,
        // and a transparent zero pixel becomes opaque white.
        for (int x = 0; x < width; ++x) row[x] = (row[x] ^ 0x00FFFFFFu) | 0xFF000000u;
    }
    cairo_surface_mark_dirty(image);
}

// The bitmap onto the printer page, mirrored left to right when asked.
void copy_bitmap_to_printer() {
    Graphics_Report("Printing Progress: ", "Copying Bitmap to printer");
    cairo_surface_t* image = bitmap_dc->image_surface();
    Graphics_Report("Printing Progress: ", Win32_Settings.Print_Negative ? "Negative ..." : "Positive ...");
    if (Win32_Settings.Print_Negative) invert(image);
    cairo_t* cr = printer_dc->cairo();
    cairo_save(cr);
    printer_dc->use_device_space();
    cairo_reset_clip(cr);
    if (Win32_Settings.Print_Mirror) {
        // Sends x to width - x: in a page 2480 wide, column edge 100 lands at 2380. The
        // translation must come before the flip; the other way round the image would fall at
        // negative x, off the page.
        cairo_translate(cr, printer_page.width, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace

int Win32_StartDoc(const char* name, int) {
    if (!Win32_Driver.current_device || std::strcmp(Win32_Driver.current_device, "Printer") != 0) return 0;
    backend = Print_Backend();
    if (!backend) {
        Graphics_Report("Printing: ", "No printer is installed");
        return 0;
    }
    // The spooler shows at most the last 31 characters of the name.
    std::string job_name = name ? name : "";
    // Keeps the tail of a long name: one of 40 characters loses its first 9.
    if (job_name.size() >= 32) job_name = job_name.substr(job_name.size() - 31);
    PrintChoice choice;
    std::string error;
    // A start that fails with an empty error text is not logged; the caller just gets 0.
    if (!backend->start(job_name, Win32_Print.offer, &choice, &error)) {
        if (!error.empty()) Graphics_Report("Printing: Can't StartDoc - ", error.c_str());
        backend = nullptr;
        return 0;
    }
    Win32_Settings.FromPage = choice.all_pages ? ALL_FROM : choice.from_page;
    Win32_Settings.ToPage = choice.all_pages ? ALL_TO : choice.to_page;
    return 1;
}

int Win32_EndDoc() {
    if (!backend) return 0;
    // Both contexts go before the backend ends the job, since printer_dc draws on a cairo context
    // the backend supplied.
    printer_dc.reset();
    bitmap_dc.reset();
    std::string error;
    const bool done = backend->end(&error);
    backend = nullptr;
    if (!done) Graphics_Report("ERROR: EnDoc - ", error.c_str());
    return done ? 1 : 0;
}

int Win32_PrinterBeginPage() {
    if (!backend) return 0;
    Graphics_Report("INFO: Win32_BeginPage - Printer - ", "StartPage");
    std::string error;
    if (!backend->begin_page(&printer_page, &error)) {
        page_failure("ERROR: Can't Start Page", error);
        return 0;
    }
    // The page is laid out on the paper: what the printer cannot reach is
    // left out, not the rest shifted by the printing offset.
    cairo_translate(printer_page.cr, -printer_page.offset_x, -printer_page.offset_y);
    printer_dc = DeviceContext::attach(printer_page.cr, printer_page.width, printer_page.height, printer_page.dpi,
                                       printer_page.dpi);
    report_size("Size of page (in pixels): ", printer_page.width, printer_page.height);
    report_size("Resolutions (pixels per logical inch): ", printer_page.dpi, printer_page.dpi);
    report_paper();
    DeviceContext* target = printer_dc.get();
    if (via_bitmap()) {
        // If no bitmap can be made, target stays the printer's context and EndPage, finding
        // bitmap_dc empty, copies nothing.
        bitmap_dc = DeviceContext::create_image(printer_page.width, printer_page.height, printer_page.dpi);
        if (bitmap_dc) {
            Graphics_Report("Printing Progress: ", "Drawing Page in Bitmap");
            target = bitmap_dc.get();
        } else {
            Graphics_Report("ERROR: ", "Can't allocate bitmap to print ...");
        }
    }
    Win32_Attach(target);
    DeviceContext& dc = *target;
    Graphics_Report("INFO: Win32_BeginPage - ", "Begin");
    // Paired with the RestoreDC in EndPage, so the mapping mode, text and colour settings below
    // last for this page only.
    SaveDC(dc);
    SetMapMode(dc, MM_HIENGLISH);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Win32_Print.text_colour);
    SetBkColor(dc, Win32_Print.background_colour);
    XXResetRun();
    return 1;
}

int Win32_PrinterEndPage() {
    if (!backend || !printer_dc) return 0;
    // Text is flushed while the page's context is still attached and its state not yet restored.
    // The bitmap copy then needs both contexts alive.
    Win32_FlushText();
    if (DeviceContext* dc = Win32_Context()) RestoreDC(*dc, -1);
    if (bitmap_dc) copy_bitmap_to_printer();
    // The driver was given a plain pointer to one of these contexts, so it is detached before they
    // are destroyed.
    Win32_Attach(nullptr);
    bitmap_dc.reset();
    printer_dc.reset();
    Graphics_Report("INFO: Win32_EndPage - Printer - ", "EndPage");
    std::string error;
    if (!backend->end_page(&error)) {
        page_failure("ERROR: Can't End Page", error);
        return 0;
    }
    return 1;
}

int Win32_PrintSetup() {
    // Kept in a local pointer, so the set-up dialog neither needs a running job nor disturbs one.
    PrintBackend* setup = Print_Backend();
    if (!setup) return 0;
    std::string error;
    if (setup->setup(&error)) return 1;
    if (!error.empty()) Graphics_Report("Printer Configuration Error - ", error.c_str());
    return 0;
}
