// The incremental engine against latex on generated documents of 10, 50,
// 150 and 500 pages (or the page counts given): for each, the time of one
// latex run over the settled document and of the three that settle it,
// the engine's first whole run with no files of an earlier run and again
// when the document is opened once more (its .aux and .toc saved), the
// median time from an edit to its page being readable for edits typed
// near the start, the middle and the end (driven through liborvane.so as
// texincr drives it), for the first keystroke at each place the page it
// resumed after, the rest of the document typeset to its end after each
// place's keystrokes, the memory of every engine process with its
// snapshots, and whether the engine's final pages equal latex's over the
// edited text. The first keystroke at each place (a jump there) and the
// keystrokes after it (typing in place) are timed apart; with --idle the
// program, idle before each jump's keystroke with the caret already there,
// gives the engine the time to make the place ready (PrepareTeXPlace in
// slices, as the word processor's idle time does). With --viewer the
// rest of the document is not typeset after a place's keystrokes: the
// engine waits at the page typed on, as the word processor's preview
// leaves it, and the places come from the end to the start, each before
// the page where the engine waits; with --forward as well they come from
// the start to the end, each past the page where the engine waits, so
// that the idle time before a jump typesets on, through the pages the
// edits before it changed, to the page of the place. With --comments every edit is a
// comment line, which moves no page and no label: the rest of the
// document is then one pass, where the sentences typed otherwise move the
// labels and the .aux, and the document is typeset twice (as latex needs
// two runs after such an edit). With --read the user reads before each
// jump, at the place typed on before (at the document's start before the
// first): the idle time makes that place ready, typesets the rest of the
// document and keeps snapshots close together everywhere (PrepareTeXPlace,
// then TypesetAheadTeX, until the engine wants no more). With --reopen N
// only the document opened again is timed, in N rounds each after a latex
// run over the same document.
//
//   orvane_bench [--pause MS] [--idle] [--read] [--viewer [--forward]] [--comments] [--reopen N] [pages ...]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_document.h"
#include "bench_memory.h"
#include "dvi/dvi_message.h"
#include "dvi/tests/peer_support.h"
#include "orvane/tests/latex_oracle.h"
#include "tools/texincr/texincr_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// Edits typed into one paragraph per place: 21 in all.
constexpr int EDITS_PER_PLACE = 7;
const char* const DOCUMENT = "doc.tex";
// The pause before each edit (--pause MS): a typist's pause between keys,
// in which the engine may make ready for the next one.
int pause_ms = 0;
// With --idle the engine makes each place ready before its first keystroke.
bool idle_before_jump = false;
// With --viewer the engine waits at the page typed on between places.
bool viewer_pauses = false;
// With --forward the viewer's places come from the start to the end.
bool viewer_forward = false;
// With --comments the edits are comment lines.
bool comments = false;
// With --read the user reads before each jump.
bool read_before_jump = false;
// With --reopen N only the document opened again is timed, N times, each
// against a latex run just before it.
int reopen_rounds = 0;
// A slice of idle time given at once, as an idle handler gives it: a key
// that comes waits at most this (and the page being typeset).
constexpr int IDLE_SLICE_MS = 30;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<std::string> latex_command()
{
    return {"latex", "-src-specials", "-interaction=nonstopmode", "-file-line-error", "-no-shell-escape", DOCUMENT};
}

// Runs latex three times from an empty folder (so that contents and
// references settle): the time of the three (`settle_ms`) and of the last
// (`ms`); its page count.
int time_latex(const std::string& folder, const std::string& text, double* ms, double* settle_ms = nullptr)
{
    Write_Text(folder + "/" + DOCUMENT, text);
    auto first = Clock::now();
    for (int run = 0; run < 2; ++run)
        Run_Program(latex_command(), folder);
    auto start = Clock::now();
    Run_Program(latex_command(), folder);
    *ms = ms_since(start);
    if (settle_ms)
        *settle_ms = ms_since(first);
    return static_cast<int>(Dvi_File_Pages(folder + "/doc.dvi").size());
}

// A figure from TeX Live's example images, else an image another package
// ships.
std::string figure_file()
{
    for (const char* name : {"example-image-a.eps", "beamericonarticle.eps"})
        if (!Kpsewhich(name).empty())
            return name;
    return "";
}

// The sections that make about `pages` pages, from a latex run of 20.
int sections_for(int pages, const std::string& figure)
{
    TempFolder folder;
    double ms = 0;
    int made = time_latex(folder.path(), Bench_Document(20, figure).text, &ms);
    return std::max(1, made > 0 ? pages * 20 / made : pages);
}

