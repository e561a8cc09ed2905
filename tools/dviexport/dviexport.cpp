// dviexport IN.dvi -o OUT.{pdf,svg,ps} [--pages FROM-TO] [--physical]
//
// Exports a DVI document through the export job that Scrivla runs, without
// a window: the pages are drawn by the preview's page renderer into the
// document writer, which writes PDF, SVG (one file per page, OUT.svg for
// the first) or PostScript by OUT's extension. --pages takes the pages
// whose TeX page number (\count0, negative numbers by their absolute
// value) lies in FROM..TO; with --physical FROM and TO count pages in
// document order from 1. Without --pages every page is exported.
//
// Exit 0 on success (what the document's PostScript could not do, such as
// a missing header file or a failing special, is reported on stderr and
// the pages are written without it); 1 with a message on a missing or
// damaged DVI file or an output that cannot be written, and then no
// output file is left: the writer writes into a fresh folder beside OUT,
// whose files replace the old ones only once the whole document is
// written. The document is read and written by a job behind the tools'
// wall (ps/landlock_wall.h), which may write into that folder only; this
// process moves the files in. 2 on a wrong command
// line. 3 when every page was written but the PostScript of some ran past
// its time limit: those pages are written without the rest of it, and
// each is named on stderr.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_special_table.h"
#include "dvi/export/export_job.h"
#include "platform/failure_cause.h"
#include "writers/export_staging.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/preview_state.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/graphics_family.h"
#include "lokadis/lokadis.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/landlock_wall.h"
#include "ps/message.h"
#include "ps/objtext.h"
#include "dvi/dvi_paper_size.h"
#include "tools/psrender/render_support.h"
#include "writers/pdfwrite_driver.h"
#include "writers/svg_features.h"
#include "platform/message_text.h"
#include "platform/program_help.h"
#include "platform/walled_job.h"

using pellix::platform::escape_control_bytes;

namespace {

struct Options {
    std::string in, out;
    bool ranged = false, physical = false;
    int from = 0, to = 0;
};

const pellix::platform::ProgramHelp kHelp = {
    "dviexport",
    "IN.dvi -o OUT.{pdf,svg,ps} [--pages FROM-TO] [--physical]",
    "Exports a DVI document to PDF, SVG (one file a page) or PostScript by OUT's extension, as the\n"
    "word processor's export does.",
    "  -o OUT             the output file; its extension (.pdf, .svg, .svgz, .ps) picks the format;\n"
    "                     .html or .htm: SVG pages in a frame page beside the outline and page list\n"
    "  --pages FROM-TO    the pages whose TeX page number lies in FROM..TO (default: every page)\n"
    "  --physical         FROM and TO count pages in document order from 1\n",
    "  0  exported\n"
    "  1  the DVI file is missing or damaged, or the output cannot be written; nothing is left\n"
    "  2  a wrong command line\n"
    "  3  exported, but the document's PostScript on the pages named ran out of time and was stopped\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

bool parse_number(const char* text, const char** end, int* value) {
    char* stop = nullptr;
    errno = 0;
    const long v = std::strtol(text, &stop, 10);
    if (stop == text || errno || v < -2147483647L || v > 2147483647L) return false;
    *value = static_cast<int>(v);
    *end = stop;
    return true;
}

// "FROM-TO" or "N"; either number may carry a sign ("-3--1").
bool parse_range(const char* text, Options* o) {
    const char* rest = nullptr;
    if (!parse_number(text, &rest, &o->from)) return false;
    o->to = o->from;
    if (*rest == '-' && !parse_number(rest + 1, &rest, &o->to)) return false;
    o->ranged = true;
    return *rest == 0;
}

bool parse_options(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-o" && has_value) {
            o->out = argv[++i];
        } else if (arg == "--pages" && has_value) {
            if (!parse_range(argv[++i], o)) return false;
        } else if (arg == "--physical") {
            o->physical = true;
        } else if (!arg.empty() && arg[0] != '-' && o->in.empty()) {
            o->in = arg;
        } else {
            return false;
        }
    }
    return !o->in.empty() && !o->out.empty();
}

