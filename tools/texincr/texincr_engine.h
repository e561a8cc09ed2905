// The engine library's entry points as texincr calls them, resolved by
// name from "liborvane.so" like the word processor resolves them.
#pragma once

#include <string>

#include "dvi/dvibuf.h"

struct EngineEntries {
    int (*StartTeX)(int argc, char** argv, TeXPauseRequest* request) = nullptr;
    int (*ContinueTeX)(TeXPauseRequest* request) = nullptr;
    void (*StopTeX)() = nullptr;
    void (*InvalidatePages)(const char* name, int line) = nullptr;
    void (*Set_SaveState)(int kind) = nullptr;
    int (*PrepareTeXPlace)(const char* name, int line, int time_ms) = nullptr;
    int (*TypesetAheadTeX)(const char* name, int line, int time_ms) = nullptr;
    void (*Set_Input_Procs)(TeXInputOpen_Proc open, TeXInputLine_Proc line) = nullptr;
    void (*Enable_StdIn_Redirection)(int on) = nullptr;
    void (*Set_Output_Procs)(TeXOutputOpen_Proc open, TeXOutputWrite_Proc write) = nullptr;
    void (*Set_OutputSeek_Proc)(TeXOutputSeek_Proc seek) = nullptr;
    void (*Set_OutputClose_Proc)(TeXOutputClose_Proc close) = nullptr;
    void (*Enable_StdOut_Redirection)(int on) = nullptr;
    void (*Set_FileReVersion_Proc)(TeXFileReVersion_Proc reversion) = nullptr;
    int (*Set_Error_Hook)(TeXError_Hook hook) = nullptr;
    DVIBUF* (*DVIBUF_Init)(int reset) = nullptr;
    int (*DVIBUF_Get)(DVIBUF* buffer, int32_t offset, const uint8_t** start) = nullptr;
    int (*GetTeXFontInfo)(int32_t number, TeXFontInfo* info) = nullptr;
    const char* (*GetTeXString)(int which) = nullptr;
};

// Loads the library and resolves every entry point; false with `error`
// set when the library or one of them is missing.
bool Load_Engine(const char* library, EngineEntries* entries, std::string* error);
