// dvi_page_bench FILE.dvi: how long the page interpreter takes to run
// every page of a DVI file through a draw target that only counts, against
// dvitype listing the same pages in full (-output-level=4), and how long a
// search of its source specials for a line past the last one takes (Show
// in Preview scans every page so). Fonts are found with kpsewhich. Run by
// hand.
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/search/dvi_searches.h"
#include "dvi/tex_font.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs argv with standard output and error on /dev/null; the exit code.
int run_quietly(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

std::string kpsewhich_locator(const char* kind, const std::string& name, void*)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return "";
    std::string file = name + "." + kind;
    char* argv[] = {const_cast<char*>("kpsewhich"), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    pid_t pid;
    std::string path;
    if (posix_spawnp(&pid, "kpsewhich", &actions, nullptr, argv, environ) == 0) {
        close(pipe_fds[1]);
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
            path.append(buffer, got);
        waitpid(pid, nullptr, 0);
    } else {
        close(pipe_fds[1]);
    }
    close(pipe_fds[0]);
    posix_spawn_file_actions_destroy(&actions);
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    return path;
}

void quiet(const std::string&, void*) {}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvi_page_bench FILE.dvi\n");
        return 2;
    }
    std::string path = argv[1];
    DVI_Set_Message_Sink(quiet, nullptr);
    DVI_Set_Font_Locator(kpsewhich_locator, nullptr);
    DVI_Document* document = Open_DVI_Document(path, nullptr);
    if (!document) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    long characters = 0;
    DVI_DrawTarget counter;
    counter.context = &characters;
    counter.text_run = [](void* c, const DVI_TextRun& run) { *static_cast<long*>(c) += run.count; };
    // The first round loads the fonts; it is not timed.
    for (int page = 0; page < document->page_count; ++page)
        Redraw_DVI_Page(document, page, 0, 0, 32000, 32000, &counter);
    const int rounds = 20;
    characters = 0;
    auto start = Clock::now();
    for (int round = 0; round < rounds; ++round)
        for (int page = 0; page < document->page_count; ++page)
            Redraw_DVI_Page(document, page, 0, 0, 32000, 32000, &counter);
    double ours = milliseconds_since(start) / rounds;
    start = Clock::now();
    run_quietly({"dvitype", "-output-level=4", path});
    double dvitype = milliseconds_since(start);
    std::printf("%s: %d pages, %ld characters; interpreter %.2f ms per document, "
                "dvitype -output-level=4 %.2f ms (ratio %.2f)\n",
                path.c_str(), document->page_count, characters / rounds, ours, dvitype,
                ours / dvitype);
    // A line no special reaches: every page is scanned. The first search
    // walks the pages; the ones after find their source specials kept.
    start = Clock::now();
    int specials = 0;
    if (const SourceSearchResult* found = Search_SrcInfo(document, "doc.tex", 1 << 24, 1))
        specials = found->specials;
    const double first = milliseconds_since(start);
    start = Clock::now();
    for (int round = 0; round < rounds; ++round)
        Search_SrcInfo(document, "doc.tex", 1 << 24, 1);
    std::printf("source search over all pages: first %.2f ms, then %.2f ms (%d source specials)\n", first,
                milliseconds_since(start) / rounds, specials);
    return 0;
}
