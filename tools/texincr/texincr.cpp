// texincr FILE.tex [--edit LINE:TEXT]... [--delete LINE] [--dvi OUT.dvi] [--pages]
//
// Typesets FILE through liborvane.so, driving it as the word processor
// does: the file is an editor buffer, the engine reads it through the
// input callbacks and its pages are read through DVIBUF_Get. Then each
// edit is applied in order (--edit L:TEXT inserts TEXT as a new line
// before line L, --delete L deletes line L; lines count from 1), the
// engine is told (InvalidatePages) and asked for pages until the page
// holding the edit is readable. One line per step:
//   full pages N ms T
//   edit K line L page P ms T
// where P is the first page (from 1) that changed and T the wall time from
// the buffer change to that page being readable. At the end the engine
// runs to the last page; --dvi writes the DVI file as TeX wrote it (the
// pages and TeX's postamble; none, as TeX writes none, when no page was
// shipped), --pages lists every page (its \count0 and size).
//
// The tool works in FILE's folder, as the word processor typesets a
// document from the document's folder.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvi/dvi_message.h"
#include "tools/texincr/texincr_engine.h"
#include "tools/texincr/texincr_pages.h"
#include "tools/texincr/texincr_program.h"
#include "tools/texincr/texincr_session.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "platform/message_text.h"
#include "platform/program_help.h"

using pellix::platform::escape_control_bytes;

namespace {

struct Options {
    std::string file;
    std::vector<TexincrEdit> edits;
    std::string dvi;
    bool pages = false;
};

const pellix::platform::ProgramHelp kHelp = {
    "texincr",
    "FILE.tex [--edit LINE:TEXT]... [--delete LINE] [--dvi OUT.dvi] [--pages]",
    "Typesets FILE through the engine as the word processor drives it, then applies each edit and\n"
    "prints how long the changed page took.",
    "  --edit LINE:TEXT   inserts TEXT as a new line before LINE (lines count from 1)\n"
    "  --delete LINE      deletes LINE\n"
    "  --dvi OUT.dvi      writes the whole DVI at the end\n"
    "  --pages            lists every page (its \\count0 and size) at the end\n",
    "  0  typeset\n"
    "  1  the file, its folder or the engine cannot be read, the engine failed, or the DVI file cannot be\n"
    "     written\n"
    "  2  a wrong command line\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

bool parse_line(const char* text, int* line)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (end == text || value < 1 || value > 100000000)
        return false;
    *line = static_cast<int>(value);
    return *end == '\0' || *end == ':';
}

bool parse_options(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--edit" && has_value) {
            TexincrEdit edit;
            const char* value = argv[++i];
            const char* colon = std::strchr(value, ':');
            if (!colon || !parse_line(value, &edit.line))
                return false;
            edit.text = colon + 1;
            options->edits.push_back(edit);
        } else if (arg == "--delete" && has_value) {
            TexincrEdit edit;
            edit.insert = false;
            if (!parse_line(argv[++i], &edit.line))
                return false;
            options->edits.push_back(edit);
        } else if (arg == "--dvi" && has_value) {
            options->dvi = argv[++i];
        } else if (arg == "--pages") {
            options->pages = true;
        } else if (arg.compare(0, 2, "--") != 0 && options->file.empty()) {
            options->file = arg;
        } else {
            return false;
        }
    }
    return !options->file.empty();
}

// Lists the pages (--pages) and writes the whole DVI (--dvi); false when
// the DVI could not be written.
bool write_results(const EngineEntries& engine, DVIBUF* buffer, const Options& options)
{
    if (options.pages)
        for (int page = 0; page < buffer->page_count; ++page) {
            int32_t end = page + 1 < buffer->page_count ? buffer->page_offsets[page + 1] : buffer->total_bytes;
            std::printf("page %d count0 %d bytes %d\n", page + 1, buffer->page_count0[page],
                        end - buffer->page_offsets[page]);
        }
    if (options.dvi.empty())
        return true;
    // A document that ships no page has no DVI file, as TeX writes none.
    if (buffer->page_count == 0 && buffer->more_pages == 0) {
        std::fprintf(stderr, "texincr: no pages of output, so no %s\n", escape_control_bytes(options.dvi).c_str());
        return true;
    }
    const std::string dvi = Tex_Dvi_File(engine, buffer);
    if (dvi.empty()) {
        std::fprintf(stderr, "texincr: can't write %s\n", escape_control_bytes(options.dvi).c_str());
        return false;
    }
    if (!pellix::platform::durable_write_file(options.dvi, dvi, pellix::platform::target_file_mode(options.dvi), ".dvi-")) {
        std::fprintf(stderr, "texincr: can't write %s: %s\n", escape_control_bytes(options.dvi).c_str(),
                     pellix::platform::failure_cause(errno).c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    Options options;
    if (!parse_options(argc, argv, &options))
        return usage();
    std::string path = options.file;
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!options.dvi.empty() && options.dvi[0] != '/') {
        char here[4096];
        if (getcwd(here, sizeof here))
            options.dvi = std::string(here) + "/" + options.dvi;
    }
    // The DVI reader's progress messages are not texincr's output.
    DVI_Set_Message_Sink([](const std::string&, void*) {}, nullptr);
    ProgramBuffers program;
    if (folder.empty() || chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "texincr: no folder %s\n", escape_control_bytes(folder).c_str());
        return 1;
    }
    program.folder = ".";
    if (!Load_Lines(name, &program.buffers[name])) {
        std::fprintf(stderr, "texincr: can't read %s\n", escape_control_bytes(options.file).c_str());
        return 1;
    }
    EngineEntries engine;
    std::string error;
    if (!Load_Engine("liborvane.so", &engine, &error)) {
        std::fprintf(stderr, "texincr: %s\n", escape_control_bytes(error).c_str());
        return 1;
    }
    Install_Program_Side(&program, &engine);
    TexincrSession session(engine, program, name);
    FullRun full = session.typeset_all();
    std::printf("full pages %d ms %.0f\n", full.pages, full.ms);
    std::fflush(stdout);
    if (!full.typeset) {
        std::fprintf(stderr, "texincr: %s\n", escape_control_bytes(engine.GetTeXString(1)).c_str());
        return 1;
    }
    for (size_t i = 0; i < options.edits.size(); ++i) {
        int step = static_cast<int>(i) + 1;
        EditResult edit = session.apply(options.edits[i]);
        if (!edit.applied) {
            std::fprintf(stderr, "texincr: edit %d: no line %d\n", step, options.edits[i].line);
            continue;
        }
        std::printf("edit %d line %d page %d ms %.0f\n", step, edit.line, edit.page, edit.ms);
        std::fflush(stdout);
    }
    session.finish();
    const bool written = write_results(engine, session.buffer(), options);
    engine.StopTeX();
    return written ? 0 : 1;
}
