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
// runs to the last page; --dvi writes the whole DVI through the DVI
// export, --pages lists every page (its \count0 and size).
//
// The tool works in FILE's folder, as the word processor typesets a
// document from the document's folder.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_export.h"
#include "dvi/dvi_message.h"
#include "tools/texincr/texincr_engine.h"
#include "tools/texincr/texincr_pages.h"
#include "tools/texincr/texincr_program.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Edit {
    bool insert = true;
    int line = 0;
    std::string text;
};

struct Options {
    std::string file;
    std::vector<Edit> edits;
    std::string dvi;
    bool pages = false;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: texincr FILE.tex [--edit LINE:TEXT]... [--delete LINE] [--dvi OUT.dvi] [--pages]\n");
    return 2;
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
            Edit edit;
            const char* value = argv[++i];
            const char* colon = std::strchr(value, ':');
            if (!colon || !parse_line(value, &edit.line))
                return false;
            edit.text = colon + 1;
            options->edits.push_back(edit);
        } else if (arg == "--delete" && has_value) {
            Edit edit;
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

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TeXPauseRequest goal(int pages) { return {-1, 0, 0, pages, -1000000}; }

// The engine's command line as the word processor builds it.
struct EngineArgs {
    std::vector<std::string> texts;
    std::vector<char*> argv;
    explicit EngineArgs(const std::string& file)
        : texts{"tex.exe", "-progname=latex", "-fmt=latex", "-int=scrollmode", "-ipc", "-srcinfo=14", file}
    {
        for (auto& text : texts)
            argv.push_back(text.data());
    }
};

class Session {
public:
    Session(const EngineEntries& engine, ProgramBuffers& program, const std::string& name)
        : engine_(engine), program_(program), name_(name), buffer_(engine.DVIBUF_Init(1)) {}

    bool typeset_all()
    {
        EngineArgs args(name_);
        TeXPauseRequest all = goal(0);
        auto start = Clock::now();
        int condition = engine_.StartTeX(static_cast<int>(args.argv.size()), args.argv.data(), &all);
        std::printf("full pages %d ms %.0f\n", buffer_->page_count, ms_since(start));
        std::fflush(stdout);
        return condition >= 0;
    }

    void apply(const Edit& edit, int step)
    {
        std::vector<std::string>& lines = program_.buffers[name_];
        int line = std::min<int>(edit.line, static_cast<int>(lines.size()) + (edit.insert ? 1 : 0));
        if (line < 1 || (!edit.insert && lines.empty())) {
            std::fprintf(stderr, "texincr: edit %d: no line %d\n", step, edit.line);
            return;
        }
        std::vector<std::string> before = Visible_Pages(engine_, buffer_);
        // The viewer is showing the page being typed on.
        int looking_at = Page_Of_Line(engine_, buffer_, name_, line) + 1;
        TeXPauseRequest looking = goal(looking_at);
        engine_.ContinueTeX(&looking);

        auto start = Clock::now();
        if (edit.insert)
            lines.insert(lines.begin() + (line - 1), edit.text);
        else
            lines.erase(lines.begin() + (line - 1));
        engine_.InvalidatePages(name_.c_str(), line);
        int changed = wait_for_edit_page(before, line, looking_at);
        std::printf("edit %d line %d page %d ms %.0f\n", step, line, changed + 1, ms_since(start));
        std::fflush(stdout);
    }

    void finish(const Options& options)
    {
        TeXPauseRequest all = goal(0);
        engine_.ContinueTeX(&all);
        if (options.pages)
            for (int page = 0; page < buffer_->page_count; ++page) {
                int32_t end = page + 1 < buffer_->page_count ? buffer_->page_offsets[page + 1] : buffer_->total_bytes;
                std::printf("page %d count0 %d bytes %d\n", page + 1, buffer_->page_count0[page],
                            end - buffer_->page_offsets[page]);
            }
        if (!options.dvi.empty()) {
            DVI_EngineLink link{buffer_, engine_.DVIBUF_Get, engine_.GetTeXFontInfo};
            DVI_Document document;
            document.engine = &link;
            document.path = "*engine";
            if (Export_DVI(&document, options.dvi) <= 0)
                std::fprintf(stderr, "texincr: can't write %s\n", options.dvi.c_str());
        }
    }

private:
    // Asks for one page more at a time until the first page that differs
    // from `before` is readable, or the pages have gone past the edited
    // line without a change; the page (0-based).
    int wait_for_edit_page(const std::vector<std::string>& before, int line, int looking_at)
    {
        // The viewer asks for the page it shows first, then for one more.
        TeXPauseRequest shown = goal(looking_at);
        engine_.ContinueTeX(&shown);
        for (;;) {
            std::vector<std::string> now = Visible_Pages(engine_, buffer_);
            for (size_t page = 0; page < now.size(); ++page)
                if (page >= before.size() || now[page] != before[page])
                    return static_cast<int>(page);
            for (int page = static_cast<int>(now.size()) - 1; page >= 0; --page)
                for (int at : Source_Lines(engine_, buffer_, page, name_))
                    if (at > line)
                        return page;
            if (!buffer_->more_pages)
                return std::max(0, static_cast<int>(now.size()) - 1);
            TeXPauseRequest next = goal(buffer_->page_count + 1);
            engine_.ContinueTeX(&next);
        }
    }

    const EngineEntries& engine_;
    ProgramBuffers& program_;
    std::string name_;
    DVIBUF* buffer_;
};

}  // namespace

int main(int argc, char** argv)
{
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
        std::fprintf(stderr, "texincr: no folder %s\n", folder.c_str());
        return 1;
    }
    program.folder = ".";
    if (!Load_Lines(name, &program.buffers[name])) {
        std::fprintf(stderr, "texincr: can't read %s\n", options.file.c_str());
        return 1;
    }
    EngineEntries engine;
    std::string error;
    if (!Load_Engine("liborvane.so", &engine, &error)) {
        std::fprintf(stderr, "texincr: %s\n", error.c_str());
        return 1;
    }
    Install_Program_Side(&program, &engine);
    Session session(engine, program, name);
    if (!session.typeset_all()) {
        std::fprintf(stderr, "texincr: %s\n", engine.GetTeXString(1));
        return 1;
    }
    for (size_t i = 0; i < options.edits.size(); ++i)
        session.apply(options.edits[i], static_cast<int>(i) + 1);
    session.finish(options);
    engine.StopTeX();
    return 0;
}
