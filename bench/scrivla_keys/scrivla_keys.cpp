// Scrivla from a key to its pixels, under an X server (run it under
// `xvfb-run -a`): for documents of 3 pages (LaTeX's sample2e), about 150
// and about 500 pages (bench/orvane's document maker), or the page counts
// given, the program is started with its paint record on
// (PELLIX_TIME_RECORD), keys go in through XTest into the source view,
// and each key's time runs until a paint puts pages whose pixels differ
// from the last ones shown. Three kinds of key: typing in one place, and
// the first key after a jump to the end, the middle or the start of the
// document (Ctrl+Home or Ctrl+End and the arrows, then F4 to show that
// place's page), typed one second after the jump (the program idle
// meanwhile) or at once. Before each jump the user reads for a while
// (--read-ms, 3 s). The engine's part of each key (its typesetting of the
// page typed on, as the program records it) is set against one latex run
// of the same document in the same loop; the CPU time from each key until
// the program is at rest again is counted too (its own, and its engine's).
//
//   scrivla_keys [--rounds N] [--read-ms MS] [--verbose] [--on-page] [--no-show] [--program PATH]
//                [--open N [--rest-s S]] [pages ...]
//
// Rounds alternate: the even ones type one second after each jump, the
// odd ones at once.
// --on-page types the keys on the page (Ctrl+Tab after F4) instead of in
// the source view.
// --no-show leaves F4 out: the preview is not asked for the place's page
// before its first key (the source scrolled there alone).
// --program runs another build of Scrivla (to set two builds against
// each other in alternating runs).
// --open N types nothing: N times in turn, one latex run and one start of
// Scrivla on the document with the .aux and .toc latex left, each start
// timed to the first paint that shows
// a page, from the fork (the program's start-up included) and from the
// open (the engine's first call), and to the page indicator counting the
// whole document; then, with --rest-s S, the program's CPU
// time over S seconds at rest (no key, the document typeset, the snapshots
// in place), as a share of one core.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../orvane/bench_document.h"
#include "dvi/tests/peer_support.h"
#include "tests/program_kit/paint_log.h"
#include "tests/program_kit/x_input.h"
#include "build_paths.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using pellix::testing::XInput;
using pellix::testing::kControl;
using pellix::testing::kNoModifier;

// Keys typed in place at each place, after its first.
constexpr int KEYS_IN_PLACE = 6;
// After a key the program has settled once no paint came and no engine
// call ran for this long; then comes the next key.
constexpr int QUIET_MS = 500;
// The idle time between a jump and its first key, in the rounds that
// leave one.
constexpr int IDLE_SECOND_MS = 1000;
// --read-ms: how long the user reads at a place before jumping on.
int read_ms = 3000;
// --verbose: each key's paints.
bool verbose = false;
// --on-page: the keys are typed on the page, at the caret F4 put there.
bool on_page = false;
// --no-show: no F4 after a jump.
bool no_show = false;
std::string program = SCRIVLA_PATH;
// --open: the pairs of latex and Scrivla's start; --rest-s: the seconds at
// rest measured after each start.
int open_pairs = 0;
int rest_s = 0;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[at];
}

