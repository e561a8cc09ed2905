// psexport [-f FLAGS] [--owner PW] [--user PW] [--permissions P] -o OUT FILE
//
// Exports a PostScript file through the interpreter, the graphics family
// and the document writer: OUT ending in .pdf gives PDF, .svg, .svgz,
// .html or .htm one SVG file per page, .ps PostScript. The pages are on
// the TeX installation's paper. -f sets the writer's AllFlags (default 0x109: Flate level 9 and
// font embedding, no mirroring, no negative, RGB colours). --owner and
// --user encrypt a PDF with those passwords and the permission value P
// (default -4: everything allowed). The file runs in the interpreter's
// safe mode. An output file that cannot be created ends the export with
// exit code 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "graphics/drivers/driver_table.h"
#include "graphics/graphics_family.h"
#include "graphics/gstate.h"
#include "platform/failure_cause.h"
#include "platform/program_help.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/landlock_wall.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/paper_size.h"
#include "ps/runner.h"
#include "tools/psexport/lazy_pages.h"
#include "tools/psrender/render_family.h"
#include "tools/psrender/render_support.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_prolog.h"
#include "writers/export_staging.h"
#include "writers/pdfwrite_output_files.h"
#include "writers/svg_features.h"
#include "platform/message_text.h"

using pellix::platform::escape_control_bytes;

namespace {

struct ExportOptions {
    int flags = 0x109;
    bool encrypt = false;
    std::string owner, user;
    int permissions = -4;
    std::string out, file;
};

const pellix::platform::ProgramHelp kHelp = {
    "psexport",
    "[-f FLAGS] [--owner PW] [--user PW] [--permissions P] -o OUT FILE",
    "Exports a PostScript file to PDF (OUT ending in .pdf), SVG (.svg, .svgz, .html, .htm; one file a\n"
    "page) or PostScript (.ps), on the TeX installation's paper, running the file in the interpreter's\n"
    "safe mode.",
    "  -o OUT             the output file; its extension picks the format\n"
    "  -f FLAGS           the writer's flags (default 0x109: Flate level 9, fonts embedded, RGB)\n"
    "  --owner PW         encrypts the PDF with owner password PW\n"
    "  --user PW          encrypts the PDF with user password PW\n"
    "  --permissions P    the PDF permission value of an encrypted file (default -4: all)\n",
    "  0  exported\n"
    "  1  the input cannot be read, the output cannot be written, or the file failed\n"
    "  2  a wrong command line\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

bool parse_int(const char* text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 0);
    *value = static_cast<int>(v);
    return end != text && *end == 0;
}

bool parse_options(int argc, char** argv, ExportOptions* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-f" && has_value) {
            if (!parse_int(argv[++i], &o->flags) || o->flags == 0) return false;
        } else if (arg == "--owner" && has_value) {
            o->owner = argv[++i];
            o->encrypt = true;
        } else if (arg == "--user" && has_value) {
            o->user = argv[++i];
            o->encrypt = true;
        } else if (arg == "--permissions" && has_value) {
            if (!parse_int(argv[++i], &o->permissions)) return false;
        } else if (arg == "-o" && has_value) {
            o->out = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && o->file.empty()) {
            o->file = arg;
        } else {
            return false;
        }
    }
    return !o->out.empty() && !o->file.empty();
}

// The page count a DSC header announces ("%%Pages: n"), for the
// PostScript output's own header; 1 without one.
int announced_pages(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int n = 0; n < 200 && std::getline(in, line); ++n) {
        int pages = 0;
        if (std::sscanf(line.c_str(), "%%%%Pages: %d", &pages) == 1 && pages > 0) return pages;
        if (line.rfind("%%EndComments", 0) == 0) break;
    }
    return 1;
}

