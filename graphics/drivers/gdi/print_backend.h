// Where the "Printer" device's pages go: a print job of the desktop (the
// program installs one that shows the system print dialog), or a PDF or
// PostScript file named by the environment variable PELLIX_PRINT_FILE,
// which takes the job without a dialog (for tests and for people who
// print to a file). Each page is a cairo context whose unit is one
// device pixel and whose origin is the corner of the area the printer
// can reach (the printing offset from the paper's corner).
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

namespace pellix::gdi {

// The pages the print dialog offers and the range it starts with, and the
// paper the document is made for (points), which a job takes when nobody
// chose another.
struct PrintOffer {
    int min_page = 1, max_page = 1;
    int from_page = 1, to_page = 1;
    double paper_width_pt = 595.276, paper_height_pt = 841.89;
};

// What the user chose: every page, or from..to.
struct PrintChoice {
    bool all_pages = true;
    int from_page = 0, to_page = 0;
};

// A page of the job: the context to draw on, the paper's size in pixels,
// the pixels per inch and the printing offset in pixels.
struct PrinterPage {
    cairo_t* cr = nullptr;
    int width = 0, height = 0, dpi = 0;
    int offset_x = 0, offset_y = 0;
};

class PrintBackend {
public:
    virtual ~PrintBackend() = default;
    // Asks for the printer, paper and pages; false when the user cancelled
    // (error empty) or the job cannot start (error says why).
    virtual bool start(const std::string& job_name, const PrintOffer& offer, PrintChoice* choice,
                       std::string* error) = 0;
    // The next page's context, owned by the backend until end_page.
    virtual bool begin_page(PrinterPage* page, std::string* error) = 0;
    virtual bool end_page(std::string* error) = 0;
    // Hands the job to the printer (or finishes the file).
    virtual bool end(std::string* error) = 0;
    // The printer set-up dialog; its settings are used by the next job.
    virtual bool setup(std::string* error) = 0;
};

// The backend of the next job: the file of PELLIX_PRINT_FILE when the
// variable is set, else the one the program installed, else none.
PrintBackend* Print_Backend();
// The program's own (the desktop's print dialog and printers).
void Print_SetBackend(std::unique_ptr<PrintBackend> backend);

// Paper by name ("a4", "letter", ...) or as "WIDTHxHEIGHT" in millimetres;
// false for anything else.
bool Print_PaperSize(const std::string& name, double* width_pt, double* height_pt);

}  // namespace pellix::gdi
