// The engine's state behind the entry points: the started job, its
// mirror folder, the last run's DVI image and how much of it the DVIBUF
// shows. One engine per process, as the program loads one library.
#pragma once

#include <string>

#include "platform/orvane/orvane.h"
#include "platform/orvane/orvane_child.h"
#include "platform/orvane/orvane_job.h"
#include "platform/orvane/orvane_mirror.h"
#include "platform/orvane/orvane_outputs.h"
#include "platform/orvane/orvane_pages.h"

namespace orvane {

struct Engine {
    InputProcs input;
    bool input_redirect = true;
    OutputProcs output;
    TeXPagesReady_Proc pages_ready = nullptr;

    JobSpec job;
    bool started = false;
    std::string source_folder;   // where files no callback serves are found
    Mirror mirror;
    Outputs outputs;
    ChildControl control;
    std::atomic<int> state{ORVANE_IDLE};
    int save_state_requests = 0;

    std::vector<std::string> document_inputs;   // read by the last run
    bool last_run_complete = false;
    DviImage image;              // the last run's pages
    int visible = 0;             // pages the DVIBUF shows
    DVIBUF buffer{};
    std::vector<char*> color_stacks, backgrounds;

    std::string last_error, banner;
};

Engine& The_Engine();

// Starts `job` afresh in a new mirror folder; the pause condition.
int Engine_Start(Engine& engine, const JobSpec& job, const TeXPauseRequest* request);
// Shows up to the request's page goal of the typeset pages.
int Engine_Continue(Engine& engine, const TeXPauseRequest* request);
// Typesets the started job again. With `keep_unchanged_pages` the
// leading pages that come out byte for byte the same stay visible and the
// rest wait for ContinueTeX; without, every page is shown. The pause
// condition.
int Engine_Rerun(Engine& engine, bool keep_unchanged_pages);
// Forgets the job, its folder and its pages.
void Engine_Stop(Engine& engine);
// Makes the DVIBUF fields describe the visible pages.
void Engine_Publish(Engine& engine);

// Whether the job's format defines the control sequence `name` (any
// bytes); 1 or 0.
int Engine_Check_CS(Engine& engine, const std::string& name);

// Posts an engine message on standard error, where no callback reaches.
void Engine_Report(const std::string& text);

}  // namespace orvane