bool starts_with_letter(const std::string& line) {
    return !line.empty() && ((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'));
}

// The rows (from 0) of the source to type at: inside a paragraph of the
// first section, of the one halfway and of the last, with text lines on
// either side so that an arrow more or less still lands in running text.
struct Places {
    int start = -1, middle = -1, end = -1, last_row = 0;
};

Places places_of(const std::vector<std::string>& lines) {
    Places places;
    places.last_row = static_cast<int>(lines.size()) - 1;
    auto text_around = [&](int row) {
        for (int r = row - 1; r <= row + 1; ++r)
            if (r < 0 || r >= static_cast<int>(lines.size()) || !starts_with_letter(lines[r])) return false;
        return true;
    };
    bool in_document = false;
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        if (lines[row].rfind("\\begin{document}", 0) == 0) in_document = true;
        if (lines[row].rfind("\\end{document}", 0) == 0) break;
        if (!in_document || !text_around(row)) continue;
        if (places.start < 0) places.start = row;
        if (places.middle < 0 && row >= static_cast<int>(lines.size()) / 2) places.middle = row;
        places.end = row;
    }
    return places;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The editor shows a last, empty line after the final line end.
    if (!text.empty() && text.back() == '\n') lines.push_back("");
    return lines;
}

std::vector<std::string> latex_command() {
    return {"latex", "-src-specials", "-interaction=nonstopmode", "-no-shell-escape", "doc.tex"};
}

// One latex run over the settled document (after two that settle it), ms.
double time_latex(const std::string& folder, const std::string& text, int* pages) {
    Write_Text(folder + "/doc.tex", text);
    for (int run = 0; run < 2; ++run) Run_Program(latex_command(), folder);
    const auto start = Clock::now();
    Run_Program(latex_command(), folder);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // "Output written on doc.dvi (N pages, ...)."
    std::ifstream log(folder + "/doc.log");
    std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const size_t at = all.find("doc.dvi (");
    *pages = at == std::string::npos ? 0 : std::atoi(all.c_str() + at + 9);
    return ms;
}

// Where the fonts that TeX makes on demand (bitmaps of fonts without
// outlines, a second's work each) are kept from run to run, as a user's
// are: a run times the keys of a user who has seen such a page before.
std::string kept_fonts_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = cache && *cache ? cache : std::string(home ? home : "/tmp") + "/.cache";
    return base + "/pellix-scrivla-keys/texmf-var";
}

// Scrivla on the document, in a world of its own (HOME, XDG folders,
// runtime folder under `root`), its paint record into `record`.
pid_t start_scrivla(const std::string& root, const std::string& source, const std::string& record) {
    std::vector<std::string> env;
    const char* own[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                         "PELLIX_RUNTIME_DIR", "PELLIX_TIME_RECORD", "TEXMFVAR"};
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const char* name : own)
            if (std::strncmp(*e, name, std::strlen(name)) == 0 && (*e)[std::strlen(name)] == '=') replaced = true;
        if (!replaced) env.push_back(*e);
    }
    for (const char* folder : {"home", "config", "data", "cache", "run"})
        Run_Program({"mkdir", "-p", root + "/" + folder});
    Run_Program({"chmod", "700", root + "/run"});
    env.push_back("HOME=" + root + "/home");
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_CACHE_HOME=" + root + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + root + "/run");
    env.push_back("PELLIX_RUNTIME_DIR=" + root + "/run/pellix");
    env.push_back("PELLIX_TIME_RECORD=" + record);
    const std::string fonts = kept_fonts_folder();
    Run_Program({"mkdir", "-p", fonts});
    env.push_back("TEXMFVAR=" + fonts);
    const std::string log = root + "/scrivla.log";
    const pid_t pid = fork();
    if (pid != 0) return pid;
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program, file = source;
    argv = {path.data(), file.data(), nullptr};
    if (FILE* out = std::freopen(log.c_str(), "w", stdout)) dup2(fileno(out), 2);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
}

struct Sample {
    double pixels_ms = 0, engine_ms = 0;
    double paint_ms = 0;  // the composing of the pages shown
    // CPU time from the key until the program is at rest again: its own
    // threads, and the engine's processes (runner and snapshots).
    double program_cpu_ms = 0, engine_cpu_ms = 0;
};

// CPU time so far of a process tree's threads: the root's, and apart
// those of its descendants, by process. Time on CPU in ns, from schedstat
// (clock ticks are too coarse for a key).
struct TreeCpu {
    int64_t root = 0;
    std::map<pid_t, int64_t> descendants;
};

// A file of /proc read whole; "" once its process has gone (a read then
// fails with ESRCH, which the streams' buffers throw for).
std::string proc_text(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    close(fd);
    return text;
}

int64_t process_cpu_ns(pid_t pid) {
    int64_t total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        total += std::atoll(proc_text(tasks + "/" + entry->d_name + "/schedstat").c_str());
    }
    closedir(dir);
    return total;
}

