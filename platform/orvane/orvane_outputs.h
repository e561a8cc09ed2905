// What a run wrote, handed to the program: the terminal text line by
// line with each error reported to the error hook as it passes, and the
// output files (log, aux, toc...) through the output callbacks.
#pragma once

#include <string>

#include "platform/orvane/orvane.h"

namespace orvane {

struct OutputProcs {
    TeXOutputOpen_Proc open = nullptr;
    TeXOutputWrite_Proc write = nullptr;
    TeXOutputSeek_Proc seek = nullptr;
    TeXOutputClose_Proc close = nullptr;
    TeXFileReVersion_Proc reversion = nullptr;
    TeXError_Hook error_hook = nullptr;
    bool redirect = false;
};

// An error line of the terminal with -file-line-error: "FILE:LINE: text".
struct ErrorLine {
    std::string file;
    int line = 0;
    std::string text;
};
bool Parse_Error_Line(const std::string& text, ErrorLine* error);
// The column of an error from TeX's context line "l.LINE text-read":
// the characters read before the error; -1 when `text` is no such line.
int Context_Column(const std::string& text, int line);

class Outputs {
public:
    Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // Takes back the terminal text of the previous run, so that the
    // terminal shows the run that replaces it (and its errors only).
    void rollback_terminal(const OutputProcs& procs);
    // Writes one run's terminal text; returns the last error line ("" when
    // none) and reports each error to the hook.
    std::string write_terminal(const std::string& text, const OutputProcs& procs);
    // Hands one output file to the program. A file of a run that did not
    // end is written but not kept, and the last kept version is put back.
    void write_file(const std::string& name, const std::string& text, bool complete,
                    const OutputProcs& procs);

private:
    int32_t write_line(const std::string& line, const OutputProcs& procs);
    TeXFileRec terminal_{};
    int32_t run_start_ = 0;   // terminal position where the last run began
};

}  // namespace orvane
