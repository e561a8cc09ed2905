// The word processor's side of the engine's file callbacks, as texincr
// and the engine's tests play it: named buffers of lines serve the
// document's inputs (loaded from the document's folder on first use, as
// the editor loads them), output files and the terminal are kept as text,
// the errors the hook reports and the names asked for are recorded, and
// the line after "\begin{document}" asks the engine for a state to resume
// from.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/texincr/texincr_engine.h"

// An error the engine's hook reported.
struct HookedError {
    std::string file;
    int line;
    int column;
    bool operator==(const HookedError&) const = default;
};

struct ProgramBuffers {
    std::string folder;   // the document's folder ("": only the buffers are served)
    std::map<std::string, std::vector<std::string>> buffers;
    std::map<std::string, std::string> outputs;           // closed and kept
    std::string terminal;
    std::vector<HookedError> errors;                      // since the terminal text that named them
    std::vector<std::string> opened;                      // every input asked for
    std::vector<std::string> outputs_opened;              // every output, kept or not
    std::vector<std::string> outputs_dropped;             // closed and not kept
    int reversions = 0;
    // Told, on the thread that runs the engine, of each line of a buffer
    // as the engine reads it (the buffer's name, the line's number from 1)
    // and of each output as it opens, and of the terminal's text each
    // time the engine writes to it.
    std::function<void(const std::string& name, int line)> line_read;
    std::function<void(const std::string& name)> output_opened;
    std::function<void(const std::string& terminal)> terminal_written;

    // The buffer `name` holds `text`, as lines.
    void set_text(const std::string& name, const std::string& text);
};

// Installs the callbacks in the engine; `program` and `engine` must live
// as long as the engine runs.
void Install_Program_Side(ProgramBuffers* program, const EngineEntries* engine);

// Loads a file's lines; false when it can't be read.
bool Load_Lines(const std::string& path, std::vector<std::string>* lines);
