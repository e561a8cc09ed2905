// What the page renderers (psrender, psexport, dvirender) share around the
// interpreter: where their prologs and kernel files are found and how the
// kernel's messages reach the terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The command line of a page renderer, as gs takes its options ("-r300"
// or "-r 300"): -r DPI, -p PAGES, -o OUT and one FILE; with `page_size`
// also -g WIDTHxHEIGHT (pixels) and --aa. PAGES is a page ("3"), a range
// ("2-5") or "all", pages counted from 1 in the order of the file. When
// it can name more than one page, OUT must hold "%d", which each page's
// file has in place of its page number ("page-%d.png").
struct RenderOptions {
    static constexpr int kLastPage = 0;  // last_page of "all"
    double dpi = 72;
    int width = 0, height = 0;  // pixels; 0: from the page
    int first_page = 1, last_page = 1;
    bool antialias = false;
    std::string out, file;
};
bool Render_ParseOptions(int argc, char** argv, bool page_size, RenderOptions* options);

// Whether page (1-based) is one of the pages asked for.
bool Render_WantsPage(const RenderOptions& options, int page);

// The output file of a page: OUT with its "%d" replaced by the page
// number; OUT itself when it has none.
std::string Render_PageOutput(const RenderOptions& options, int page);

// An installed copy of texmf file `name` (found through Lokadis as "PS"),
// else the suite's own texmf/<folder>/<name>.
std::string Render_TexmfFile(const char* name, const char* folder);

// Runs the page set-up (psrender.ps) into systemdict, where PostScript
// keeps its page operators: a document's own dictionaries come before them
// whatever it begins, so that a figure that begins userdict still finds
// the showpage of the dictionary around it that does nothing. The error,
// or 0.
int32_t Render_RunPageSetup(const std::string& path);

// The kernel's file search: Lokadis, and for its VM files the suite's own
// texmf/VM/ when nothing is installed.
const char* Render_KernelFiles(const char* type, const char* name);

// The kernel's message hook: printed lines to stdout, errors to stderr,
// progress notes nowhere.
int Render_Messages(const char* text, const char* suffix);

// True for an existing regular file.
bool Render_FileExists(const std::string& path);

// Runs the document's PostScript file `program` the way the renderers run
// documents, as gs runs them with -dSAFER: the interpreter is made safe
// for good, document content may read the TeX tree and the folder of
// `document` (the file the user named), and its time counts against the
// page limit (the clock starts now; a page hook restarts it per page with
// PS_ResetContentTime). Returns the run's error id or 0.
int32_t Render_RunDocument(const std::string& program, const std::string& document);

// After the run: when the document's PostScript ran past its time limit,
// says so on stderr under the tool's name and gives exit code 3; else
// returns `status`.
int Render_ExitStatus(const char* tool, int status);

// Goes on as a job of its own behind the wall (platform/walled_job.h):
// true in the job's child, which runs the document and writes only into
// the folders made for it; in the tool's own process, once the job ended,
// false with *code the job's exit code (1, said under the tool's name,
// when no job could start). `publish` runs here, outside the wall, when
// the job asks to put its output in place.
bool Render_StartJob(const char* tool, const std::function<bool()>& publish, int* code);