struct Result {
    int pages = 0;
    double latex_ms = 0, latex_settle_ms = 0;
    double full_ms = 0;     // the first run with no file of an earlier run
    int full_passes = 0;
    double reopen_ms = 0;   // the first run of a session after that one
    int reopen_passes = 0;
    std::vector<double> places[3];   // start, middle, end
    // The first keystroke at each place (after a jump there): the page it
    // changed and the page after which the engine resumed typesetting.
    int first_page[3] = {0, 0, 0}, resumed_after[3] = {0, 0, 0};
    // After the keystrokes at each place, the rest of the document
    // typeset to its end.
    double rest_ms[3] = {0, 0, 0};
    double idle_ms[3] = {0, 0, 0};   // the idle work that made each place ready (--idle)
    double read_ms[3] = {0, 0, 0};   // the idle work while the user read before the jump (--read)
    int rest_passes[3] = {0, 0, 0}, rest_snapshots[3] = {0, 0, 0};
    GroupMemory memory;
    int in_place = 0;   // edits resumed by the paused runner itself
    std::string same;
};

// The engine loaded over `document` and its first session run; then the
// folder holds the contents and references that session wrote, as the
// word processor saves them, for the document opened again.
bool first_session(const BenchDocument& document, const std::string& folder, ProgramBuffers& program,
                   EngineEntries& engine, Result* result)
{
    program.folder = folder;
    program.buffers[DOCUMENT] = Split_Lines(document.text);
    std::string error;
    if (!Load_Engine("liborvane.so", &engine, &error)) {
        std::fprintf(stderr, "orvane_bench: %s\n", error.c_str());
        return false;
    }
    Install_Program_Side(&program, &engine);
    {
        TexincrSession first(engine, program, DOCUMENT);
        const int passes_before = std::atoi(engine.GetTeXString(4));   // counted since the library was loaded
        FullRun full = first.typeset_all();
        if (!full.typeset)
            return false;
        result->full_ms = full.ms;
        result->full_passes = std::atoi(engine.GetTeXString(4)) - passes_before;
        engine.StopTeX();
    }
    for (const char* job_file : {"doc.aux", "doc.toc"})
        Write_Text(folder + "/" + job_file, program.outputs[job_file]);
    return true;
}

