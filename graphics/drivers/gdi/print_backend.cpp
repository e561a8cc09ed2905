// The file backend of printing: PDF or PostScript by the file's
// extension, paper from PELLIX_PRINT_PAPER (the document's when unset),
// pages from PELLIX_PRINT_PAGES ("FROM-TO", every page when unset), 300
// pixels per inch, and the printing offset of a printer that cannot reach
// the edges from PELLIX_PRINT_OFFSET ("X,Y" in millimetres, none when
// unset).
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/drivers/gdi/print_backend.h"

namespace pellix::gdi {

namespace {

constexpr int FILE_DPI = 300;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool ends_with(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    // Compares without regard to case, so "OUT.PDF" counts as a .pdf file. The length test keeps
    // the pointer from starting before the text.
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

bool parse_pages(const std::string& text, PrintChoice* choice) {
    int from = 0, to = 0;
    char rest = 0;
    // The extra %c detects trailing text: "2-5" converts two items and matches, "2-5x" converts
    // three and does not. A reversed "5-2" fails here and also below, where the "-" is read as
    // rest.
    if (std::sscanf(text.c_str(), "%d-%d%c", &from, &to, &rest) == 2 && from <= to) {
        *choice = PrintChoice{false, from, to};
        return true;
    }
    // A single number such as "7" means the range 7 to 7.
    if (std::sscanf(text.c_str(), "%d%c", &from, &rest) == 1) {
        *choice = PrintChoice{false, from, from};
        return true;
    }
    return false;
}

// Writes one job at a time to a file: start opens the surface, begin_page and end_page bracket the
// pages, and end finishes the file. A context or surface pointer is null when there is none, which
// the methods use to tell whether a page or job is open.
class FileBackend : public PrintBackend {
public:
    explicit FileBackend(std::string path) : path_(std::move(path)) {}
    ~FileBackend() override { close(); }

    bool start(const std::string&, const PrintOffer& offer, PrintChoice* choice, std::string* error) override {
        // A job still open is dropped first, so the surface pointer can be reused without losing
        // the old one.
        close();
        const std::string paper = variable("PELLIX_PRINT_PAPER");
        width_pt_ = offer.paper_width_pt;
        height_pt_ = offer.paper_height_pt;
        // Print_PaperSize writes its results on success alone, so the offered paper set just above
        // remains the default.
        if (!paper.empty() && !Print_PaperSize(paper, &width_pt_, &height_pt_)) {
            *error = "Unknown paper \"" + paper + "\" in PELLIX_PRINT_PAPER";
            return false;
        }
        const std::string offset = variable("PELLIX_PRINT_OFFSET");
        offset_mm_[0] = offset_mm_[1] = 0;
        char rest = 0;
        // Both numbers are needed and neither may be negative; "5,3" is accepted, while "5" or
        // "5,3mm" ends the start with an error.
        if (!offset.empty() &&
            (std::sscanf(offset.c_str(), "%lf,%lf%c", &offset_mm_[0], &offset_mm_[1], &rest) != 2 ||
             offset_mm_[0] < 0 || offset_mm_[1] < 0)) {
            *error = "Unknown offset \"" + offset + "\" in PELLIX_PRINT_OFFSET";
            return false;
        }
        const std::string pages = variable("PELLIX_PRINT_PAGES");
        *choice = PrintChoice{};
        if (!pages.empty() && !parse_pages(pages, choice)) {
            *error = "Unknown page range \"" + pages + "\" in PELLIX_PRINT_PAGES";
            return false;
        }
        // The surface is created last, so a bad setting is reported before the output file is
        // touched.
        if (ends_with(path_, ".ps")) {
            surface_ = cairo_ps_surface_create(path_.c_str(), width_pt_, height_pt_);
        } else if (ends_with(path_, ".pdf")) {
            surface_ = cairo_pdf_surface_create(path_.c_str(), width_pt_, height_pt_);
        } else {
            *error = "The print file must end in .pdf or .ps: " + path_;
            return false;
        }
        // Cairo returns a surface in an error state rather than null, for example when the file
        // cannot be written, so the status has to be asked. The message is built before close
        // releases the surface.
        if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
            *error = path_ + ": " + cairo_status_to_string(cairo_surface_status(surface_));
            close();
            return false;
        }
        return true;
    }

    bool begin_page(PrinterPage* page, std::string* error) override {
        if (!surface_) {
            *error = "No print job";
            return false;
        }
        cr_ = cairo_create(surface_);
        // PDF and PostScript surfaces count in points, 72 to the inch. This scale of 0.24 makes
        // one user unit one pixel at 300 per inch.
        cairo_scale(cr_, 72.0 / FILE_DPI, 72.0 / FILE_DPI);
        // The size is that of the whole paper, not reduced by the offset: A4 at 595.276 by 841.89
        // points gives 2480 by 3508 pixels.
        page->width = static_cast<int>(std::lround(width_pt_ * FILE_DPI / 72));
        page->height = static_cast<int>(std::lround(height_pt_ * FILE_DPI / 72));
        page->dpi = FILE_DPI;
        // Millimetres to pixels: 5 mm becomes 5 * 300 / 25.4, which rounds to 59.
        page->offset_x = static_cast<int>(std::lround(offset_mm_[0] * FILE_DPI / 25.4));
        page->offset_y = static_cast<int>(std::lround(offset_mm_[1] * FILE_DPI / 25.4));
        // As a printer's, the context starts where the printer can reach.
        cairo_translate(cr_, page->offset_x, page->offset_y);
        // The page borrows the context. end_page destroys it, so it must not be used after that,
        // and end_page has to come before the next begin_page.
        page->cr = cr_;
        return true;
    }

    bool end_page(std::string* error) override {
        // With no page open there is nothing to finish, and this counts as success.
        if (!cr_) return true;
        cairo_show_page(cr_);
        // Read after the page is shown, to include errors of that step, and before the context is
        // destroyed.
        const cairo_status_t status = cairo_status(cr_);
        cairo_destroy(cr_);
        cr_ = nullptr;
        if (status == CAIRO_STATUS_SUCCESS) return true;
        *error = cairo_status_to_string(status);
        return false;
    }

    bool end(std::string* error) override {
        if (!surface_) return false;
        // Finishing writes out the rest of the file, so errors of that writing show up in the
        // status read next. The status is saved because close releases the surface.
        cairo_surface_finish(surface_);
        const cairo_status_t status = cairo_surface_status(surface_);
        close();
        if (status == CAIRO_STATUS_SUCCESS) return true;
        *error = path_ + ": " + cairo_status_to_string(status);
        return false;
    }

    bool setup(std::string*) override { return true; }

private:
    // Can be called repeatedly, since both pointers are reset. The context goes before the surface
    // it draws on.
    void close() {
        if (cr_) cairo_destroy(cr_);
        cr_ = nullptr;
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }

    std::string path_;
    double width_pt_ = 0, height_pt_ = 0;
    double offset_mm_[2] = {0, 0};
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Kept apart from the file backend, so a job sent to a file leaves the program's own backend
// installed.
std::unique_ptr<PrintBackend> installed;
std::unique_ptr<PrintBackend> to_file;

}  // namespace

bool Print_PaperSize(const std::string& name, double* width_pt, double* height_pt) {
    struct Paper {
        const char* name;
        double width_mm, height_mm;
    };
    static const Paper papers[] = {{"a3", 297, 420}, {"a4", 210, 297}, {"a5", 148, 210},
                                   {"letter", 215.9, 279.4}, {"legal", 215.9, 355.6}};
    double w = 0, h = 0;
    char rest = 0;
    for (const Paper& paper : papers)
        if (strcasecmp(name.c_str(), paper.name) == 0) {
            w = paper.width_mm;
            h = paper.height_mm;
        }
    // A width still at 0 means that no name matched. The text is then read as millimetres:
    // "100x150" gives about 283.5 by 425.2 points, while "100x150mm" fails on the trailing text.
    // Sides must lie between 10 and 2000, and the negated form of the tests also refuses NaN.
    if (w == 0 && (std::sscanf(name.c_str(), "%lfx%lf%c", &w, &h, &rest) != 2 || !(w >= 10 && w <= 2000) ||
                   !(h >= 10 && h <= 2000)))
        return false;
    *width_pt = w * 72 / 25.4;
    *height_pt = h * 72 / 25.4;
    return true;
}

PrintBackend* Print_Backend() {
    const std::string file = variable("PELLIX_PRINT_FILE");
    if (!file.empty()) {
        // Each call with the variable set makes a new backend and destroys the previous one
        // together with its open job. Ask once per job and keep the pointer until the job ends.
        to_file = std::make_unique<FileBackend>(file);
        return to_file.get();
    }
    return installed.get();
}

// Destroys the backend installed before, so pointers to it from Print_Backend become invalid. A
// null argument leaves none installed.
void Print_SetBackend(std::unique_ptr<PrintBackend> backend) { installed = std::move(backend); }

}  // namespace pellix::gdi
