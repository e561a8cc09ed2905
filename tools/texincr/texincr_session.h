// One document typeset through the engine library as the word processor
// drives it: the first whole run, then edits of the buffer, each followed
// by the requests the viewer makes until the page holding the edit is
// readable, and at the end the run to the last page.
#pragma once

#include <string>
#include <vector>

#include "tools/texincr/texincr_engine.h"
#include "tools/texincr/texincr_program.h"

// An edit of the document's buffer: insert `text` as a new line before
// `line`, or delete `line` (lines from 1).
struct TexincrEdit {
    bool insert = true;
    int line = 0;
    std::string text;
};

struct FullRun {
    bool typeset = false;   // the engine typeset the document
    int pages = 0;
    double ms = 0;
};

struct EditResult {
    bool applied = false;   // false: the buffer has no such line
    int line = 0;           // the line edited (clamped to the buffer)
    int page = 0;           // the first page (from 1) that changed
    double ms = 0;          // from the buffer change to that page being readable
};

class TexincrSession {
public:
    // `name` is the document's buffer in `program`, in the current folder.
    TexincrSession(const EngineEntries& engine, ProgramBuffers& program, const std::string& name);

    // Typesets the whole document (the engine's reruns included).
    FullRun typeset_all();
    // Looks at the page of the edited line, changes the buffer, tells the
    // engine and asks for pages until the first changed one is readable.
    EditResult apply(const TexincrEdit& edit);
    // Typesets to the last page.
    void finish();
    DVIBUF* buffer() const { return buffer_; }

private:
    void show_line(int line);
    int wait_for_edit_page(const std::vector<std::string>& before, int line, int looking_at);

    const EngineEntries& engine_;
    ProgramBuffers& program_;
    std::string name_;
    DVIBUF* buffer_;
};
