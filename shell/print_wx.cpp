/*
 * Records the pages of a print job in memory and puts them out when the job ends. start runs the
 * dialog and stores paper size and destination; begin_page adds a cairo recording surface of that
 * paper and lends its context to the caller until end_page; end replays the list through wxPrinter
 * or into a file and then empties it. A job therefore runs start, pairs of begin_page and
 * end_page, then end. The surfaces measure in points, 72 to the inch, so drawing and replay each
 * scale to or from that unit.
 */
#include "shell/print_wx.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <wx/cmndata.h>
#include <wx/dc.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include "graphics/drivers/gdi/print_backend.h"
#include "shell/my_frame.h"
#include "shell/print_dialog_gtk.h"

using pellix::gdi::PrintBackend;
using pellix::gdi::PrintChoice;
using pellix::gdi::PrinterPage;
using pellix::gdi::PrintOffer;

namespace {

// Device pixels per inch of the recorded pages: the recording keeps
// vectors, so this only sets how finely the driver rounds.
constexpr int PAGE_DPI = 600;

using Pages = std::vector<cairo_surface_t*>;

// Replays the recorded pages onto the print context.
class RecordedPrintout : public wxPrintout {
public:
    RecordedPrintout(const wxString& title, const Pages& pages) : wxPrintout(title), pages_(pages) {}

