// The word processor's side of the engine's file callbacks, as texincr
// plays it: named buffers of lines serve the document's inputs (loaded
// from the document's folder on first use, as the editor loads them),
// output files are kept as text, and the line after "\begin{document}"
// asks the engine for a state to resume from.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/texincr/texincr_engine.h"

struct ProgramBuffers {
    std::string folder;                                   // the document's folder
    std::map<std::string, std::vector<std::string>> buffers;
    std::map<std::string, std::string> outputs;           // closed and kept
    std::string terminal;
};

// Installs the callbacks in the engine; `program` and `engine` must live
// as long as the engine runs.
void Install_Program_Side(ProgramBuffers* program, const EngineEntries* engine);

// Loads a file's lines; false when it can't be read.
bool Load_Lines(const std::string& path, std::vector<std::string>* lines);