// The fields of /proc/PID/stat after the program's name: field 3 on.
std::vector<std::string> stat_fields(pid_t pid) {
    const std::string all = proc_text("/proc/" + std::to_string(pid) + "/stat");
    const size_t name_end = all.rfind(')');
    std::vector<std::string> fields;
    if (name_end == std::string::npos) return fields;
    std::istringstream in(all.substr(name_end + 2));
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

pid_t parent_of(pid_t pid) {
    const std::vector<std::string> fields = stat_fields(pid);
    return fields.size() > 1 ? std::atoi(fields[1].c_str()) : -1;
}

TreeCpu tree_cpu(pid_t root) {
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc))
            if (const pid_t pid = std::atoi(entry->d_name); pid > 0) parents[pid] = parent_of(pid);
        closedir(proc);
    }
    TreeCpu cpu;
    cpu.root = process_cpu_ns(root);
    for (const auto& [pid, parent] : parents) {
        pid_t up = parent;
        for (int depth = 0; up > 1 && up != root && depth < 64; ++depth) {
            auto next = parents.find(up);
            up = next == parents.end() ? -1 : next->second;
        }
        if (up == root && pid != root) cpu.descendants[pid] = process_cpu_ns(pid);
    }
    return cpu;
}

// The engine's part between two readings: processes ended meanwhile (a
// snapshot an edit dropped) are lost with their time.
double engine_cpu_ms(const TreeCpu& before, const TreeCpu& after) {
    int64_t ns = 0;
    for (const auto& [pid, now] : after.descendants) {
        auto then = before.descendants.find(pid);
        ns += now - (then == before.descendants.end() ? 0 : then->second);
    }
    return ns / 1e6;
}

struct Samples {
    std::vector<Sample> in_place, after_idle, at_once;
    // The first keys at the end typed after keys at the start (the rounds
    // after the first): the edit there dropped every page after it.
    std::vector<Sample> end_after_start;
    int lost = 0;
};

class Session {
public:
    Session(XInput& x, PaintLog& log, pid_t program = -1) : x_(x), log_(log), program_(program) {}

    // One key; its time until the pane first shows the pages the key
    // leads to (the program settled after it). False when the pixels did
    // not change.
    bool timed_key(const std::string& keysym, Sample* sample) {
        log_.read();
        const std::string before = log_.pages().back().hash;
        const TreeCpu cpu_before = tree_cpu(program_);
        const int64_t pressed = x_.key(keysym);
        settle(QUIET_MS);
        const TreeCpu cpu_after = tree_cpu(program_);
        const std::string after = log_.pages().back().hash;
        if (after == before) {
            if (verbose) {
                int paints = 0, calls = 0;
                for (const PagesShown& p : log_.pages()) paints += p.at > pressed;
                for (const EngineRun& run : log_.engine()) calls += run.start > pressed;
                std::printf("    key lost: %d paints and %d engine calls after it\n", paints, calls);
            }
            return false;
        }
        const PagesShown* shown = nullptr;
        for (const PagesShown& p : log_.pages())
            if (p.at > pressed && p.hash == after) {
                shown = &p;
                break;
            }
        sample->pixels_ms = (shown->at - pressed) / 1e6;
        sample->engine_ms = log_.engine_ms(pressed, shown->at);
        sample->paint_ms = shown->compose_ns / 1e6;
        sample->program_cpu_ms = (cpu_after.root - cpu_before.root) / 1e6;
        sample->engine_cpu_ms = engine_cpu_ms(cpu_before, cpu_after);
        if (verbose) {
            // The monotonic times of the key and its pixels, to set a
            // profile's samples (perf record -k CLOCK_MONOTONIC) against.
            std::printf("    key %lld to %lld ns: pixels %.1f ms, engine %.1f ms, paint %.1f ms; paints after the key at",
                        static_cast<long long>(pressed), static_cast<long long>(shown->at), sample->pixels_ms,
                        sample->engine_ms, sample->paint_ms);
            for (const PagesShown& p : log_.pages())
                if (p.at > pressed) std::printf(" %.1f%s", (p.at - pressed) / 1e6, &p == shown ? "*" : "");
            std::printf(" ms; cpu program %.1f ms, engine %.1f ms; engine calls at", sample->program_cpu_ms,
                        sample->engine_cpu_ms);
            for (const EngineRun& run : log_.engine())
                if (run.end > pressed && run.start < shown->at)
                    std::printf(" %.1f-%.1f", (run.start - pressed) / 1e6, (run.end - pressed) / 1e6);
            std::printf(" ms\n");
        }
        return true;
    }

    // Keys that move the caret (not timed).
    void move(const std::vector<std::pair<std::string, bool>>& keys) {
        for (const auto& [keysym, ctrl] : keys) x_.key(keysym, ctrl ? kControl : kNoModifier);
    }