std::string extension_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The document is damaged when the reader or the font loaders report an
// error while it is read or drawn. What the document's own PostScript does
// (its header files, specials, figures, colours and page backgrounds) is
// its content, not damage: a header that is missing or refused, or
// PostScript that fails, is reported and the pages are exported without
// it, as dvirender draws them.
std::vector<std::string> dvi_errors;

bool content_error(const std::string& text) {
    static const char* const kContentReports[] = {
        " in the ",                      // PostScript that failed: a special, figure, header, colour, background
        " in BOP", " in a rule", " in a string of ",
        "ERROR: Can't find the header file: ",
        "ERROR: The header file ",       // outside the document's folder and the tree, or too large
        "ERROR: The figure ",            // not there, or not PostScript (a PDF page, a bitmap)
        "ERROR: Invalid colour values: ",
        "ERROR: No save level is free",
        " ran longer than the time limit ",
    };
    for (const char* report : kContentReports)
        if (text.find(report) != std::string::npos) return true;
    return false;
}

// The fonts the document uses that have no metrics here: the file is
// sound, the installation lacks a package (dvips stops on them too).
const char kMissingMetrics[] = "ERROR: I can't find metric information (TFM,VF) for font: ";
std::vector<std::string> fonts_without_metrics;

void dvi_messages(const std::string& text, void*) {
    if (text.rfind(kMissingMetrics, 0) == 0) {
        const std::string font = text.substr(sizeof kMissingMetrics - 1);
        if (std::find(fonts_without_metrics.begin(), fonts_without_metrics.end(), font) == fonts_without_metrics.end())
            fonts_without_metrics.push_back(font);
    } else if (text.rfind("ERROR", 0) == 0 && !content_error(text)) {
        dvi_errors.push_back(text);
    }
    if (text.rfind("ERROR", 0) == 0 || text.rfind("WARNING", 0) == 0)
        std::fprintf(stderr, "%s\n", escape_control_bytes(text).c_str());
}

// A document with fonts whose metrics are missing is not exported: its
// characters could not be placed.
int refuse_fonts_without_metrics(const std::string& file) {
    std::string fonts;
    for (const std::string& font : fonts_without_metrics)
        fonts += (fonts.empty() ? "" : ", ") + font;
    std::fprintf(stderr, "dviexport: %s uses fonts that have no metrics (TFM or VF file) here: %s; nothing was written\n",
                 escape_control_bytes(file).c_str(), escape_control_bytes(fonts).c_str());
    return 1;
}

std::string failure;
void job_failed(const char* device, const char* why) { failure = std::string(device) + ": " + why; }

std::vector<int> timed_out_pages;
void page_timed_out(int page) { timed_out_pages.push_back(page + 1); }

bool start_interpreter() {
    PS_SetMessageHook(Render_Messages);
    PS_SetFileSearch(Render_KernelFiles);
    static PSOpFamily families[] = {{}, PSGraph_Family, TeXPK_Family(), {}};
    if (PS_Init("dviexport", families, 0) != 1) return false;
    PDFWrite_Install();
    return true;
}

