/*
 * Loads the TeX engine as a shared library, keeps its entry points as function pointers in the one
 * LinkState, and forwards the program's calls through them. A wrapper takes one of three paths:
 * long_call for work that runs on the worker, call_when_free for requests that give way while such
 * work runs, and plain call for those that go through at once. Whatever is not turned away ends in
 * call, which tests the library and the slot. Load_TeX_Engine has to succeed first; until then the
 * wrappers give 0 or null.
 */
#include "dvi/engine/engine_link.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include <string>
#include <type_traits>

#include "dvi/engine/engine_calls.h"
#include "dvi/time_record.h"
#include "lokadis/lokadis.h"

namespace TeXLink {

namespace {

// Slot is deduced from the EntryPoints field and the cast to it is unchecked: a field whose
// signature differs from the engine's function would still compile and load. A name the library
// lacks gives a null slot, which call tests for.
template <typename Slot>
void resolve(void* library, const char* name, Slot* slot)
{
    *slot = reinterpret_cast<Slot>(dlsym(library, name));
}

void not_initialised(const char* entry)
{
    TeX_Message(entry, "ERROR: Yet not inialized call of ");
}

// Counted by every call that reaches the engine (long calls run on a
// worker thread).
std::atomic<uint64_t> calls_made{0};

// Calls a slot, or reports and gives 0.
template <typename Slot, typename... Args>
auto call(Slot slot, const char* entry, Args... args)
{
    using Result = decltype(slot(args...));
    // Goes up before the test below, so a call that finds no library or an empty slot moves the
    // count too.
    ++calls_made;
    if (!State().library || !slot) {
        not_initialised(entry);
        if constexpr (std::is_void_v<Result>)
            return 0;
        else
            return Result{};
    }
    // Void entry points become int ones here: 1 says that the call was made, not that the engine
    // succeeded. Set_SaveState thus gives 1, or 0 with an empty slot, while an int slot's own
    // result passes through unchanged.
    if constexpr (std::is_void_v<Result>) {
        slot(args...);
        return 1;
    } else {
        return slot(args...);
    }
}

// While a long call runs on the worker, events pumped on the waiting
// thread may ask the engine for more (a preview painting its pages): the
// engine is busy, so they get nothing until the call has returned.
template <typename Slot, typename... Args>
auto call_when_free(Slot slot, const char* entry, Args... args)
{
    using Result = decltype(call(slot, entry, args...));
    // Gives 0 without a message and without counting a call; the caller cannot tell this from a 0
    // that the engine itself returned.
    if (Engine_Call_Running())
        return Result{};
    return call(slot, entry, args...);
}

// A call that runs the engine: off the GUI thread, one at a time; the
// windows' events are pumped meanwhile unless `pump_events` is false.
template <typename Slot, typename... Args>
int long_call(bool pump_events, Slot slot, const char* entry, Args... args)
{
    // Refused, not queued: events pumped during the first call can lead back here before it has
    // returned.
    if (Engine_Call_Running()) {
        TeX_Message(entry, "WARNING: TeX is still working, refused: ");
        return 0;
    }
    // Zero doubles as "not recording". The test is made once, so switching the record on during
    // the call cannot write an end line that has no start line.
    const int64_t started = Time_Record_On() ? Time_Record_Now() : 0;
    if (started) Time_Record_Line("engine-start", entry);
    // The lambda refers to this frame's slot and arguments, so Run_Engine_Call must have finished
    // with it before it returns.
    const int result = Run_Engine_Call([&] { return call(slot, entry, args...); }, pump_events);
    if (started) {
        // "engine END START ENTRY": the engine's part of a key's time.
        char text[96];
        std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(started), entry);
        Time_Record_Line("engine", text);
    }
    return result;
}

}  // namespace

LinkState& State()
{
    // Built on the first call, which C++ makes safe between threads, and the same object for every
    // caller afterwards.
    static LinkState state;
    return state;
}

void Set_Engine_Running(bool running)
{
    State().running = running;
    if (!running)
        return;
    // After the flag: a thread that saw it down and went to sleep finds
    // the signal and looks again.
    if (const int signal = State().start_signal; signal >= 0) {
        // An eventfd takes exactly eight bytes and adds them to its counter, which makes it
        // readable and wakes the sleeper.
        const uint64_t one = 1;
        // Only a full counter refuses, and then a wake is waiting already.
        [[maybe_unused]] const ssize_t written = write(signal, &one, sizeof one);
    }
}

