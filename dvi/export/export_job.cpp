#include "dvi/export/export_job.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dvi/dvi_document.h"
#include "dvi/dvi_paper_size.h"
#include "dvi/export/export_selection.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/page_render.h"
#include "dvi/preview/preview_state.h"
#include "dvi/render/dvi_ps_page.h"
#include "dvi/search/dvi_searches.h"
#include "graphics/drivers/driver_table.h"
#include "graphics/drivers/win32_printer.h"
#include "graphics/gstate.h"
#include "lokadis/lokadis.h"
#include "platform/failure_cause.h"
#include "ps/dict.h"
#include "ps/kept_stacks.h"
#include "ps/runner.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_output_files.h"
#include "writers/pdfwrite_prolog.h"
#include "build_paths.h"

ExportJobHooks Export_Hooks;
bool Export_PhysicalNumbering = false;

namespace {

bool running = false;
DVI_Document* current_document = nullptr;

// The named destinations of the whole document reach the writer before
// its first page, so that links of early pages can lead to later ones.
void collect_targets() { DVI_Collect_Targets(current_document, Preview.top_pt); }

void progress_start(const char* title) {
    if (Export_Hooks.progress_start) Export_Hooks.progress_start(title);
}

void progress(const char* text, int value) {
    if (Export_Hooks.progress_message) Export_Hooks.progress_message(text, value);
}

void progress_end() {
    if (Export_Hooks.progress_end) Export_Hooks.progress_end();
}

// Whatever the job left current must not keep drawing after it: the
// driver of the graphics state and of every saved state.
void end_of_painting() {
    PS_GState.driver = nullptr;
    for (int i = 0; i < PS_Graphics.depth; ++i) PS_Graphics.stack[i].driver = nullptr;
}

// The document writer's procedures, loaded once, and its text fonts
// hooked into the definefont of the page drawing's own dictionary, so
// that the Type 1 fonts the pages load are written as embedded text.
bool prepare_writer_once() {
    static bool prepared = false;
    if (prepared) return true;
    if (!Preview_Prepare_Pages()) return false;
    // The procedures go into userdict, whatever dictionaries the caller
    // had begun: an export started from a script's procedure may run in a
    // dictionary of its own that ends with it, and the text fonts'
    // definefont finds the writer's procedures by name whenever a later
    // page loads a font.
    const KeptStacks kept;
    PS_ResetStacks();
    const char* found = LKDearch("PS", "pdfwrite.ps");
    const std::string path = found ? found : std::string(PELLIX_EXPORT_TEXMF_DIR) + "/writers/pdfwrite.ps";
    // The writer fetches the fonts it embeds by name at the end of the
    // document: its bitmap fonts from the DVI fonts made for it, the
    // others through the font procedures of the page drawing. Its text
    // fonts are made only while a job writes (WriterTextFonts).
    prepared = PS_runfile(path.c_str()) == 0 && PS_runstring(".previewdict begin PDFWrite.TextFonts end") == 0 &&
               PS_runstring("userdict /PDFWrite.TextFontsOn false put") == 0 &&
               PS_runstring("/PDF.LoadFont { .previewdict begin /TeXDict where {\n"
                            "  /TeXDict get dup /DVIcaches known\n"
                            "  { /DVIcaches get /writerfonts get 1 index 2 copy known\n"
                            "  { get } { pop pop null } ifelse } { pop null } ifelse } { null } ifelse\n"
                            "  dup type /dicttype eq { dup /FontType get 3 eq } { false } ifelse\n"
                            "  { exch pop false } { pop { findfont } stopped } ifelse end { stop } if } def") == 0 &&
               PDFWrite_TakeProcedures();
    if (!prepared) Preview_Post("ERROR: Can't load the writer's procedures ", path.c_str(), LKD_KIND_ERROR);
    return prepared;
}

// The pages the print dialog offers, starting at the page shown: places
// in the document, or TeX page numbers by their absolute value.
// An entry of the preview's colour table (0x00BBGGRR, as a GDI colour), or
// the fallback while the script has not defined it.
pellix::gdi::ColorRef table_colour(int entry, pellix::gdi::ColorRef fallback) {
    return DVI_Color_Defined(entry) ? DVI_Color_Ref(entry) : fallback;
}

pellix::gdi::PrintOffer print_offer(const DVI_Document& document) {
    pellix::gdi::PrintOffer offer;
    const PaperSize paper = Paper_SizeOf(&document);
    offer.paper_width_pt = paper.width;
    offer.paper_height_pt = paper.height;
    const int shown = std::max(0, std::min(Preview.slide.first_page, document.page_count - 1));
    if (Export_PhysicalNumbering || document.page_count0.empty()) {
        offer.min_page = 1;
        offer.max_page = std::max(1, document.page_count);
        offer.from_page = offer.to_page = shown + 1;
        return offer;
    }
    offer.min_page = offer.max_page = std::abs(document.page_count0.front());
    for (int32_t count0 : document.page_count0) {
        offer.min_page = std::min(offer.min_page, std::abs(count0));
        offer.max_page = std::max(offer.max_page, std::abs(count0));
    }
    const size_t at = std::min(static_cast<size_t>(shown), document.page_count0.size() - 1);
    offer.from_page = offer.to_page = std::abs(document.page_count0[at]);
    return offer;
}

// While a document writer writes, the Type 1 fonts its pages load are its
// text fonts: copies it embeds, which the screen cannot draw. The font
// procedures keep them apart from the screen's and the printer's outline
// fonts of the same files and names, and make them only in this scope.
class WriterTextFonts {
public:
    explicit WriterTextFonts(bool writing) : writing_(writing) {
        if (writing_) PS_runstring("userdict /PDFWrite.TextFontsOn true put");
    }
    ~WriterTextFonts() {
        if (writing_) PS_runstring("userdict /PDFWrite.TextFontsOn false put");
    }
    WriterTextFonts(const WriterTextFonts&) = delete;
    WriterTextFonts& operator=(const WriterTextFonts&) = delete;

private:
    bool writing_;
};

// Restores what the job changed around it; shared by both endings.
class JobScope {
public:
    JobScope() : saved_physical_(Export_PhysicalNumbering) { running = true; }
    ~JobScope() {
        Export_PhysicalNumbering = saved_physical_;
        running = false;
        end_of_painting();
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    bool saved_physical_;
};

int fail(const char* device, const char* why) {
    if (Export_Hooks.message_box) Export_Hooks.message_box(device, why);
    progress_end();
    return 0;
}

void refuse_locked(const char* path) {
    Preview_Post("ERROR: Export document error - ", "GC is already locked ...", LKD_KIND_ERROR);
    Preview_Post("ERROR: Saving file: ", path, LKD_KIND_ERROR);
}

// The pages and the writer's markers, then each page through the page
// renderer; the device does the per-page work in BeginPage and EndPage.
void play_pages(const DVI_Document& document, int from, int to) {
    const bool physical = Export_PhysicalNumbering;
    const ExportSelection selection = Export_SelectPages(document.page_count0, document.page_count, from, to, physical);
    PDFWrite_SetRange(selection.first, selection.last);
    const size_t count = selection.pages.size();
    for (size_t done = 0; done < count; ++done) {
        const int page = selection.pages[done];
        PDFWrite_SetNextPage(Export_NextPageMarker(selection, done, document.page_count, physical));
        char line[96];
        std::snprintf(line, sizeof line, "Exporting Page %d (%d of %d) ", page, static_cast<int>(done + 1),
                      static_cast<int>(count));
        progress(line, 100 + static_cast<int>(100 * done / count));
        const PagePlayed played = Play_DVI_Page(page, 1.0f, nullptr);
        if (played.timed_out && Export_Hooks.page_timed_out) Export_Hooks.page_timed_out(page);
        // The device said why already (a printer out of paper shows its
        // box): one refusal ends the job, not one box for every page left.
        if (played.refused) break;
    }
}

int run_job(const ExportJob& job, DVI_Document* document) {
    const JobScope scope;
    char line[512];
    std::snprintf(line, sizeof line, "FromPage=%d, ToPage=%d, Flags=0x%x, Device='%s', out='%s'", job.from_page,
                  job.to_page, static_cast<unsigned>(job.flags), job.device, job.path);
    Preview_Post("INFO: App_Export - ", line, LKD_KIND_RUN);

    if (job.flags != 0) {
        setdevparam(job.device, "AllFlags", job.flags);
        if (job.flags & EXPORT_FLAG_PHYSICAL) Export_PhysicalNumbering = true;
    }
    DeviceDriver* driver = Driver_Find(job.device, nullptr);
    if (!driver) return fail(job.device, "Can't find output device");
    const bool printing = job.from_page == 0 && job.to_page == 0 && job.flags == 0;
    if (!printing) {
        std::snprintf(line, sizeof line, "Exporting %s", job.device);
        progress_start(line);
    }
    // The writer runs its procedures from StartDoc on.
    const bool writing = driver == &PDFWrite_Driver && prepare_writer_once();
    const bool printing_on_paper = std::strcmp(job.device, "Printer") == 0;
    if (printing_on_paper) {
        Win32_SetPrintOffer(print_offer(*document));
        // A printed page starts in the preview's text colours.
        Win32_SetPrintColours(table_colour(DVI_COLOR_TEXT, pellix::gdi::rgb(0, 0, 0)),
                              table_colour(DVI_COLOR_TEXT_BACKGROUND, pellix::gdi::rgb(255, 255, 255)));
        Win32_SetPrintFailureBox(Export_Hooks.message_box);
    }
    // An SVG export registers the document's destinations as it starts.
    current_document = document;
    // The job takes the driver only now and keeps it: a paint that the
    // progress or the print dialog let through before would have made the
    // screen's device of the same driver current.
    Driver_SelectByName(job.device);
    PS_GState.driver = driver;
    // The document's page size, before the device starts: a writer puts it
    // into its header and lays out the first page by it, and a program
    // that drew no page yet (a console-mode viewer) would still have the
    // interpreter's default square.
    if (document == Preview.document) Preview_Follow_Paper(document);
    PS_Graphics.page_width = Preview.page_pt.width;
    PS_Graphics.page_height = Preview.page_pt.height;
    PDFWrite_Hooks.collect_targets = collect_targets;
    const bool started = driver->StartDoc && driver->StartDoc(job.path, document->page_count);
    PDFWrite_Hooks.collect_targets = nullptr;
    if (!started) return fail(job.device, "Can't initialize device.");
    int from = job.from_page, to = job.to_page;
    if (printing) {
        getdevparam(job.device, "FromPage", &from);
        getdevparam(job.device, "ToPage", &to);
        progress_start("Printing ...");
    }
    // The writer fetches its fonts again as it finishes the document.
    const WriterTextFonts text_fonts(writing);
    {
        // The document's headers run once for all the job's pages.
        const DVI_PS_DocumentLevel headers(document);
        play_pages(*document, from, to);
    }
    progress("Finishing ...", 100);
    // A device that cannot finish its file has not exported it.
    PDFWrite_Hooks.progress = progress;
    const bool finished = !driver->EndDoc || driver->EndDoc();
    PDFWrite_Hooks.progress = nullptr;
    if (!finished) {
        // The writer keeps why a file of the document lost bytes (a full
        // disk): the box names it.
        std::string why = "Can't finish the document.";
        if (driver == &PDFWrite_Driver && PDFWrite_OutputError())
            why = "Can't finish the document: " + pellix::platform::failure_cause(PDFWrite_OutputError());
        return fail(job.device, why.c_str());
    }
    progress("Completed.", 200);
    progress_end();
    return 1;
}

}  // namespace

bool Export_PrepareWriter() { return prepare_writer_once(); }

bool Export_Running() { return running; }
void Export_SetRunning(bool on) { running = on; }

int App_Export(const ExportJob& job) {
    DVI_Document* document = Preview.document;
    if (!document) return 0;
    if (running || App_Painting() || PS_GState.driver) {
        refuse_locked(job.path);
        return 0;
    }
    Preview_Typeset_To_End();
    const int result = run_job(job, document);
    if (result)
        Preview_Post("INFO: Successgull end of print/export job.", "", LKD_KIND_RUN);
    else
        Preview_Post("ERROR: Print/Export Job ended with an error", "", LKD_KIND_ERROR);
    return result;
}

int Export_Document(int spare, int from, int to, int flags, const char* path) {
    ExportJob job;
    job.spare = spare;
    job.from_page = from;
    job.to_page = to;
    job.flags = flags;
    job.device = "SVG";
    job.path = path ? path : "";
    return App_Export(job);
}

int Print_Document(int spare) {
    if (!Preview.document) return 0;
    const std::string name = Preview.document->path + ".prt";
    ExportJob job;
    job.spare = spare;
    job.device = "Printer";
    job.path = name.c_str();
    return App_Export(job);
}

int Print_Setup(int) { return setdevparam("Printer", "PrintSetup", 0); }
