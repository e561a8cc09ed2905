// What the engine processes read of the document: the program's buffers
// (fetched through the input callbacks, kept line by line so that an edit
// only fetches again from the changed line) and the files the job itself
// wrote in earlier passes (aux, toc and the like), which are read back
// as a later pass of latex reads them from disk.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "orvane/orvane.h"

namespace orvane {

struct InputProcs {
    TeXInputOpen_Proc open = nullptr;
    TeXInputLine_Proc line = nullptr;
    TeXInputClose_Proc close = nullptr;
};

// Lines of a program text from a first one on, as many as one window
// holds: the engine asks for the next window when it has read them all.
// A resumed snapshot reads on after an edit from its position, often far
// before the document's end: fetching only what it is about to read keeps
// an edit's cost the same in a short and a long document.
struct TextWindow {
    std::string text;          // lines, each ended by '\n'
    int32_t save_state_line = -1;
    bool more = false;         // lines follow the window
};

// How far a text being written was found to agree with the version read,
// line by line: a pass's file grows page by page, and comparing it whole
// at every page cost the square of its length. `cuts` is the writer's
// count of the times the text lost bytes (orvane_outputs.h).
struct ReadAgreement {
    int32_t version = -1;
    uint32_t cuts = 0;
    size_t written = 0;        // the bytes of the text compared
    size_t read = 0;           // and of the version read
};

struct TextAnswer {
    int32_t kind = 0;          // a FoundKind
    std::string name;          // the name served ("part" may be "part.tex")
    TextWindow lines;          // a program text's first lines, a job file's whole text
    int32_t version = -1;      // >= 0: a file the job writes, as stored now
};

class Texts {
public:
    Texts() = default;
    ~Texts() { reset(); }
    Texts(const Texts&) = delete;
    Texts& operator=(const Texts&) = delete;

    // A new job: the program's files are fetched again, the job's files
    // of earlier passes forgotten. `main_file` is the job's file name.
    void reset(const std::string& main_file = "");
    void set_procs(const InputProcs& procs, bool redirect);

    // The answer to the engine's lookup of `name`. A file the job writes
    // is answered, the first time it is looked up in a process's history
    // (`already` false), by asking for a snapshot first.
    TextAnswer find(const std::string& name, bool already);
    // The window of the lines of `name` from `first` (0-based) on.
    TextWindow lines_from(const std::string& name, int32_t first);
    // Makes the window after the last one served, while the engine reads
    // that one: the engine waits for each window it asks for. Stops short
    // (the window made so far is the one served) as soon as `engine_waits`
    // says the engine has asked for something else: a page the engine
    // pauses at would otherwise wait for the lines it does not need yet.
    void prepare_next(const std::function<bool()>& engine_waits = {});
    // Makes the window of `name` from `first` on that a runner resumed
    // there asks for first, before the engine's call: the program's thread
    // makes it now at once, where the runner's request would wait for that
    // thread between the paints of the key that led to the call.
    void prepare_from(const std::string& name, int32_t first);
    // The program changed `name` from `line` (1-based) on; false when the
    // job never read `name` from the program.
    bool invalidate(const std::string& name, int line);
    // Every program text is fetched again.
    void invalidate_all();
    // The first line (from 1) of the program text `name` that begins with
    // `head`, fetching its lines as far as needed; 0 when none does or the
    // program serves no such text.
    int32_t line_beginning(const std::string& name, const std::string& head);
    // The program asks for a state to resume from at the line it serves now.
    void save_state_requested();

    // A file the job wrote and closed: later lookups read it.
    void store(const std::string& name, const std::string& content);
    // The names whose stored version differs from the one a pass read in
    // what that read does. The document's .aux read at \begin{document}
    // ignores its \@writefile lines (they fill the .toc, .lof and .lot when
    // it is read again at \end{document}): an .aux changed only there does
    // not count, and the contents files it changes do.
    std::vector<std::string> changed_since(const std::map<std::string, int32_t>& read_versions) const;

    // Whether `written`, the start of `name` as a pass writes it again,
    // may still end as `version`, the one that pass read: false once a
    // complete line of it differs in what the read takes from the file
    // (as for changed_since), when the pass is sure to be typeset again.
    // With `agreed`, the lines found equal by an earlier call for the same
    // version and cuts are not compared again.
    bool may_end_as_read(const std::string& name, int32_t version, const std::string& written,
                         uint32_t cuts = 0, ReadAgreement* agreed = nullptr) const;

private:
    struct Served {
        TeXFileRec record{};
        std::vector<std::string> lines;
        // Where the program's reading of each line began, and after the
        // last: a line the program serves may span several of its own
        // positions (the editor's wrapped pieces), so a line count is no
        // position to read on from.
        std::vector<int32_t> starts;
        bool complete = false;
        bool bound = false;
        int32_t save_state_line = -1;
        // The next window starts at an edit: a small one serves the edit's
        // page, the rest is made ahead.
        bool edited = false;
    };
    struct Stored {
        std::string content;
        int32_t version = 0;
        std::map<int32_t, std::string> earlier;   // the last few versions before
    };
    // Whether `name` changed from `version` to its stored version in more
    // than the lines its read at \begin{document} ignores.
    bool changed_in_effect(const std::string& name, const Stored& stored, int32_t version) const;
    bool is_job_file(const std::string& name) const;
    Served* open(const std::string& name);
    // Fetches one more line from the program; false at the text's end.
    bool load_line(Served* served);
    // The lines from `first` on, fetched as needed, until `limit` bytes
    // are reached (at least one line); `*end` the line after them.
    TextWindow window(Served* served, int32_t first, size_t limit, size_t* end = nullptr,
                      const std::function<bool()>& stop = {});
    // The size of the window a runner asks for next: a small one right
    // after an edit, a whole one otherwise.
    static size_t next_window_bytes(const Served& served);
    // That window, the prepared one when it is that one.
    TextWindow next_window(const std::string& name, Served* served, int32_t first);
    // What the window from `first` to `end` says besides its text.
    static void describe(const Served& served, int32_t first, size_t end, TextWindow* window);

    InputProcs procs_;
    bool redirect_ = true;
    std::string main_file_, job_prefix_;
    std::map<std::string, Served> served_;
    std::map<std::string, Stored> stored_;
    Served* loading_ = nullptr;
    // The window that follows the last one served, and the one made ahead
    // (lines `first` to `end`); an edit of the file drops them.
    struct Ahead {
        std::string name;
        int32_t first = -1;
        size_t end = 0;
        std::string text;
    };
    Ahead following_, prepared_;
    std::vector<char> line_room_;   // where the program puts a line
};

}  // namespace orvane
