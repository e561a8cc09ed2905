// The 27 entry points the program resolves by name.
#include <algorithm>
#include <cstring>

#include "orvane/orvane.h"
#include "orvane/orvane_engine.h"

using orvane::Engine;
using orvane::The_Engine;

#define ORVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int start_job(int argc, char** argv, const TeXPauseRequest* request)
{
    Engine& engine = The_Engine();
    orvane::JobSpec job;
    std::string error;
    if (!orvane::Parse_Job_Args(argc, argv, &job, &error)) {
        orvane::Engine_Report(error);
        engine.outputs.terminal_line("! Orvane: " + error);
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
    return engine.started && engine.buffer.more_pages ? ORVANE_PAUSED : ORVANE_IDLE;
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
        engine.stop = true;
    else
        orvane::Engine_Stop(engine);
}

ORVANE_EXPORT void InvalidatePages(const char* name, int line)
{
    if (name)
        orvane::Engine_Invalidate(The_Engine(), name, line);
}

ORVANE_EXPORT void Set_SaveState(int kind)
{
    // Asked while the program serves a line: the engine takes a snapshot
    // before TeX reads that line.
    if (kind > 0)
        The_Engine().texts.save_state_requested();
}

// The program's idle time also makes the engine for the next document
// opened, once the job's pages are all there.
ORVANE_EXPORT int PrepareTeXPlace(const char* name, int line, int time_ms)
{
    orvane::Engine_Make_Ready(The_Engine());
    return name ? orvane::Engine_Prepare_Place(The_Engine(), name, line, time_ms) : 0;
}

ORVANE_EXPORT int TypesetAheadTeX(const char* name, int line, int time_ms)
{
    orvane::Engine_Make_Ready(The_Engine());
    return name ? orvane::Engine_Typeset_Ahead(The_Engine(), name, line, time_ms) : 0;
}

ORVANE_EXPORT int Setup_TCX(const char* name)
{
    Engine& engine = The_Engine();
    engine.job.tcx = name ? name : "";
    // The translation is the engine's from its start: a new start.
    if (engine.started) {
        TeXPauseRequest all{-1, 0, 0, 0, -1000000};
        return orvane::Engine_Start(engine, engine.job, &all) >= 0 ? 1 : 0;
    }
    return 1;
}

ORVANE_EXPORT int RestartTeX(void)
{
    return orvane::Engine_Restart(The_Engine());
}

ORVANE_EXPORT void Set_Input_Procs(TeXInputOpen_Proc open, TeXInputLine_Proc line)
{
    The_Engine().input.open = open;
    The_Engine().input.line = line;
    // The program sets its procedures up as it starts: the engine loads its
    // format meanwhile, before the program names the document.
    orvane::Engine_Make_Ready(The_Engine());
}

// The engine sets the position of the records it reads through itself:
// an input seek procedure is never needed.
ORVANE_EXPORT void Set_InputSeek_Proc(TeXInputSeek_Proc) {}

ORVANE_EXPORT void Set_InputClose_Proc(TeXInputClose_Proc close)
{
    The_Engine().input.close = close;
}

ORVANE_EXPORT void Enable_StdIn_Redirection(int on)
{
    The_Engine().input_redirect = on != 0;
}

// Every lookup of TeX's asks the open procedure first, so the existence
// procedure has nothing to add.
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
    if (reset && engine.state != ORVANE_RUNNING) {
        orvane::Engine_Stop(engine);
        engine.outputs.forget_terminal();
    }
    return &engine.buffer;
}

ORVANE_EXPORT int DVIBUF_Get(DVIBUF* buffer, int32_t offset, const uint8_t** start)
{
    Engine& engine = The_Engine();
    if (buffer != &engine.buffer || !start || offset < 0)
        return 0;
    const bool all_shown = buffer->more_pages == 0 && engine.visible == engine.image.page_count();
    const int32_t end = all_shown ? engine.image.postamble_end() : buffer->total_bytes;
    if (offset >= end)
        return 0;
    *start = engine.image.bytes.data() + offset;
    return end - offset;
}

ORVANE_EXPORT const char* GetTeXString(int which)
{
    static std::string job_name, resumed_after, passes, restores, page_snapshots;
    Engine& engine = The_Engine();
    switch (which) {
    case ORVANE_STRING_JOB:
        job_name = engine.started ? orvane::Job_Name(engine.job.file) : "";
        return job_name.c_str();
    case ORVANE_STRING_LAST_ERROR: return engine.outputs.last_error().c_str();
    case ORVANE_STRING_BANNER: return engine.banner.c_str();
    case ORVANE_STRING_RESUMED_AFTER:
        resumed_after = std::to_string(engine.resumed_after);
        return resumed_after.c_str();
    case ORVANE_STRING_PASSES:
        passes = std::to_string(engine.passes);
        return passes.c_str();
    case ORVANE_STRING_RESTORES:
        restores = std::to_string(engine.restores);
        return restores.c_str();
    case ORVANE_STRING_PAGE_SNAPSHOTS:
        page_snapshots = std::to_string(engine.page_snapshots);
        return page_snapshots.c_str();
    }
    return nullptr;
}

ORVANE_EXPORT int GetTeXFontInfo(int32_t number, TeXFontInfo* info)
{
    const auto& fonts = The_Engine().image.fonts;
    auto found = fonts.find(number);
    if (found == fonts.end() || !info)
        return 0;
    *info = found->second;
    return 1;
}

ORVANE_EXPORT int CheckTeXCS(const char* name, int length)
{
    return orvane::Engine_Check_CS(The_Engine(), std::string(name ? name : "", name ? length : 0));
}

ORVANE_EXPORT void SetTeXInterrupt(int on)
{
    if (on && The_Engine().state == ORVANE_RUNNING)
        The_Engine().interrupt = true;
}

ORVANE_EXPORT int Set_Error_Hook(TeXError_Hook hook)
{
    The_Engine().output.error_hook = hook;
    return hook != nullptr;
}
