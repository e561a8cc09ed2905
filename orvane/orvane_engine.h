// The engine's state behind the entry points: the started job, its
// engine processes and snapshots, what they read and wrote, and the
// pages the DVIBUF shows. One engine per process, as the program loads
// one library.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "orvane/orvane.h"
#include "orvane/orvane_folder.h"
#include "orvane/orvane_job.h"
#include "orvane/orvane_outputs.h"
#include "orvane/orvane_pages.h"
#include "orvane/orvane_snapshots.h"
#include "orvane/orvane_texts.h"
#include "orvane/orvane_tree.h"

namespace orvane {

// Where the typesetting stands between two entry calls.
enum class RunnerState {
    None,      // no runner: the next request resumes `resume_from` or starts afresh
    Running,   // a runner typesets (inside an entry call)
    Paused,    // the runner waits at its page goal
    Ended      // the last pass reached the end of the document
};

struct Engine {
    InputProcs input;
    bool input_redirect = true;
    OutputProcs output;
    TeXPagesReady_Proc pages_ready = nullptr;

    JobSpec job;
    bool started = false;
    std::string source_folder;   // where files no callback serves are found
    RunFolder folder;
    Texts texts;
    Outputs outputs;
    Tree tree;
    Snapshots snapshots;
    RunnerState runner = RunnerState::None;
    int runner_parent = -1;      // the snapshot the runner was resumed from
    int runner_origin = -1;      // the snapshot the runner was forked from: it lives while the runner does
    int resumed_after = 0;       // the pages before the latest pass's start
    std::string edit_file;       // the latest edit's file ("": no edit yet) and line
    int edit_line = 0;
    int edit_read_by = 0;        // the pages typeset when that line had been read, before the edit
    bool rerun_certain = false;  // the runner's pass will be typeset again
    std::map<std::string, int32_t> runner_read;   // job files served to the runner, and their versions
    bool rerun_foreseen = false; // the runner writes one of them otherwise than it read it
    int resume_from = -1;        // the snapshot the next request resumes, -1: start afresh
    bool resume_for_edit = false;  // that resume follows an edit: the snapshot keeps a spare runner
    pid_t spare_holder = -1;     // the snapshot that keeps a runner ready
    std::map<std::string, int32_t> runner_consumed;   // of a paused runner
    std::vector<std::string> refresh;                 // files a paused runner fetches again
    int page_goal = 0;
    bool cut_short = false;      // the last run was interrupted: no more pages come

    std::atomic<int> state{ORVANE_IDLE};
    std::atomic<bool> interrupt{false}, stop{false};

    DviImage image;
    int64_t dvi_written = 0;     // DVI bytes the runner has written out
    int visible = 0;             // pages the DVIBUF shows
    DVIBUF buffer{};
    std::vector<char*> color_stacks, backgrounds;
    bool colors_current = false;

    std::string banner;
    int passes = 0;              // every pass typeset, for the program to count
    int restores = 0;            // resumes by the paused runner in place
    int page_snapshots = 0;      // snapshots taken after a page
};

Engine& The_Engine();

// Starts `job` afresh; the pause condition.
int Engine_Start(Engine& engine, const JobSpec& job, const TeXPauseRequest* request);
// Typesets until the request's page goal is shown.
int Engine_Continue(Engine& engine, const TeXPauseRequest* request);
// The program changed `name` from `line` on: the pages typeset before
// the change stay, the engine resumes from there when asked for more.
void Engine_Invalidate(Engine& engine, const std::string& name, int line);
// Typesets the whole job again from the start of the document.
int Engine_Restart(Engine& engine);
// Ends the job's processes and forgets the job.
void Engine_Stop(Engine& engine);
// Makes the DVIBUF fields describe the visible pages.
void Engine_Publish(Engine& engine);

// Whether the job's format defines the control sequence `name` (any
// bytes); 1 or 0.
int Engine_Check_CS(Engine& engine, const std::string& name);

// Posts an engine message on standard error, where no callback reaches.
void Engine_Report(const std::string& text);

}  // namespace orvane