// The writer's switches: Flate level 9 where the format compresses
// (never for SVG pages, which stay plain XML), embedded fonts, ToUnicode maps,
// and in a PDF the fonts in their compact (CFF) form, a third of a Type 1
// program's size.
int writer_flags(const std::string& ext, bool physical) {
    const int compression = ext == ".svg" || ext == ".html" || ext == ".htm" ? 0 : 9;
    const int embed_fonts = 1 << 8, compact_fonts = ext == ".pdf" ? 1 << 9 : 0, unicode_maps = 1 << 14;
    return compression | embed_fonts | compact_fonts | unicode_maps | (physical ? EXPORT_FLAG_PHYSICAL : 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    Options options;
    if (!parse_options(argc, argv, &options)) return usage();
    const std::string ext = extension_of(options.out);
    const bool html = ext == ".html" || ext == ".htm";
    if (ext != ".pdf" && ext != ".svg" && ext != ".svgz" && ext != ".ps" && !html) {
        std::fprintf(stderr, "dviexport: the output must end in .pdf, .svg, .svgz, .ps, .html or .htm: %s\n",
                     escape_control_bytes(options.out).c_str());
        return 2;
    }
    if (!Render_FileExists(options.in)) {
        std::fprintf(stderr, "dviexport: cannot read %s\n", escape_control_bytes(options.in).c_str());
        return 1;
    }
    ExportStaging staging(options.out);
    if (!staging.ready()) {
        std::fprintf(stderr, "dviexport: cannot write %s: %s\n", escape_control_bytes(options.out).c_str(),
                     pellix::platform::failure_cause(errno).c_str());
        return 1;
    }
    // The document is read and written out by a job behind the wall; this
    // process puts what it wrote in place.
    if (int code = 0; !Render_StartJob("dviexport", [&] { return staging.publish(); }, &code)) return code;
    DVI_Set_Message_Sink(dvi_messages, nullptr);
    std::atexit(DVI_Message_Summary);
    DVI_Use_Lokadis_Fonts();
    Init_Special_Table();
    LKDFind("!MakeAlways");
    DVI_Document* document = Open_DVI_Document(options.in, nullptr);
    if (!document || !dvi_errors.empty() || document->page_count <= 0) {
        std::fprintf(stderr, "dviexport: %s is not a readable DVI file\n", escape_control_bytes(options.in).c_str());
        return 1;
    }
    if (!fonts_without_metrics.empty())
        return refuse_fonts_without_metrics(options.in);
    int from = 1, to = document->page_count;
    bool physical = true;
    if (options.ranged) {
        from = std::abs(options.from);
        to = std::abs(options.to);
        if (from > to) std::swap(from, to);
        physical = options.physical;
    }

    if (!start_interpreter()) {
        std::fprintf(stderr, "dviexport: the interpreter did not start\n");
        return 1;
    }
    // Pages of a document get the previewer's navigation bar in SVG only
    // when they are shown in a browser frame; a file export has none.
    SVGWrite_NavBarProps.flags = 0;

    const PaperSize paper = Paper_SizeOf(document);
    Preview.document = document;
    Preview.page_pt = SlidePageSize{static_cast<float>(paper.width), static_cast<float>(paper.height)};
    // Bitmap fonts are drawn at 600 dpi, as dvips and dvipdfmx make them.
    Preview.slide.scale = 600.0f / 72;
    Preview.slide.zoom = 1.0f;
    Export_Hooks.message_box = job_failed;
    Export_Hooks.page_timed_out = page_timed_out;

    const std::string staged = staging.path();
    PS_RaiseLandlockWall("dviexport", {options.in}, {staging.folder()});
    ExportJob job;
    job.from_page = from;
    job.to_page = to;
    job.flags = writer_flags(ext, physical);
    job.device = ext == ".pdf" ? "PDF" : "SVG";
    job.path = staged.c_str();
    const int done = App_Export(job);
    PS_printflush();
    std::fflush(stdout);
    if (!done) {
        std::fprintf(stderr, "dviexport: cannot write %s%s%s\n", escape_control_bytes(options.out).c_str(), failure.empty() ? "" : ": ",
                     failure.c_str());
        return 1;
    }
    if (!dvi_errors.empty()) {
        std::fprintf(stderr, "dviexport: %s is damaged; nothing was written\n", escape_control_bytes(options.in).c_str());
        return 1;
    }
    if (!fonts_without_metrics.empty())
        return refuse_fonts_without_metrics(options.in);
    if (!staging.publish()) {
        std::fprintf(stderr, "dviexport: cannot write %s: %s\n", escape_control_bytes(options.out).c_str(),
                     pellix::platform::failure_cause(errno).c_str());
        return 1;
    }
    for (int page : timed_out_pages)
        std::fprintf(stderr, "dviexport: page %d: the document's PostScript ran out of time; the page was written "
                     "without the rest of it\n", page);
    DVI_Message_Summary();
    pellix::platform::end_job(timed_out_pages.empty() ? 0 : 3);
}
