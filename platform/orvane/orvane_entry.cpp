// The 27 entry points the program resolves by name.
#include <algorithm>
#include <cstring>

#include "platform/orvane/orvane.h"
#include "platform/orvane/orvane_engine.h"

using orvane::Engine;
using orvane::The_Engine;

// C linkage keeps the names unmangled, so a lookup by plain name finds them. Default visibility
// keeps them exported even when the library is built with hidden symbols.
#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Common path of RunTeX and StartTeX, which differ only in the pause request they pass on.
// Arguments that don't parse never reach Engine_Start: the message is reported, kept for
// GetTeXString, and the caller gets ORVANE_FAILED.
int start_job(int argc, char** argv, const TeXPauseRequest* request)
{
    Engine& engine = The_Engine();
    orvane::JobSpec job;
    std::string error;
    if (!orvane::Parse_Job_Args(argc, argv, &job, &error)) {
        orvane::Engine_Report(error);
        engine.last_error = error;
        return ORVANE_FAILED;
    }
    return orvane::Engine_Start(engine, job, request);
}

}  // namespace

ORVANE_EXPORT int RunTeX(int argc, char** argv)
{
    TeXPauseRequest everything{-1, 0, 0, 0, -1000000};
    return start_job(argc, argv, &everything);
}

ORVANE_EXPORT int TeXState(void)
{
    Engine& engine = The_Engine();
    if (engine.state == ORVANE_RUNNING)
        return ORVANE_RUNNING;
    // Paused means that the image holds pages beyond `visible`: 3 visible of 5 is paused, 5 of 5
    // is idle. An engine that was not started is idle whatever its image holds.
    return engine.started && engine.visible < engine.image.page_count() ? ORVANE_PAUSED : ORVANE_IDLE;
}

ORVANE_EXPORT int StartTeX(int argc, char** argv, TeXPauseRequest* request)
{
    return start_job(argc, argv, request);
}

ORVANE_EXPORT int ContinueTeX(TeXPauseRequest* request)
{
    return orvane::Engine_Continue(The_Engine(), request);
}

ORVANE_EXPORT void StopTeX(void)
{
    Engine& engine = The_Engine();
    // During a run (StopTeX then comes from another thread) the run ends
    // the job itself once its child is gone.
    if (engine.state == ORVANE_RUNNING)
        engine.control.stop = true;
    else
        orvane::Engine_Stop(engine);
}

ORVANE_EXPORT void InvalidatePages(const char* name, int line)
{
    Engine& engine = The_Engine();
    if (!engine.started || !name)
        return;
    (void)line;  // whole runs: every page is compared, not only those after the line
    std::string file = name;
    // Names are compared as exact strings, so a file must be given in the relative form the mirror
    // or the recorder list uses. A file the job doesn't read causes no run.
    bool read_by_job = engine.mirror.is_served(file) || file == engine.job.file ||
                       std::find(engine.document_inputs.begin(), engine.document_inputs.end(), file) !=
                           engine.document_inputs.end();
    if (read_by_job)
        orvane::Engine_Rerun(engine, true);
}

ORVANE_EXPORT void Set_SaveState(int kind)
{
    // The call only counts requests; a zero or negative kind leaves the count alone.
    if (kind > 0)
        ++The_Engine().save_state_requests;
}

ORVANE_EXPORT int Setup_TCX(const char* name)
{
    Engine& engine = The_Engine();
    // The name has to be stored before the rerun, which is handed only the engine. Null clears it,
    // and the return value is 1 whatever the rerun gives.
    engine.job.tcx = name ? name : "";
    if (engine.started)
        orvane::Engine_Rerun(engine, false);
    return 1;
}

ORVANE_EXPORT int RestartTeX(void)
{
    return orvane::Engine_Rerun(The_Engine(), false);
}

ORVANE_EXPORT void Set_Input_Procs(TeXInputOpen_Proc open, TeXInputLine_Proc line)
{
    // Mirror::serve needs both procedures; with either one null it mirrors nothing.
    The_Engine().input.open = open;
    The_Engine().input.line = line;
}

// Whole runs read every input from its first line: there is no position
// to go back to, so an input seek procedure is never needed.
ORVANE_EXPORT void Set_InputSeek_Proc(TeXInputSeek_Proc) {}

ORVANE_EXPORT void Set_InputClose_Proc(TeXInputClose_Proc close)
{
    The_Engine().input.close = close;
}

