// The engine's file callbacks: inputs served from the editor's buffers
// (unsaved edits included), outputs collected in buffers, the table of the
// errors the engine reports, and the state notifier. They run inside the
// engine's calls on the GUI thread.
#pragma once

#include <string>
#include <vector>

#include "dvi/dvibuf.h"

struct DVI_Document;
struct TextBuffer;
struct Viewport;

namespace TeXLink {

// What the shell does for the callbacks beyond the editor's own window
// hooks (which give a view its window): notebooks, the status bar and the
// script. Any hook may be left empty.
struct ShellHooks {
    // The notebook a view's window is in, 0 without a window.
    int (*view_notebook)(Viewport* view);
    // Status-bar field `field` gets `text`; `bar_text` reads it.
    void (*set_bar_text)(int field, const char* text);
    const char* (*bar_text)(int field);
    // Paints the status bar at once, while the program waits without
    // painting (on the GUI thread only).
    void (*paint_bar_now)();
    // Pushes `on` and runs the script event `event` (with customdict).
    void (*run_event)(const char* event, int argument_count, bool on);
    // Makes the buffer and the view current; `current` tells which are.
    void (*make_current)(TextBuffer* buffer, Viewport* view);
    void (*current)(TextBuffer** buffer, Viewport** view);
    // Runs task once the program is idle; without it, tasks run at once.
    void (*when_idle)(void (*task)());
    // A key or a click of the user's waits for the program.
    bool (*input_waiting)();
};
constexpr int NOTEBOOK_SOURCES = 20;
constexpr int NOTEBOOK_WORKING = 30;
constexpr int STATUS_FIELD_TEX = 306;

void Set_Shell_Hooks(const ShellHooks& hooks);
const ShellHooks& Shell();
// Gives a new view its window in a notebook (NOTEBOOK_SOURCES or
// NOTEBOOK_WORKING) through the editor's window hooks.
void Attach_Window(Viewport* view, int notebook);

// Buffer flags the callbacks use.
enum : uint32_t {
    BUF_LOADED_FOR_ENGINE = 0x400,
    BUF_ENGINE_OUTPUT = 0x10,
    BUF_ENGINE_WRITTEN = 0x800,
};
// Marker of a console line that holds an error.
constexpr int CONSOLE_ERROR_STYLE = 14;
constexpr int MAX_TEX_ERRORS = 100;

struct TeXErrorEntry {
    int console_line;
    TextBuffer* source;   // none when no buffer has the file
    int line;
    int column;
};
const std::vector<TeXErrorEntry>& TeX_Errors();
bool TeX_Error_Bar_Shown();
void Clear_TeX_Errors();
// Drops the entries at or beyond a console line (the terminal was taken
// back); hides the error bar when none remain.
void Drop_TeX_Errors_From(int console_line);

// File names: '/' and '\' are one character and ASCII letters compare
// without case; a relative name not beginning with '*' is taken in the
// base folder.
bool Same_TeX_Name(const std::string& a, const std::string& b);
bool Is_Absolute_TeX_Name(const std::string& name);
std::string Full_TeX_Name(const std::string& name);
// Served from a buffer: relative, and no cls, clo, sty, fd or tfm.
bool Is_Buffered_TeX_Input(const std::string& name);
// Whether the document's folder holds `path` (after Full_TeX_Name) as a
// file: a name it does not hold is the engine's to look for (a package's
// .def, an \input of a file not written yet), and an empty buffer in its
// place would hide the TeX tree's file.
bool Document_Folder_Holds(const std::string& path);
// The buffer whose name is `name` (after Full_TeX_Name), or none.
TextBuffer* Find_TeX_Buffer(const std::string& name);
// The buffer of the source file that the source special at `offset` of
// the document names (a stop point's file special); none for offset 0, a
// special that cannot be read or names no file, or a file no buffer holds.
TextBuffer* TeXFile_Buffer(DVI_Document* document, uint32_t offset);

// The callbacks.
int Input_Open(TeXFileRec* file);
// Input_Open's steps for a buffer that holds the file: it is read again
// when another program rewrote it and it holds no edits (GUI thread); the
// record is bound to it (any thread); it is marked as the engine's input
// named `name`, a string that lives as long as the engine (GUI thread).
void Refresh_Input_Buffer(TextBuffer* buffer);
void Bind_Input_Buffer(TeXFileRec* file, TextBuffer* buffer);
void Adopt_Input_Buffer(TextBuffer* buffer, const char* name);
int Input_Line(TeXFileRec* file, char* destination, int size);
const char* Input_Exists(const char* name);
int Output_Open(TeXFileRec* file, int32_t position);
int Output_Write(TeXFileRec* file, const char* data, int length);
int Output_Seek(TeXFileRec* file, int32_t position);
int Output_Close(TeXFileRec* file, int keep);
int File_ReVersion(const char* name, int old_version, int new_version, int kill);
// The script's "$FileClosed" for the files the engine closed, each with
// its buffer current, once the program is idle and no engine call runs:
// the handler (the outline read from a new .aux) would otherwise hold up
// the engine, which waits for its close to be taken.
void Tell_Closed_Files();
int Error_Hook(const char* file, int line, int column);
void State_Notifier(const char* text);

// Installs the callbacks in a loaded engine, in the order the engine
// expects them, and keeps its DVIBUF. 1.
int Setup_TeX_Procs();
// Loads the engine `name` and installs the callbacks, unless that engine
// is loaded already: the program loads it before its windows (the engine
// then makes TeX ready for the first document meanwhile), and the prolog
// names it again. With `report` false a failure is left for that later
// load to report. Whether the engine is there.
bool Start_TeX_Engine(const char* name, bool report);

}  // namespace TeXLink