    // The source view takes the keys that move the caret: Ctrl+Tab gives
    // the keyboard to the other of the page and the source view (a click on
    // the page gives it the page).
    void to_source() { focus(false); }
    void to_page() { focus(true); }
    void focus(bool page) {
        log_.read();
        if (log_.preview_focused() == page) return;
        x_.key("Tab", kControl);
        log_.wait(5000, [&] { return log_.preview_focused() == page; });
    }

    // The program has answered once no engine call runs and no paint
    // came for `quiet_ms`.
    void settle(int quiet_ms) {
        size_t seen = log_.pages().size() + log_.engine().size();
        auto quiet_since = Clock::now();
        log_.wait(600000, [&] {
            const size_t now_seen = log_.pages().size() + log_.engine().size();
            if (now_seen != seen || log_.engine_running()) {
                seen = now_seen;
                quiet_since = Clock::now();
            }
            return Clock::now() - quiet_since > std::chrono::milliseconds(quiet_ms);
        });
    }

private:
    XInput& x_;
    PaintLog& log_;
    pid_t program_;
};

// Source rows a Page Down moves at most, in the window as Scrivla opens
// it: the middle is reached by pages, about there (the arrows would take
// thousands of keys).
constexpr int ROWS_A_PAGE = 30;

std::vector<std::pair<std::string, bool>> go_to(int row, const Places& places) {
    std::vector<std::pair<std::string, bool>> keys;
    if (row == places.middle) {
        keys.push_back({"Home", true});
        for (int i = 0; i < row / ROWS_A_PAGE; ++i) keys.push_back({"Next", false});
        keys.push_back({"End", false});
        if (!no_show) keys.push_back({"F4", false});
        return keys;
    }
    const bool from_end = places.last_row - row < row;
    keys.push_back({from_end ? "End" : "Home", true});
    for (int i = 0, n = from_end ? places.last_row - row : row; i < n; ++i) keys.push_back({from_end ? "Up" : "Down", false});
    keys.push_back({"End", false});
    // TeX > Show in Preview: the page of the caret's line.
    if (!no_show) keys.push_back({"F4", false});
    return keys;
}

std::string figure_file() {
    for (const char* name : {"example-image-a.eps", "beamericonarticle.eps"})
        if (!Kpsewhich(name).empty()) return name;
    return "";
}