ORVANE_EXPORT void Enable_StdIn_Redirection(int on)
{
    The_Engine().input_redirect = on != 0;
}

// The child tests for files in its mirror folder and on disk; a file the
// callbacks serve is in the mirror before TeX looks for it, so the
// existence procedure has nothing to add.
ORVANE_EXPORT void Set_InputExists_Proc(TeXInputExists_Proc) {}

ORVANE_EXPORT void Set_Output_Procs(TeXOutputOpen_Proc open, TeXOutputWrite_Proc write)
{
    The_Engine().output.open = open;
    The_Engine().output.write = write;
}

ORVANE_EXPORT void Set_OutputSeek_Proc(TeXOutputSeek_Proc seek)
{
    The_Engine().output.seek = seek;
}

ORVANE_EXPORT void Set_OutputClose_Proc(TeXOutputClose_Proc close)
{
    The_Engine().output.close = close;
}

ORVANE_EXPORT void Enable_StdOut_Redirection(int on)
{
    // When this is off, Outputs sends terminal text to stderr and hands over no output files.
    The_Engine().output.redirect = on != 0;
}

ORVANE_EXPORT void Set_FileReVersion_Proc(TeXFileReVersion_Proc reversion)
{
    The_Engine().output.reversion = reversion;
}

ORVANE_EXPORT void Set_DVI_Procs(TeXPagesReady_Proc pages_ready)
{
    The_Engine().pages_ready = pages_ready;
}

ORVANE_EXPORT DVIBUF* DVIBUF_Init(int reset)
{
    Engine& engine = The_Engine();
    // A reset during a run is ignored. The address returned is the same at each call, and
    // DVIBUF_Get accepts no other.
    if (reset && engine.state != ORVANE_RUNNING)
        orvane::Engine_Stop(engine);
    return &engine.buffer;
}

// Lends a pointer into the image's bytes, without a copy, so it holds only until those bytes are
// replaced. The result is the count from `offset` to total_bytes: with 500 in total, offset 120
// gives 380 and offset 500 gives 0.
ORVANE_EXPORT int DVIBUF_Get(DVIBUF* buffer, int32_t offset, const uint8_t** start)
{
    Engine& engine = The_Engine();
    if (buffer != &engine.buffer || !start || offset < 0 || offset >= buffer->total_bytes)
        return 0;
    *start = engine.image.bytes.data() + offset;
    return buffer->total_bytes - offset;
}

ORVANE_EXPORT const char* GetTeXString(int which)
{
    // Static, so that the returned pointer outlives the call; the next request for the job name
    // overwrites it.
    static std::string job_name;
    Engine& engine = The_Engine();
    switch (which) {
    case ORVANE_STRING_JOB:
        job_name = engine.started ? orvane::Job_Name(engine.job.file) : "";
        return job_name.c_str();
    case ORVANE_STRING_LAST_ERROR: return engine.last_error.c_str();
    case ORVANE_STRING_BANNER: return engine.banner.c_str();
    }
    // An unknown selector gives null, whereas the job name before a start is an empty string.
    return nullptr;
}

ORVANE_EXPORT int GetTeXFontInfo(int32_t number, TeXFontInfo* info)
{
    const auto& fonts = The_Engine().image.fonts;
    auto found = fonts.find(number);
    // On 0 the caller's record is left untouched; on success it gets a copy that later runs don't
    // change.
    if (found == fonts.end() || !info)
        return 0;
    *info = found->second;
    return 1;
}

ORVANE_EXPORT int CheckTeXCS(const char* name, int length)
{
    // The length is explicit, so the name needs no terminator. A null name becomes an empty one
    // and its length is ignored.
    return orvane::Engine_Check_CS(The_Engine(), std::string(name ? name : "", name ? length : 0));
}

ORVANE_EXPORT void SetTeXInterrupt(int on)
{
    // Raised only during a run, so a call made while idle can't leave the flag set for a later
    // one. Passing zero does not lower it.
    if (on && The_Engine().state == ORVANE_RUNNING)
        The_Engine().control.interrupt = true;
}

ORVANE_EXPORT int Set_Error_Hook(TeXError_Hook hook)
{
    // Null removes the hook, which Outputs tests before each report.
    The_Engine().output.error_hook = hook;
    return hook != nullptr;
}