    // Page numbers count the recorded pages from 1, whatever pages of the document they came from;
    // with nothing recorded no page exists.
    bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(pages_.size()); }
    void GetPageInfo(int* min, int* max, int* from, int* to) override {
        *min = *from = 1;
        *max = *to = static_cast<int>(pages_.size());
    }
    bool OnPrintPage(int page) override {
        wxDC* dc = GetDC();
        if (!dc || !HasPage(page)) return false;
        auto* cr = static_cast<cairo_t*>(dc->GetImpl()->GetCairoContext());
        if (!cr) return false;
        int ppi_x = 0, ppi_y = 0;
        GetPPIPrinter(&ppi_x, &ppi_y);
        // A scale of zero would put the cairo context into an error state, so the page is refused
        // instead.
        if (ppi_x <= 0 || ppi_y <= 0) return false;
        // The context's origin is the printable area's corner; the paper's
        // lies left of and above it.
        const wxRect paper = GetPaperRectPixels();
        cairo_save(cr);
        cairo_translate(cr, paper.x, paper.y);
        // The recording is in points: at 600 pixels per inch one point becomes 600 / 72 = 8.33
        // pixels.
        cairo_scale(cr, ppi_x / 72.0, ppi_y / 72.0);
        cairo_set_source_surface(cr, pages_[static_cast<size_t>(page - 1)], 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return true;
    }

private:
    // A reference, not a copy: the list and its surfaces must stay until printing has returned.
    const Pages& pages_;
};

// The recorded pages written into a file as GTK's file printer writes
// them: PDF, PostScript or SVG pages of the chosen paper.
bool write_file(const std::string& path, const std::string& format, const Pages& pages, double width_pt,
                double height_pt, std::string* error) {
    cairo_surface_t* file = nullptr;
    if (format == "ps")
        file = cairo_ps_surface_create(path.c_str(), width_pt, height_pt);
    else if (format == "svg")
        file = cairo_svg_surface_create(path.c_str(), width_pt, height_pt);
    else
        file = cairo_pdf_surface_create(path.c_str(), width_pt, height_pt);
    // A failed create still returns a surface, one in an error state on which drawing does
    // nothing, so the status check at the end covers this case too.
    cairo_t* cr = cairo_create(file);
    for (cairo_surface_t* page : pages) {
        cairo_set_source_surface(cr, page, 0, 0);
        cairo_paint(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out what is still pending, so the status has to be read after it and before
    // the surface is destroyed.
    cairo_surface_finish(file);
    const cairo_status_t status = cairo_surface_status(file);
    cairo_surface_destroy(file);
    if (status == CAIRO_STATUS_SUCCESS) return true;
    *error = path + ": " + cairo_status_to_string(status);
    return false;
}

class DesktopPrinting : public PrintBackend {
public:
    ~DesktopPrinting() override { drop_pages(); }

    bool start(const std::string& job_name, const PrintOffer& offer, PrintChoice* choice,
               std::string* error) override {
        // A job that was given up before end may have left pages, which must not print with this
        // one.
        drop_pages();
        name_ = wxString::FromUTF8(job_name);
        // The dialog starts on the document's paper, unless the user chose
        // one in the printer set-up since.
        if (!paper_from_setup_)
            PrintDialog_SetPaper(&data_.GetPrintData(), offer.paper_width_pt, offer.paper_height_pt);
        data_.SetMinPage(offer.min_page);
        data_.SetMaxPage(offer.max_page);
        data_.SetFromPage(offer.from_page);
        data_.SetToPage(offer.to_page);
        data_.SetAllPages(false);
        data_.EnablePageNumbers(true);
        data_.EnableSelection(false);
        PrintDialogAnswer answer;
        // When this fails, choice and the stored paper and destination keep their former values.
        if (!PrintDialog_Ask(App_MainFrame, &data_, offer.max_page, &answer, error)) return false;
        *choice = answer.all_pages ? PrintChoice{} : PrintChoice{false, answer.from_page, answer.to_page};
        width_pt_ = answer.paper_width_pt;
        height_pt_ = answer.paper_height_pt;
        to_file_ = answer.to_file;
        file_ = answer.file;
        file_format_ = answer.file_format;
        return true;
    }

    bool begin_page(PrinterPage* page, std::string* error) override {
        cairo_rectangle_t extents{0, 0, width_pt_, height_pt_};
        cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            *error = cairo_status_to_string(cairo_surface_status(surface));
            cairo_surface_destroy(surface);
            return false;
        }
        // From here pages_ owns the surface, and drop_pages releases it; the context holds a
        // reference of its own.
        pages_.push_back(surface);
        cr_ = cairo_create(surface);
        // The caller draws in 1/600 inch: 600 units * 72 / 600 = 72 points, one inch on the
        // surface.
        cairo_scale(cr_, 72.0 / PAGE_DPI, 72.0 / PAGE_DPI);
        page->cr = cr_;
        // For a width of 595.276 points this gives 595.276 * 600 / 72 = 4960.6, rounded to 4961.
        page->width = static_cast<int>(std::lround(width_pt_ * PAGE_DPI / 72));
        page->height = static_cast<int>(std::lround(height_pt_ * PAGE_DPI / 72));
        page->dpi = PAGE_DPI;
        return true;
    }

    bool end_page(std::string*) override {
        // This ends the drawing but not the recording, which stays in pages_ until end.
        cairo_destroy(cr_);
        cr_ = nullptr;
        return true;
    }

    bool end(std::string* error) override {
        if (to_file_) {
            if (file_.empty()) *error = "The print dialog named no file";
            const bool written = !file_.empty() && write_file(file_, file_format_, pages_, width_pt_, height_pt_, error);
            drop_pages();
            return written;
        }
        RecordedPrintout printout(name_, pages_);
        wxPrinter printer(&data_);
        // The false keeps wxPrinter from showing a dialog again, since start has already asked.
        const bool printed = printer.Print(App_MainFrame, &printout, false);
        drop_pages();
        // A job the user cancelled also returns false, but leaves the error text untouched.
        if (!printed && wxPrinter::GetLastError() == wxPRINTER_ERROR) *error = "The printer did not take the job";
        return printed;
    }

    bool setup(std::string*) override {
        wxPageSetupDialogData setup(data_.GetPrintData());
        wxPageSetupDialog dialog(App_MainFrame, &setup);
        if (dialog.ShowModal() != wxID_OK) return false;
        // The settings are taken over after OK alone; a cancelled dialog leaves data_ as it was.
        data_.SetPrintData(dialog.GetPageSetupDialogData().GetPrintData());
        paper_from_setup_ = true;
        return true;
    }

private:
    void drop_pages() {
        // The context is still open when a job stops between begin_page and end_page.
        if (cr_) cairo_destroy(cr_);
        cr_ = nullptr;
        for (cairo_surface_t* page : pages_) cairo_surface_destroy(page);
        pages_.clear();
    }

    wxPrintDialogData data_;  // kept, so that the next job offers the same printer and settings
    bool paper_from_setup_ = false;
    wxString name_;
    bool to_file_ = false;
    std::string file_, file_format_;
    // In points, used until a dialog has answered: A4, 210 mm / 25.4 * 72 = 595.276.
    double width_pt_ = 595.276, height_pt_ = 841.89;
    Pages pages_;
    cairo_t* cr_ = nullptr;
};

}  // namespace

void Shell_InstallPrinting() { pellix::gdi::Print_SetBackend(std::make_unique<DesktopPrinting>()); }