std::string document_text(int pages) {
    if (pages <= 3) {
        std::ifstream in(Kpsewhich("sample2e.tex"));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // About a page a section.
    return Bench_Document(pages, figure_file()).text;
}

void report(const char* kind, const std::vector<Sample>& samples, double latex_ms) {
    if (samples.empty()) return;
    std::vector<double> pixels, engine, paint, program_cpu, engine_cpu;
    for (const Sample& s : samples) {
        pixels.push_back(s.pixels_ms), engine.push_back(s.engine_ms), paint.push_back(s.paint_ms);
        program_cpu.push_back(s.program_cpu_ms), engine_cpu.push_back(s.engine_cpu_ms);
    }
    std::printf("  %-15s keys %3zu  pixels median %6.1f ms (%.3fx latex)  p95 %6.1f ms (%.3fx)  max %6.1f ms"
                "  engine median %6.1f ms (%.3fx latex)  p95 %6.1f ms (%.3fx)  paint median %5.1f ms"
                "  cpu median program %5.1f ms engine %5.1f ms\n",
                kind, samples.size(), percentile(pixels, 0.5), percentile(pixels, 0.5) / latex_ms,
                percentile(pixels, 0.95), percentile(pixels, 0.95) / latex_ms, percentile(pixels, 1),
                percentile(engine, 0.5), percentile(engine, 0.5) / latex_ms, percentile(engine, 0.95),
                percentile(engine, 0.95) / latex_ms, percentile(paint, 0.5), percentile(program_cpu, 0.5),
                percentile(engine_cpu, 0.5));
}

bool bench(int wanted_pages, int rounds) {
    TempFolder latex_folder, root;
    const std::string text = document_text(wanted_pages);
    int pages = 0;
    const double latex_ms = time_latex(latex_folder.path(), text, &pages);
    const std::string source = root.file("doc.tex");
    Write_Text(source, text);
    PaintLog log(root.file("paints.log"));
    XInput x;
    if (!x.ok()) {
        std::fprintf(stderr, "scrivla_keys: no X display with XTest (run it under xvfb-run -a)\n");
        return false;
    }
    const pid_t scrivla = start_scrivla(root.path(), source, log.path());
    Samples samples;
    Session session(x, log, scrivla);
    bool ok = log.wait(300000, [&] { return !log.pages().empty(); });
    if (ok) {
        // A click on the page gives the program the keyboard.
        session.settle(500);
        const PagesShown& first = log.pages().back();
        x.click(first.pane_x + (first.page_x0 + first.page_x1) / 2,
                first.pane_y + std::min(first.page_y0 + (first.page_y1 - first.page_y0) / 3, first.pane_h - 10));
        session.settle(300);
        // The click's focus may come after the pages settled: the keys that
        // move the source caret must not go to the page.
        log.wait(5000, [&] { return log.preview_focused(); });
        const Places places = places_of(lines_of(text));
        for (int round = 0; round < rounds; ++round) {
            const bool idle_second = round % 2 == 0;
            for (const auto& [row, place] : {std::pair{places.end, "end"}, std::pair{places.middle, "middle"},
                                             std::pair{places.start, "start"}}) {
                // The user reads before jumping on: the program is idle.
                session.settle(QUIET_MS);
                Pause_Ms(read_ms);
                session.to_source();
                session.move(go_to(row, places));
                // The program has taken the jump once it answered a change
                // of the keyboard's view that came after it.
                session.to_page();
                if (!on_page) session.to_source();
                if (idle_second) Pause_Ms(IDLE_SECOND_MS);
                if (verbose) std::printf("  round %d, %s, %s\n", round + 1, place, idle_second ? "after an idle second" : "at once");
                Sample sample;
                if (!session.timed_key("x", &sample)) {
                    ++samples.lost;
                    continue;
                }
                (idle_second ? samples.after_idle : samples.at_once).push_back(sample);
                if (round > 0 && row == places.end) samples.end_after_start.push_back(sample);
                for (int k = 0; k < KEYS_IN_PLACE; ++k) {
                    if (session.timed_key("x", &sample))
                        samples.in_place.push_back(sample);
                    else
                        ++samples.lost;
                }
            }
        }
    }
    kill(scrivla, SIGTERM);
    int status = 0;
    waitpid(scrivla, &status, 0);
    std::printf("%d pages (latex %d), latex run %.0f ms, %zu paints recorded, %d keys lost\n", wanted_pages, pages,
                latex_ms, log.pages().size(), samples.lost);
    if (!ok) {
        std::printf("  Scrivla showed no page\n");
        return false;
    }
    report("in place", samples.in_place, latex_ms);
    report("idle 1 s", samples.after_idle, latex_ms);
    report("at once", samples.at_once, latex_ms);
    report("end after start", samples.end_after_start, latex_ms);
    std::fflush(stdout);
    return true;
}

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The process's CPU time so far (user and system), in clock ticks.
long cpu_ticks(pid_t pid) {
    // utime and stime are fields 14 and 15.
    const std::vector<std::string> fields = stat_fields(pid);
    if (fields.size() < 13) return -1;
    return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

// Interleaved: latex, then Scrivla's start on the same document.
bool bench_open(int wanted_pages) {
    TempFolder latex_folder;
    const std::string text = document_text(wanted_pages);
    XInput x;
    if (!x.ok()) {
        std::fprintf(stderr, "scrivla_keys: no X display with XTest (run it under xvfb-run -a)\n");
        return false;
    }
    std::vector<double> latex, first, from_open, whole, ratios, rest;
    int pages = 0;
    for (int pair = 0; pair < open_pairs; ++pair) {
        latex.push_back(time_latex(latex_folder.path(), text, &pages));
        TempFolder root;
        const std::string source = root.file("doc.tex");
        Write_Text(source, text);
        // A document opened again: the files latex left beside it (the
        // .aux and .toc of the settled document) are there, as the latex
        // run timed had them.
        for (const char* ext : {".aux", ".toc"})
            Run_Program({"cp", latex_folder.file(std::string("doc") + ext), root.path()});
        PaintLog log(root.file("paints.log"));
        const int64_t started = monotonic_ns();
        const pid_t scrivla = start_scrivla(root.path(), source, log.path());
        // The first paint that shows a page (the pane is painted empty
        // before).
        auto first_page = [&]() -> const PagesShown* {
            for (const PagesShown& p : log.pages())
                if (p.first_page >= 0) return &p;
            return nullptr;
        };
        bool ok = log.wait(300000, [&] { return first_page() != nullptr; });
        if (ok) {
            first.push_back((first_page()->at - started) / 1e6);
            // From the open itself: the engine's first call (the program's
            // start-up before it is not typesetting).
            log.read();
            const int64_t opened = log.engine().empty() ? started : log.engine().front().start;
            from_open.push_back((first_page()->at - opened) / 1e6);
            ratios.push_back(from_open.back() / latex.back());
            // Typeset to its end: the page indicator (in the status bar's
            // TeX field) counts the pages without a "+" for more to come.
            auto whole_shown = [&]() -> const StatusShown* {
                for (const StatusShown& s : log.statuses())
                    if (s.text.find(" / ") != std::string::npos && s.text.back() != '+') return &s;
                return nullptr;
            };
            ok = log.wait(300000, [&] { return whole_shown() != nullptr; });
            if (ok) whole.push_back((whole_shown()->at - started) / 1e6);
            if (ok && verbose) {
                // The engine's calls up to the whole document: the first
                // (the start, to the first page) and the rest.
                int calls = 0;
                double engine_ms = 0;
                for (const EngineRun& run : log.engine())
                    if (run.end <= whole_shown()->at) ++calls, engine_ms += (run.end - run.start) / 1e6;
                if (!log.engine().empty())
                    std::printf("    first engine call %.0f to %.0f ms; %d calls, %.0f ms of engine until all pages\n",
                                (log.engine().front().start - started) / 1e6, (log.engine().front().end - started) / 1e6,
                                calls, engine_ms);
            }
            Session session(x, log);
            if (ok && rest_s > 0) {
                // The idle time's work ahead of the user (snapshots) ends
                // too: the rest is measured once a second passes without
                // engine calls.
                session.settle(1000);
                const long before = cpu_ticks(scrivla);
                Pause_Ms(rest_s * 1000);
                const long after = cpu_ticks(scrivla);
                rest.push_back(100.0 * (after - before) / sysconf(_SC_CLK_TCK) / rest_s);
            }
        }
        kill(scrivla, SIGTERM);
        int status = 0;
        waitpid(scrivla, &status, 0);
        if (!ok) {
            std::printf("%d pages: Scrivla showed no page, or never all\n", wanted_pages);
            return false;
        }
        std::printf("  pair %d: latex %.0f ms, first page %.0f ms after the start, %.0f ms after the open (%.3fx),"
                    " all pages %.0f ms", pair + 1, latex.back(), first.back(), from_open.back(), ratios.back(),
                    whole.back());
        if (!rest.empty()) std::printf(", at rest %.2f%% of a core", rest.back());
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("%d pages (latex %d): latex median %.0f ms; first page median %.0f ms after the start, %.0f ms after"
                " the open, x latex median %.3f (%.3f to %.3f); all pages median %.0f ms", wanted_pages, pages,
                percentile(latex, 0.5), percentile(first, 0.5), percentile(from_open, 0.5), percentile(ratios, 0.5),
                percentile(ratios, 0), percentile(ratios, 1), percentile(whole, 0.5));
    if (!rest.empty()) std::printf(", at rest median %.2f%% of a core", percentile(rest, 0.5));
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 4;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--read-ms") == 0 && i + 1 < argc)
            read_ms = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else if (std::strcmp(argv[i], "--on-page") == 0)
            on_page = true;
        else if (std::strcmp(argv[i], "--no-show") == 0)
            no_show = true;
        else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
            program = argv[++i];
        else if (std::strcmp(argv[i], "--open") == 0 && i + 1 < argc)
            open_pairs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rest-s") == 0 && i + 1 < argc)
            rest_s = std::atoi(argv[++i]);
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {3, 150, 500};
    bool ok = true;
    for (int pages : sizes) ok = (open_pairs > 0 ? bench_open(pages) : bench(pages, rounds)) && ok;
    return ok ? 0 : 1;
}
