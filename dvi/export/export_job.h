// The export and print job: the pages of the preview's document drawn
// through the same page renderer as the screen (Play_DVI_Page), into the
// output device named by the job: "Printer" of the GDI driver, or "PDF"
// and "SVG" of the document writer. One job at a time; while it runs the
// script-event dispatcher drops events (Export_Running).
#pragma once

struct ExportJob {
    int spare = 0;           // not read
    int from_page = 0;       // FromPage..ToPage; all three 0: the device's range (printing)
    int to_page = 0;
    int flags = 0;           // the device's "AllFlags"; bit 13 numbers pages physically
    const char* device = "";
    const char* path = "";   // the output file, or the print job's name
};

// Bit 13 of the flags: pages are numbered by their place in the document
// for this job, not by \count0.
constexpr int EXPORT_FLAG_PHYSICAL = 1 << 13;

// What the job asks of the program around it; an empty slot does nothing.
struct ExportJobHooks {
    // The progress dialog (values 0..210).
    void (*progress_start)(const char* title) = nullptr;
    void (*progress_message)(const char* text, int value) = nullptr;
    void (*progress_end)() = nullptr;
    // The box that tells why a job failed.
    void (*message_box)(const char* text, const char* caption) = nullptr;
    // A page (0-based) whose PostScript ran past its time limit: it was
    // written without the rest of it, and the job went on.
    void (*page_timed_out)(int page) = nullptr;
};
extern ExportJobHooks Export_Hooks;

// The page-numbering switch: on, pages are numbered 1.. in document order;
// off, by their TeX page number. The job saves and restores it.
extern bool Export_PhysicalNumbering;

// 1 when the job ended normally, 0 otherwise (no document, another
// drawing or job running, no such device, a device that refused the
// document or failed to finish it).
int App_Export(const ExportJob& job);

// App_Export to the "SVG" device: the device picks PDF, SVG or
// PostScript by the path's extension.
int Export_Document(int spare, int from, int to, int flags, const char* path);

// Prints the document through the "Printer" device; the range comes from
// its print dialog.
int Print_Document(int spare);

// Makes the printer device show its set-up dialog.
int Print_Setup(int ignored);

// Loads the document writer's procedures and hooks its text fonts into
// the page drawing's definefont; before the first page is drawn, so that
// every font a page loads can be embedded as text. True when ready.
bool Export_PrepareWriter();

// True while a job runs.
bool Export_Running();
// The flag for a job that draws outside App_Export (a saved page image).
void Export_SetRunning(bool on);
