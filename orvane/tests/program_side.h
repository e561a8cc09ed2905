// The program's side of the engine's callbacks, kept small: named
// buffers of lines serve the inputs, output files and the terminal are
// collected as text, and every error the hook receives is recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "orvane/orvane.h"

struct HookedError {
    std::string file;
    int line;
    int column;
    bool operator==(const HookedError&) const = default;
};

struct ProgramSide {
    std::map<std::string, std::vector<std::string>> buffers;
    std::map<std::string, std::string> outputs;     // closed and kept
    std::string terminal;
    std::vector<HookedError> errors;
    std::vector<std::string> opened;                // every open asked for
    std::vector<std::string> outputs_opened;        // every output, kept or not
    int reversions = 0;

    // Installs the callbacks in the engine as the program does.
    void install();
    // The text of a buffer, as lines.
    void set_text(const std::string& name, const std::string& text);

    static ProgramSide* current;
};