void TeX_Message(const char* name, const char* text)
{
    // The text comes before the name, although the parameters are the other way round; a null for
    // either counts as empty.
    std::string message = std::string(text ? text : "") + (name ? name : "");
    if (message.size() > 255)
        message.resize(255);
    // The search is case-sensitive, covers the name as well as the text, and stops at the first
    // word found in this order. "ERROR: Yet not inialized call of GetTeXFontInfo" stays 5, because
    // "Info" is not "INFO".
    int kind = 1;
    if (message.find("INFO") != std::string::npos)
        kind = 2;
    else if (message.find("WARNING") != std::string::npos)
        kind = 4;
    else if (message.find("ERROR") != std::string::npos)
        kind = 5;
    LKDMessage("Orvane: ", message.c_str(), kind);
}

void Unload_TeX_Engine()
{
    LinkState& state = State();
    if (state.library)
        dlclose(state.library);
    state.library = nullptr;
    state.library_name.clear();
    // The slots point into the library's code, so they must not outlive it; emptied, they make
    // call report instead of jumping into unmapped memory.
    state.entry = EntryPoints{};
    state.dvibuf = nullptr;
}

int Load_TeX_Engine(const char* name, bool report)
{
    Unload_TeX_Engine();
    LinkState& state = State();
    // RTLD_NOW makes a library with unresolved functions fail here and not in the middle of a
    // later call. RTLD_LOCAL keeps its symbols from resolving those of libraries loaded after it.
    // The old engine is already gone, so a failure leaves none loaded.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Fetched before anything else runs, since a later call of the dl family could replace the
        // text.
        const char* reason = dlerror();
        if (!report)
            return 0;
        TeX_Message(name, "ERROR: download ");
        TeX_Message(reason ? reason : "", "ERROR: with ");
        return 0;
    }
    state.library = library;
    state.library_name = name;
    EntryPoints& e = state.entry;
    resolve(library, "RunTeX", &e.RunTeX);
    resolve(library, "TeXState", &e.TeXState);
    resolve(library, "StartTeX", &e.StartTeX);
    resolve(library, "ContinueTeX", &e.ContinueTeX);
    resolve(library, "StopTeX", &e.StopTeX);
    resolve(library, "InvalidatePages", &e.InvalidatePages);
    resolve(library, "Set_SaveState", &e.Set_SaveState);
    resolve(library, "Setup_TCX", &e.Setup_TCX);
    resolve(library, "RestartTeX", &e.RestartTeX);
    resolve(library, "Set_Input_Procs", &e.Set_Input_Procs);
    resolve(library, "Set_InputSeek_Proc", &e.Set_InputSeek_Proc);
    resolve(library, "Set_InputClose_Proc", &e.Set_InputClose_Proc);
    resolve(library, "Enable_StdIn_Redirection", &e.Enable_StdIn_Redirection);
    resolve(library, "Set_InputExists_Proc", &e.Set_InputExists_Proc);
    resolve(library, "Set_Output_Procs", &e.Set_Output_Procs);
    resolve(library, "Set_OutputSeek_Proc", &e.Set_OutputSeek_Proc);
    resolve(library, "Set_OutputClose_Proc", &e.Set_OutputClose_Proc);
    resolve(library, "Enable_StdOut_Redirection", &e.Enable_StdOut_Redirection);
    resolve(library, "Set_FileReVersion_Proc", &e.Set_FileReVersion_Proc);
    resolve(library, "Set_DVI_Procs", &e.Set_DVI_Procs);
    resolve(library, "DVIBUF_Init", &e.DVIBUF_Init);
    resolve(library, "DVIBUF_Get", &e.DVIBUF_Get);
    resolve(library, "GetTeXString", &e.GetTeXString);
    resolve(library, "GetTeXFontInfo", &e.GetTeXFontInfo);
    resolve(library, "CheckTeXCS", &e.CheckTeXCS);
    resolve(library, "SetTeXInterrupt", &e.SetTeXInterrupt);
    resolve(library, "Set_Error_Hook", &e.Set_Error_Hook);
    resolve(library, "PrepareTeXPlace", &e.PrepareTeXPlace);
    resolve(library, "TypesetAheadTeX", &e.TypesetAheadTeX);
    return 1;
}

