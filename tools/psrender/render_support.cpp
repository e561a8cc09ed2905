/*
 * Turns a renderer's command line into RenderOptions, finds the files the interpreter needs, and
 * wraps the run of the document from the start of its job to the exit code. The order of calls
 * matters: the page set-up has to run before Render_RunDocument, which puts the interpreter in
 * safe mode for good, and Render_ExitStatus comes after it, since it reads the time-out record the
 * run leaves. The options are filled in as they are read, so after a refusal they may be half set.
 */
#include "tools/psrender/render_support.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lokadis/lokadis.h"
#include "ps/message.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "platform/message_text.h"
#include "platform/walled_job.h"
#include "build_paths.h"

using pellix::platform::escape_control_bytes;

namespace {

bool parse_dpi(const char* text, double* dpi) {
    char* end = nullptr;
    *dpi = std::strtod(text, &end);
    // "300x600" stops at the x and gives 300; what follows the x is not looked at. The range test
    // also refuses NaN, which strtod accepts.
    return end != text && (*end == 0 || *end == 'x') && *dpi >= 1 && *dpi <= 10000;
}

bool parse_size(const char* text, int* w, int* h) {
    char tail;
    // The %c catches trailing text: "800x600" converts two items, "800x600a" three, and is
    // refused.
    return std::sscanf(text, "%dx%d%c", w, h, &tail) == 2 && *w > 0 && *h > 0 && *w <= 32767 && *h <= 32767;
}

bool parse_page_number(const char* text, const char** end, int* page) {
    char* after = nullptr;
    // strtol alone would take leading blanks and a sign, so the first character must be a digit;
    // "2--5" fails here.
    if (*text < '0' || *text > '9') return false;
    const long v = std::strtol(text, &after, 10);
    *page = static_cast<int>(v);
    *end = after;
    // The range is tested on the long, so a number too big for int is refused although *page was
    // already assigned.
    return after != text && v >= 1 && v <= 1000000;
}

// "N", "FROM-TO" (FROM <= TO) or "all".
bool parse_pages(const char* text, int* first, int* last) {
    if (std::strcmp(text, "all") == 0) {
        *first = 1;
        *last = RenderOptions::kLastPage;
        return true;
    }
    const char* end = nullptr;
    if (!parse_page_number(text, &end, first)) return false;
    if (*end == 0) {
        *last = *first;
        return true;
    }
    // In "2-5", end first rests on the dash, then on the terminating null after the 5.
    return *end == '-' && parse_page_number(end + 1, &end, last) && *end == 0 && *first <= *last;
}

const char kPageMark[] = "%d";

}  // namespace

bool Render_ParseOptions(int argc, char** argv, bool page_size, RenderOptions* o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* flag) -> const char* {
            // "-r 300" takes the next argument and moves i past it, so the loop does not read it
            // again as the file; "-r300" gives the rest of the same argument.
            if (arg == flag) return i + 1 < argc ? argv[++i] : nullptr;
            return arg.c_str() + std::strlen(flag);
        };
        if (page_size && arg == "--aa") {
            o->antialias = true;
        } else if (arg.rfind("-r", 0) == 0) {
            const char* v = value("-r");
            if (!v || !parse_dpi(v, &o->dpi)) return false;
        } else if (page_size && arg.rfind("-g", 0) == 0) {
            const char* v = value("-g");
            if (!v || !parse_size(v, &o->width, &o->height)) return false;
        } else if (arg.rfind("-p", 0) == 0) {
            const char* v = value("-p");
            if (!v || !parse_pages(v, &o->first_page, &o->last_page)) return false;
        } else if (arg.rfind("-o", 0) == 0) {
            const char* v = value("-o");
            if (!v || !*v) return false;
            o->out = v;
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else if (o->file.empty()) {
            o->file = arg;
        } else {
            return false;
        }
    }
    // "all" is stored as 1 to 0, so the two ends differ and OUT needs its mark, while "3-3" counts
    // as one page.
    if (o->out.empty() || o->file.empty()) return false;
    // Several pages would overwrite one file.
    return o->first_page == o->last_page || o->out.find(kPageMark) != std::string::npos;
}

bool Render_WantsPage(const RenderOptions& o, int page) {
    return page >= o.first_page && (o.last_page == RenderOptions::kLastPage || page <= o.last_page);
}

std::string Render_PageOutput(const RenderOptions& o, int page) {
    std::string path = o.out;
    const size_t mark = path.find(kPageMark);
    // Only the first mark is replaced, without padding: page 12 of "page-%d.png" is "page-12.png".
    if (mark != std::string::npos) path.replace(mark, std::strlen(kPageMark), std::to_string(page));
    return path;
}

bool Render_FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Render_TexmfFile(const char* name, const char* folder) {
    if (const char* found = LKDearch("PS", name)) return found;
    return std::string(PELLIX_RENDER_TEXMF_DIR) + "/" + folder + "/" + name;
}

int32_t Render_RunPageSetup(const std::string& path) {
    if (const int32_t error = PS_runstring("systemdict begin")) return error;
    const int32_t error = PS_runfile(path.c_str());
    // The "end" runs even when the file failed, to match the "begin"; the file's error is the one
    // reported first.
    const int32_t end_error = PS_runstring("end");
    return error ? error : end_error;
}

const char* Render_KernelFiles(const char* type, const char* name) {
    if (const char* found = LKDearch(type, name)) return found;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    // Static because the caller gets a pointer into it, good until the next search that gets this
    // far.
    static std::string path;
    for (const char* extension : {".vm", ""})
        if (Render_FileExists(path = std::string(PELLIX_RENDER_TEXMF_DIR) + "/VM/" + name + extension))
            return path.c_str();
    return nullptr;
}

int Render_Messages(const char* text, const char* suffix) {
    const char* t = text ? text : "";
    if (std::strcmp(t, ": ") == 0)
        std::printf("%s\n", suffix ? suffix : "");
    else if (PS_MessageKind(t) == 5 || std::strstr(t, "CRASH"))
        std::fprintf(stderr, "%s%s%s\n", PS_MessagePrefix(), escape_control_bytes(t).c_str(),
                     escape_control_bytes(suffix ? suffix : "").c_str());
    return 1;
}

int32_t Render_RunDocument(const std::string& program, const std::string& document) {
    const size_t slash = document.find_last_of('/');
    // "figs/a.ps" gives "figs", "/a.ps" gives "/" and "a.ps" gives ".". The folder comes from
    // document, as program may be a temporary copy elsewhere.
    PS_SafeSetDocumentFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : document.substr(0, slash));
    PS_SetSafeMode();
    PS_ResetContentTime();
    const int content = PS_BeginContent();
    const int32_t error = PS_runfile(program.c_str());
    PS_EndContent(content);
    return error;
}

int Render_ExitStatus(const char* tool, int status) {
    // A time-out outranks the status passed in, even a failure.
    if (!PS_ContentTimedOut()) return status;
    std::fprintf(stderr, "%s: the document's PostScript ran longer than the time limit of %g s and was stopped\n", tool,
                 PS_ContentTimeLimit());
    return 3;
}

bool Render_StartJob(const char* tool, const std::function<bool()>& publish, int* code) {
    *code = pellix::platform::fork_job([&](const std::string&) { return publish(); });
    // Both processes return from the fork: the child goes on with true, the parent leaves with the
    // job's code.
    if (*code == pellix::platform::kInJob) return true;
    if (*code == pellix::platform::kJobNotStarted) {
        std::fprintf(stderr, "%s: cannot start the job: %s\n", tool, std::strerror(errno));
        *code = 1;
    }
    return false;
}
