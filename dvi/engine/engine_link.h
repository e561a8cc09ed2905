// The link to the outside incremental TeX engine: the library loaded by
// name, one slot per entry point, and the wrappers the program calls.
//
// Everything here runs on the GUI thread, except SetTeXInterrupt (the
// cancel window's thread), which only reads the slot.
#pragma once

#include <cstdint>

#include <atomic>
#include <string>

#include "dvi/dvibuf.h"

namespace TeXLink {

// The entry points, resolved by name; a missing one leaves its slot empty.
struct EntryPoints {
    int (*RunTeX)(int, char**);
    int (*TeXState)();
    int (*StartTeX)(int, char**, TeXPauseRequest*);
    int (*ContinueTeX)(TeXPauseRequest*);
    void (*StopTeX)();
    void (*InvalidatePages)(const char*, int);
    void (*Set_SaveState)(int);
    int (*Setup_TCX)(const char*);
    int (*RestartTeX)();
    void (*Set_Input_Procs)(TeXInputOpen_Proc, TeXInputLine_Proc);
    void (*Set_InputSeek_Proc)(void*);
    void (*Set_InputClose_Proc)(void*);
    void (*Enable_StdIn_Redirection)(int);
    void (*Set_InputExists_Proc)(TeXInputExists_Proc);
    void (*Set_Output_Procs)(TeXOutputOpen_Proc, TeXOutputWrite_Proc);
    void (*Set_OutputSeek_Proc)(TeXOutputSeek_Proc);
    void (*Set_OutputClose_Proc)(TeXOutputClose_Proc);
    void (*Enable_StdOut_Redirection)(int);
    void (*Set_FileReVersion_Proc)(TeXFileReVersion_Proc);
    void (*Set_DVI_Procs)(void*);
    DVIBUF* (*DVIBUF_Init)(int);
    int (*DVIBUF_Get)(DVIBUF*, int32_t, const uint8_t**);
    const char* (*GetTeXString)(int);
    int (*GetTeXFontInfo)(int32_t, TeXFontInfo*);
    int (*CheckTeXCS)(const char*, int);
    void (*SetTeXInterrupt)(int);
    int (*Set_Error_Hook)(TeXError_Hook);
    int (*PrepareTeXPlace)(const char*, int, int);
    int (*TypesetAheadTeX)(const char*, int, int);
};

struct LinkState {
    void* library = nullptr;
    std::string library_name;        // as it was asked for
    EntryPoints entry{};
    bool ready = false;              // set by the caller once a library loaded
    DVIBUF* dvibuf = nullptr;
    std::string base_folder;         // the main file's folder, with a final '/'
    std::string state_text;          // the notifier's last text
    // Shared with the cancel window's thread; the flag is set through
    // Set_Engine_Running.
    std::atomic<bool> running{false};
    std::atomic<int> elapsed_ms{0};
    // An eventfd the cancel window's thread sleeps on while no engine call
    // runs, written when a call starts; -1 when no thread waits.
    std::atomic<int> start_signal{-1};
    // Lokadis is making a file (a font) and says so: the time that takes
    // is not the engine hanging.
    std::atomic<bool> notice_shown{false};
};

LinkState& State();

// An engine call starts or has ended: the running flag the cancel window
// reads, and at a start a wake for its thread.
void Set_Engine_Running(bool running);

// Frees a loaded library, loads `name` (searched as the system searches
// libraries) and resolves the entry points. 1, or 0 with the reason posted
// when `report`.
int Load_TeX_Engine(const char* name, bool report = true);
// Frees the library; the slots empty.
void Unload_TeX_Engine();

// Posts text + name (at most 255 characters) with the prefix "Orvane: ";
// the kind follows the text: INFO 2, WARNING 4, ERROR 5, else 1.
void TeX_Message(const char* name, const char* text);

// The wrappers: each calls its slot, or reports "ERROR: Yet not inialized
// call of NAME" and returns 0 when no library or no such entry point.
int StartTeX(int argc, char** argv, TeXPauseRequest* request);
int ContinueTeX(TeXPauseRequest* request);
// ContinueTeX for a short step whose waiting thread pumps no events: keys
// and clicks made meanwhile are handled once the step has ended, by a
// program free to act on them, instead of being kept or refused.
int ContinueTeX_Holding_Input(TeXPauseRequest* request);
int InvalidatePages(const char* name, int line);
int Set_SaveState(int kind);
int Setup_TCX(const char* name);
int RestartTeX();
// Idle time for the engine to make the place at `line` of `name` ready for
// a keystroke, in a slice of `time_ms`: 1 when it wants more. 0 without a
// word when the engine is busy or has no such entry point (it is an
// optional help).
int PrepareTeXPlace(const char* name, int line, int time_ms);
// Idle time after that, for the rest of the document (the same way).
int TypesetAheadTeX(const char* name, int line, int time_ms);
// How many calls went into the engine so far: while the count stands, the
// engine is as it was.
uint64_t Engine_Call_Count();
int Set_Input_Procs(TeXInputOpen_Proc open, TeXInputLine_Proc line);
int Enable_StdIn_Redirection(int on);
int Set_InputExists_Proc(TeXInputExists_Proc exists);
int Set_Output_Procs(TeXOutputOpen_Proc open, TeXOutputWrite_Proc write);
int Set_OutputSeek_Proc(TeXOutputSeek_Proc seek);
int Set_OutputClose_Proc(TeXOutputClose_Proc close);
int Enable_StdOut_Redirection(int on);
int Set_FileReVersion_Proc(TeXFileReVersion_Proc reversion);
DVIBUF* DVIBUF_Init(int reset);
int DVIBUF_Get(DVIBUF* buffer, int32_t offset, const uint8_t** start);
int GetTeXFontInfo(int32_t number, TeXFontInfo* info);
int CheckTeXCS(const char* name, int length);
int SetTeXInterrupt(int on);
int Set_Error_Hook(TeXError_Hook hook);

}  // namespace TeXLink
