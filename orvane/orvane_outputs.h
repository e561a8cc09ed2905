// What the engine processes write, handed to the program: the terminal
// text as it comes, each error reported to the error hook once its
// context line has passed, and the output files (log, aux, toc...)
// through the output callbacks. A resumed snapshot continues from the
// state it had: a mark taken with the snapshot rolls the terminal and the
// files back through the seek callback.
#pragma once

#include <map>
#include <string>

#include "orvane/orvane.h"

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
// The LINE of a context line "l.LINE text-read"; -1 for any other text.
int Context_Line(const std::string& text);

// Where the outputs stood at a snapshot.
struct OutputsMark {
    int32_t terminal = 0;             // the terminal's position
    std::string line;                 // the terminal line not yet ended
    ErrorLine error;                  // an error waiting for its context line
    bool error_pending = false;
    bool reported_at_end = false;     // an error was placed on the main file's last line
    std::map<std::string, int64_t> open_files;   // open files and their lengths
};

class Outputs {
public:
    Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // Other procedures are another program's console: the terminal is
    // bound again at its next write.
    void set_procs(const OutputProcs& procs);
    // The program's console starts anew: the terminal is bound again at
    // its next write.
    void forget_terminal();
    // A new job: the terminal shows it from here; files are forgotten.
    // Errors TeX reports without a file ("! text", as when a file ends
    // inside an argument) are the main file's.
    void start_job(const std::string& main_file = "");
    // Takes the terminal back to where the job began.
    void rollback_job();

    void terminal(const std::string& text);
    // A line of the engine's own (not TeX's) on the terminal.
    void terminal_line(const std::string& text) { terminal(text + "\n"); }
    const std::string& last_error() const { return last_error_; }

    void file_write(const std::string& name, int64_t offset, const std::string& data);
    // Closes a file the engine closed after writing `length` bytes in
    // all; its whole text. A file opened and closed without a byte written
    // is empty, whatever an earlier pass left in it.
    std::string file_close(const std::string& name, int64_t length);
    // Files of a run that did not end are not kept: the last kept version
    // is put back.
    void abandon_open_files();

    // What the engine has written so far of the open file `name`;
    // nullptr when it is not open.
    const std::string* open_file_text(const std::string& name) const;
    // How often the text of `name` lost bytes it had (written again from
    // an earlier place, rolled back): what was read of it before holds
    // while this count stays.
    uint32_t file_cuts(const std::string& name) const;

    OutputsMark mark() const;
    void rollback(const OutputsMark& mark);

private:
    struct File {
        TeXFileRec record{};
        bool open = false;
        int64_t length = 0;
        std::string content;
        uint32_t cuts = 0;
    };
    static void cut(File* file, int64_t length);
    void terminal_piece(const std::string& text);
    void line_done(const std::string& line);
    void report(int column);

    OutputProcs procs_;
    TeXFileRec terminal_{};
    int32_t job_start_ = -1;
    std::string line_;
    ErrorLine error_;
    bool error_pending_ = false;
    bool reported_at_end_ = false;  // this job already has an error placed on the main file's last line
    std::string last_error_;
    std::string main_file_;
    std::map<std::string, File> files_;
};

}  // namespace orvane