double cpu_ms(const struct rusage& usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// --reopen N: the document opened again N times, each after one latex run
// over the settled document in latex_folder, both timed on the clock, with
// the CPU time of latex, of the engine's processes and of this program.
bool reopen_rounds_against_latex(const BenchDocument& document, const std::string& folder,
                                 const std::string& latex_folder, int pages)
{
    ProgramBuffers program;
    EngineEntries engine;
    Result first;
    if (!first_session(document, folder, program, engine, &first))
        return false;
    std::vector<double> latex, reopened, ratios, cpu_ratios;
    for (int round = 0; round < reopen_rounds; ++round) {
        struct rusage before {}, after {};
        getrusage(RUSAGE_CHILDREN, &before);
        auto start = Clock::now();
        Run_Program(latex_command(), latex_folder);
        latex.push_back(ms_since(start));
        getrusage(RUSAGE_CHILDREN, &after);
        struct rusage own_before {}, own_after {};
        getrusage(RUSAGE_SELF, &own_before);
        TexincrSession session(engine, program, DOCUMENT);
        FullRun run = session.typeset_all();
        getrusage(RUSAGE_SELF, &own_after);
        // The engine's processes all live until the session stops: each
        // snapshot is the runner that went on before it.
        const double engine_cpu = Group_Cpu_Ms(Only_Child());
        engine.StopTeX();
        if (!run.typeset)
            return false;
        const double latex_cpu = cpu_ms(after) - cpu_ms(before);
        const double program_cpu = cpu_ms(own_after) - cpu_ms(own_before);
        reopened.push_back(run.ms);
        ratios.push_back(run.ms / latex.back());
        cpu_ratios.push_back(engine_cpu / latex_cpu);
        // The engine's and the program's CPU overlap (the program takes
        // the pages while TeX typesets on): what is left of the wall time
        // is at least the time in which neither ran.
        std::printf("%6d round %d: latex %.0f ms (CPU %.0f), reopened %.0f ms (CPU: engine %.0f, program %.0f; "
                    "neither %.0f), x %.2f, CPU x %.2f\n",
                    pages, round + 1, latex.back(), latex_cpu, run.ms, engine_cpu, program_cpu,
                    run.ms - engine_cpu - program_cpu, ratios.back(), cpu_ratios.back());
    }
    std::printf("%6d least / median: latex %.0f / %.0f ms, reopened %.0f / %.0f ms, x %.2f / %.2f (rounds: %.2f / %.2f)\n",
                pages, *std::min_element(latex.begin(), latex.end()), median(latex),
                *std::min_element(reopened.begin(), reopened.end()), median(reopened),
                *std::min_element(reopened.begin(), reopened.end()) / *std::min_element(latex.begin(), latex.end()),
                median(reopened) / median(latex), *std::min_element(ratios.begin(), ratios.end()), median(ratios));
    std::printf("%6d engine CPU against latex's, median of the rounds: x %.2f\n", pages, median(cpu_ratios));
    return true;
}

// The engine over `document`, then the edits; fills all but the latex time.
bool run_engine(const BenchDocument& document, const std::string& folder, Result* result)
{
    ProgramBuffers program;
    EngineEntries engine;
    if (!first_session(document, folder, program, engine, result))
        return false;
    TexincrSession session(engine, program, DOCUMENT);
    const int restores_before = std::atoi(engine.GetTeXString(5));   // counted since the library was loaded
    const int passes_before = std::atoi(engine.GetTeXString(4));
    FullRun reopened = session.typeset_all();
    if (!reopened.typeset)
        return false;
    result->reopen_ms = reopened.ms;
    result->reopen_passes = std::atoi(engine.GetTeXString(4)) - passes_before;
    const std::vector<int>& lines = document.paragraph_lines;
    const double where[3] = {0.05, 0.5, 0.92};
    int inserted = 0;   // lines typed before the places still to come
    int read_at = 1;    // where the user reads before the next jump
    for (int step = 0; step < 3; ++step) {
        const bool backward = viewer_pauses && !viewer_forward;
        const int place = backward ? 2 - step : step;
        int line = lines[static_cast<size_t>(where[place] * (lines.size() - 1))] + (backward ? 0 : inserted);
        if (read_before_jump) {
            auto reading = Clock::now();
            while (engine.PrepareTeXPlace(DOCUMENT, read_at, IDLE_SLICE_MS) == 1 ||
                   engine.TypesetAheadTeX(DOCUMENT, read_at, IDLE_SLICE_MS) == 1) {
            }
            result->read_ms[place] = ms_since(reading);
            read_at = line;
        }
        if (idle_before_jump) {
            auto idle = Clock::now();
            while (engine.PrepareTeXPlace(DOCUMENT, line, IDLE_SLICE_MS) == 1) {
            }
            result->idle_ms[place] = ms_since(idle);
        }
        for (int k = 1; k <= EDITS_PER_PLACE; ++k) {
            if (pause_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
            TexincrEdit edit{true, line, (comments ? "% Typed here, number " : "Words typed here, number ") +
                                             std::to_string(k) + "."};
            EditResult done = session.apply(edit);
            if (done.applied) {
                if (result->places[place].empty()) {
                    result->first_page[place] = done.page;
                    result->resumed_after[place] = std::atoi(engine.GetTeXString(3));
                }
                result->places[place].push_back(done.ms);
                ++inserted;
            }
        }
        // The viewer goes on to the document's end, as after a scroll to
        // its last page: the next place is then a jump in a document
        // typeset whole.
        if (viewer_pauses)
            continue;
        const int passes = std::atoi(engine.GetTeXString(4)), snapshots = std::atoi(engine.GetTeXString(6));
        auto rest = Clock::now();
        session.finish();
        result->rest_ms[place] = ms_since(rest);
        result->rest_passes[place] = std::atoi(engine.GetTeXString(4)) - passes;
        result->rest_snapshots[place] = std::atoi(engine.GetTeXString(6)) - snapshots;
    }
    result->memory = Group_Memory(Only_Child());
    result->in_place = std::atoi(engine.GetTeXString(5)) - restores_before;
    session.finish();
    std::vector<std::string> pages = Engine_Pages(session.buffer(), engine.DVIBUF_Get);
    std::string final_text;
    for (const auto& line : program.buffers[DOCUMENT])
        final_text += line + "\n";
    std::vector<std::string> expected = Latex_Pages({{DOCUMENT, final_text}}, DOCUMENT);
    result->same = "yes";
    if (pages != expected) {
        result->same = "NO: " + std::to_string(pages.size()) + " pages against " + std::to_string(expected.size());
        for (size_t page = 0; page < std::min(pages.size(), expected.size()); ++page)
            if (pages[page] != expected[page]) {
                result->same += ", page " + std::to_string(page + 1) + " differs";
                break;
            }
    }
    engine.StopTeX();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pause") == 0 && i + 1 < argc)
            pause_ms = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--idle") == 0)
            idle_before_jump = true;
        else if (std::strcmp(argv[i], "--read") == 0)
            read_before_jump = true;
        else if (std::strcmp(argv[i], "--viewer") == 0)
            viewer_pauses = true;
        else if (std::strcmp(argv[i], "--forward") == 0)
            viewer_forward = true;
        else if (std::strcmp(argv[i], "--comments") == 0)
            comments = true;
        else if (std::strcmp(argv[i], "--reopen") == 0 && i + 1 < argc)
            reopen_rounds = std::max(1, std::atoi(argv[++i]));
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {10, 50, 150, 500};
    DVI_Set_Message_Sink([](const std::string&, void*) {}, nullptr);
    std::string figure = figure_file();
    std::printf("figure: %s\n", figure.empty() ? "none found" : figure.c_str());
    std::printf("%6s %9s %9s %9s %6s %7s %9s %6s %7s %9s %9s %9s %9s %7s %9s %8s %6s %8s %8s  %s\n", "pages", "latex_ms",
                "latex3_ms", "full_ms", "passes", "full_x", "reopen_ms", "passes", "reopen_x", "start_ms", "middle_ms", "end_ms",
                "median", "ratio", "new_place", "in_place", "procs", "pss_mb", "priv_mb", "same as latex");
    std::map<int, double> medians;
    for (int wanted : sizes) {
        BenchDocument document = Bench_Document(sections_for(wanted, figure), figure);
        TempFolder latex_folder, engine_folder;
        Result result;
        result.pages = time_latex(latex_folder.path(), document.text, &result.latex_ms, &result.latex_settle_ms);
        if (reopen_rounds > 0) {
            if (chdir(engine_folder.path().c_str()) != 0 ||
                !reopen_rounds_against_latex(document, engine_folder.path(), latex_folder.path(), result.pages)) {
                std::fprintf(stderr, "orvane_bench: the engine failed on %d pages\n", wanted);
                return 1;
            }
            continue;
        }
        if (chdir(engine_folder.path().c_str()) != 0 || !run_engine(document, engine_folder.path(), &result)) {
            std::fprintf(stderr, "orvane_bench: the engine failed on %d pages\n", wanted);
            return 1;
        }
        std::vector<double> all, in_place, jumps;
        for (const auto& place : result.places) {
            all.insert(all.end(), place.begin(), place.end());
            if (!place.empty()) {
                jumps.push_back(place.front());
                in_place.insert(in_place.end(), place.begin() + 1, place.end());
            }
        }
        double typical = median(all);
        // The first keystroke at each place resumes the nearest snapshot
        // before it: the slowest of those three.
        double new_place = jumps.empty() ? 0 : *std::max_element(jumps.begin(), jumps.end());
        medians[wanted] = typical;
        std::printf("%6d %9.0f %9.0f %9.0f %6d %7.2f %9.0f %6d %7.2f %9.0f %9.0f %9.0f %9.0f %7.3f %9.0f %5d/%-2zu %6d %8.0f %8.0f  %s\n",
                    result.pages, result.latex_ms, result.latex_settle_ms, result.full_ms, result.full_passes,
                    result.full_ms / result.latex_settle_ms, result.reopen_ms, result.reopen_passes,
                    result.reopen_ms / result.latex_ms,
                    median(result.places[0]), median(result.places[1]),
                    median(result.places[2]), typical, typical / result.latex_ms, new_place, result.in_place, all.size(),
                    result.memory.processes,
                    result.memory.pss_mb, result.memory.private_dirty_mb, result.same.c_str());
        std::printf("       typing in place: median %.0f ms (%.3fx latex); first key after a jump: median %.0f ms (%.3fx latex), slowest %.0f ms\n",
                    median(in_place), median(in_place) / result.latex_ms, median(jumps), median(jumps) / result.latex_ms,
                    new_place);
        const char* names[3] = {"start", "middle", "end"};
        for (int place = 0; place < 3; ++place)
            if (!result.places[place].empty() && viewer_pauses)
                std::printf("       %-6s first key %6.0f ms (page %d, resumed after page %d); made ready while idle in %.0f ms, read before in %.0f ms\n",
                            names[place], result.places[place].front(), result.first_page[place],
                            result.resumed_after[place], result.idle_ms[place], result.read_ms[place]);
            else if (!result.places[place].empty())
                std::printf("       %-6s first key %6.0f ms (page %d, resumed after page %d), rest of the document %6.0f ms (%.2fx latex; %d passes, %d page snapshots); made ready while idle in %.0f ms, read before in %.0f ms\n",
                            names[place], result.places[place].front(), result.first_page[place], result.resumed_after[place],
                            result.rest_ms[place], result.rest_ms[place] / result.latex_ms, result.rest_passes[place],
                            result.rest_snapshots[place], result.idle_ms[place], result.read_ms[place]);
        std::fflush(stdout);
        if (chdir("/") != 0)
            return 1;
    }
    if (medians.size() >= 2)
        std::printf("median edit time, longest against shortest document: %.2fx\n",
                    medians.rbegin()->second / std::max(1.0, medians.begin()->second));
    return 0;
}