int StartTeX(int argc, char** argv, TeXPauseRequest* request)
{
    // The slot is read here on the calling thread; only the call through it moves to the worker.
    return long_call(true, State().entry.StartTeX, "StartTeX", argc, argv, request);
}
int ContinueTeX(TeXPauseRequest* request)
{
    return long_call(true, State().entry.ContinueTeX, "ContinueTeX", request);
}
int ContinueTeX_Holding_Input(TeXPauseRequest* request)
{
    return long_call(false, State().entry.ContinueTeX, "ContinueTeX", request);
}
int InvalidatePages(const char* name, int line)
{
    return call_when_free(State().entry.InvalidatePages, "InvalidatePages", name, line);
}
int Set_SaveState(int kind) { return call_when_free(State().entry.Set_SaveState, "Set_SaveState", kind); }
int Setup_TCX(const char* name) { return call_when_free(State().entry.Setup_TCX, "Setup_TCX", name); }
int RestartTeX() { return long_call(true, State().entry.RestartTeX, "RestartTeX"); }
int PrepareTeXPlace(const char* name, int line, int time_ms)
{
    // An empty slot is tested first because call would report it as an error, and this entry point
    // is optional.
    return State().entry.PrepareTeXPlace ? call_when_free(State().entry.PrepareTeXPlace, "PrepareTeXPlace", name, line, time_ms) : 0;
}
int TypesetAheadTeX(const char* name, int line, int time_ms)
{
    return State().entry.TypesetAheadTeX ? call_when_free(State().entry.TypesetAheadTeX, "TypesetAheadTeX", name, line, time_ms) : 0;
}
// Compare two readings to learn whether calls were made in between; the number itself says
// nothing.
uint64_t Engine_Call_Count() { return calls_made; }
int Set_Input_Procs(TeXInputOpen_Proc open, TeXInputLine_Proc line)
{
    // The setters use plain call, so a running engine call does not turn them away.
    return call(State().entry.Set_Input_Procs, "Set_Input_Procs", open, line);
}
int Enable_StdIn_Redirection(int on)
{
    return call(State().entry.Enable_StdIn_Redirection, "Enable_StdIn_Redirection", on);
}
int Set_InputExists_Proc(TeXInputExists_Proc exists)
{
    return call(State().entry.Set_InputExists_Proc, "Set_InputExists_Proc", exists);
}
int Set_Output_Procs(TeXOutputOpen_Proc open, TeXOutputWrite_Proc write)
{
    return call(State().entry.Set_Output_Procs, "Set_Output_Procs", open, write);
}
int Set_OutputSeek_Proc(TeXOutputSeek_Proc seek)
{
    return call(State().entry.Set_OutputSeek_Proc, "Set_OutputSeek_Proc", seek);
}
int Set_OutputClose_Proc(TeXOutputClose_Proc close)
{
    return call(State().entry.Set_OutputClose_Proc, "Set_OutputClose_Proc", close);
}
int Enable_StdOut_Redirection(int on)
{
    return call(State().entry.Enable_StdOut_Redirection, "Enable_StdOut_Redirection", on);
}
int Set_FileReVersion_Proc(TeXFileReVersion_Proc reversion)
{
    return call(State().entry.Set_FileReVersion_Proc, "Set_FileReVersion_Proc", reversion);
}
// The one wrapper that returns a pointer: Result{} in call makes it null on failure.
DVIBUF* DVIBUF_Init(int reset) { return call(State().entry.DVIBUF_Init, "DVIBUF_Init", reset); }
int DVIBUF_Get(DVIBUF* buffer, int32_t offset, const uint8_t** start)
{
    return call_when_free(State().entry.DVIBUF_Get, "DVIBUF_Get", buffer, offset, start);
}
int GetTeXFontInfo(int32_t number, TeXFontInfo* info)
{
    return call_when_free(State().entry.GetTeXFontInfo, "GetTeXFontInfo", number, info);
}
int CheckTeXCS(const char* name, int length)
{
    return call_when_free(State().entry.CheckTeXCS, "CheckTeXCS", name, length);
}
int SetTeXInterrupt(int on)
{
    // Must not become call_when_free, which would drop the interrupt exactly while the engine is
    // running.
    return call(State().entry.SetTeXInterrupt, "SetTeXInterrupt", on);
}
int Set_Error_Hook(TeXError_Hook hook)
{
    return call(State().entry.Set_Error_Hook, "Set_Error_Hook", hook);
}

}  // namespace TeXLink