// statusdict's Encrypt dictionary: the passwords as O and U, and P.
bool set_encryption(const ExportOptions& o) {
    PSDict* encrypt = PS_newdict(3);
    if (!encrypt) return false;
    auto string_of = [](const std::string& text) {
        PS_push_string(text.c_str(), 1);
        const PSObject s = PS_top();
        --PS_ocount;
        return s;
    };
    return PS_def(encrypt, PS_intern("O", 0), string_of(o.owner)) &&
           PS_def(encrypt, PS_intern("U", 0), string_of(o.user)) &&
           PS_def(encrypt, PS_intern("P", 0), PS_make_int(o.permissions)) &&
           PS_def(PS_statusdict, PS_intern("Encrypt", 0), PS_dictobject(encrypt));
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp))
        return *answered;
    ExportOptions options;
    if (!parse_options(argc, argv, &options)) return usage();
    if (!Render_FileExists(options.file)) {
        std::fprintf(stderr, "psexport: cannot read %s\n", escape_control_bytes(options.file).c_str());
        return 1;
    }
    // The writer's files go to a staging folder and replace the output's
    // only once whole, so a killed export leaves the older file as it was.
    ExportStaging staging(options.out);
    if (!staging.ready()) {
        std::fprintf(stderr, "psexport: cannot create %s: %s\n", escape_control_bytes(options.out).c_str(),
                     pellix::platform::failure_cause(errno).c_str());
        return 1;
    }
    // The document runs in a job behind the wall; this process puts what
    // it wrote in place.
    if (int code = 0; !Render_StartJob("psexport", [&] { return staging.publish(); }, &code)) return code;
    const PaperSize paper = Installation_Paper();
    const double page_w = paper.width, page_h = paper.height;  // points

    PS_SetMessageHook(Render_Messages);
    PS_SetFileSearch(Render_KernelFiles);
    static PSOpFamily families[] = {{}, PSGraph_Family, RenderFamily, {}};
    if (PS_Init("psexport", families, 0) != 1) {
        std::fprintf(stderr, "psexport: the interpreter did not start\n");
        return 1;
    }
    PDFWrite_Install();
    if (!Driver_SelectByName("PDF")) return 1;
    PDFWrite_SetParam("AllFlags", options.flags);
    // A PostScript file's SVG pages get no page-navigation bar: that is
    // the previewer's, for documents it shows.
    SVGWrite_NavBarProps.flags = 0;

    const double k = 1000.0 / 72;
    char setup[256];
    std::snprintf(setup, sizeof setup, "/.pagedefault [%.9g 0 0 %.9g 0 %.9g] def /.pagewidth %.9g def /.pageheight %.9g def",
                  k, k, -page_h * k, page_w, page_h);
    const std::string page_setup = Render_TexmfFile("psrender.ps", "psrender");
    const std::string font_procedures = Render_TexmfFile("fonts.ps", "fonts");
    const std::string writer_procedures = Render_TexmfFile("pdfwrite.ps", "writers");
    if (PS_runstring(setup) != 0 || Render_RunPageSetup(page_setup) != 0 || PS_runfile(font_procedures.c_str()) != 0 ||
        PS_runfile(writer_procedures.c_str()) != 0 || PS_runstring("PDFWrite.TextFonts") != 0 ||
        !PDFWrite_TakeProcedures()) {
        std::fprintf(stderr, "psexport: the page set-up failed\n");
        return 1;
    }
    if (options.encrypt && !set_encryption(options)) {
        std::fprintf(stderr, "psexport: no memory for the encryption settings\n");
        return 1;
    }

    LazyPages_Attach();
    PDFWrite_SetRange(0, announced_pages(options.file) - 1);
    if (!PDFWrite_StartDoc(staging.path().c_str(), 0)) {
        std::fprintf(stderr, "psexport: cannot create %s\n", escape_control_bytes(options.out).c_str());
        return 1;
    }
    RenderFamily_SetPageHook(LazyPages_Output);

    // The document comes from anyone: it runs safe; "stop" with nothing
    // to catch it ends the file quietly.
    PS_RaiseLandlockWall("psexport", {options.file}, {staging.folder()});
    const int32_t error = Render_RunDocument(options.file, options.file);
    PS_printflush();
    LazyPages_Finish();
    const bool finished = PDFWrite_EndDoc() != 0;
    std::fflush(stdout);
    // The staging folder and what the writer put in it go with `staging`:
    // the user's earlier export stays as it was.
    if (!finished) {
        std::fprintf(stderr, "psexport: cannot write %s: %s\n", escape_control_bytes(options.out).c_str(),
                     pellix::platform::failure_cause(PDFWrite_OutputError()).c_str());
        return 1;
    }
    // A file that shows no page would be an empty or ill-formed export (an
    // SVG file without its <svg> element).
    if (LazyPages_Written() == 0) {
        std::fprintf(stderr, "psexport: %s makes no page; nothing was written\n",
                     escape_control_bytes(options.file).c_str());
        return 1;
    }
    if (!staging.publish()) {
        std::fprintf(stderr, "psexport: cannot write %s: %s\n", escape_control_bytes(options.out).c_str(),
                     pellix::platform::failure_cause(errno).c_str());
        return 1;
    }
    return Render_ExitStatus("psexport", error != 0 && error != PSE_stopping ? 1 : 0);
}
