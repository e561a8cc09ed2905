// The engine's state behind the entry points: the started job, its
// engine processes and snapshots, what they read and wrote, and the
// pages the DVIBUF shows. One engine per process, as the program loads
// one library.
#pragma once

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "orvane/orvane.h"
#include "orvane/orvane_folder.h"
#include "orvane/orvane_job.h"
#include "orvane/orvane_outputs.h"
#include "orvane/orvane_page_marks.h"
#include "orvane/orvane_pages.h"
#include "orvane/orvane_ready.h"
#include "orvane/orvane_snapshots.h"
#include "orvane/orvane_texts.h"
#include "orvane/orvane_tree.h"
#include "orvane/orvane_wire.h"

namespace orvane {

// Page snapshots kept at most; older ones are thinned out evenly. Each
// costs the memory the engine changed since the one before it.
constexpr size_t MAX_PAGE_SNAPSHOTS = 160;
// The pages after the snapshot resumed for the latest edit whose snapshots
// thinning spares: the next keystrokes resume from them.
constexpr int32_t NEAR_EDIT_PAGES = 3;

// Where the typesetting stands between two entry calls.
enum class RunnerState {
    None,      // no runner: the next request resumes `resume_from` or starts afresh
    Running,   // a runner typesets (inside an entry call)
    Paused,    // the runner waits at its page goal
    Ended,     // the last pass reached the end of the document
    Held       // paused, but the runner serves a place ahead of the user: the
               // pause's state is the newest snapshot, taken back when the pass goes on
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
    ReadyEngine ready;           // for the next document opened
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
    std::map<std::string, ReadAgreement> read_agreed;   // how far each agrees so far
    int resume_from = -1;        // the snapshot the next request resumes, -1: start afresh
    bool resume_for_edit = false;  // that resume follows an edit: the snapshot keeps a spare runner
    pid_t spare_holder = -1;     // the snapshot that keeps a runner ready
    std::map<std::string, int32_t> runner_consumed;   // of a paused runner
    std::vector<std::string> refresh;                 // files a paused runner fetches again
    int page_goal = 0;
    bool goal_awaited = true;    // the program waits for the pages up to it
    PageMarks page_marks;        // of the pages typeset, by page count
    std::string toward_file;     // the place the runner typesets on towards while idle ("": none)
    int32_t toward_line = 0;
    pid_t ahead_from = -1;       // the snapshot a runner replays ahead of the user from
    int32_t ahead_waits = 0;     // the page after which it waits, on its way to the place
    // It waits where idle time goes on next: inside a gap between snapshots
    // that it fills, or on its way to the document's end. The caret's place,
    // once its snapshot is kept, does not call it back there.
    bool ahead_goes_on = false;
    std::set<pid_t> gaps_given_up;   // snapshots after which a replay took none (idle time leaves them)
    // The program's idle time typesets (it must not take the pages shown
    // away); a pass that then ends asking for another is typeset again
    // from `rerun_from` (-1: the start) at the program's next request.
    bool idle_run = false;
    bool rerun_owed = false;
    int rerun_from = -1;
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
// Starts an engine for the next document opened (with the default format),
// unless one waits or the job's pages are still to come.
void Engine_Make_Ready(Engine& engine);

// While the program is idle: replays, in the runner waiting after the
// document's end or at its page goal, the pages before the place where the
// user works (line `line` of `name`) from the snapshot before them, taking
// snapshots after the last pages before the one that reads the line, so
// that a keystroke there resumes a page or two before its page; a place
// past the page where the runner waits is typeset on to first, the pages
// shown staying as they are. Stops at a page boundary once `time_ms` have
// passed (0: no limit; typesetting on, after up to eight pages); 1 when
// more is to be done.
int Engine_Prepare_Place(Engine& engine, const std::string& name, int line, int time_ms);

// While the program is idle and the caret's place (line `line` of `name`)
// is ready: typesets on from the viewer's page to the document's end
// (pausing before the pass ends, the pages shown staying as they are),
// then replays the pages where page snapshots lie more than a few pages
// apart, the gap nearest the caret first, taking snapshots on the way:
// a key anywhere then typesets only a few pages before its own. Stops at a
// page boundary once `time_ms` have passed (0: no limit); 1 when more is
// to be done.
int Engine_Typeset_Ahead(Engine& engine, const std::string& name, int line, int time_ms);

// Has the paused runner take a snapshot where it waits, which keeps the
// pause while the runner serves elsewhere (RunnerState::Held); false, the
// pause lost and the pages after the newest snapshot to be typeset again,
// when the runner fails.
bool Engine_Hold_Pause(Engine& engine);

// The snapshot a Snapshot message announces, its socket the message's
// descriptor; false, the descriptor closed, when the message is broken.
bool Engine_Read_Snapshot(const WireMessage& message, Snapshot* snapshot);

// The runner asks for a file (Find) or the next lines of one (Refresh).
void Engine_Answer_Find(Engine& engine, WireReader* reader);
void Engine_Answer_Refresh(Engine& engine, WireReader* reader);

// Whether the job's format defines the control sequence `name` (any
// bytes); 1 or 0.
int Engine_Check_CS(Engine& engine, const std::string& name);

// Posts an engine message on standard error, where no callback reaches.
void Engine_Report(const std::string& text);

}  // namespace orvane
