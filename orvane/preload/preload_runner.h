// State of the library preloaded into TeX Live's engine (see
// preload_main.cpp). Every engine process of a job carries one copy: the
// process that typesets (the runner), the paused snapshots forked from it,
// and the short-lived flusher that makes the DVI of a pause readable.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <signal.h>
#include <string>
#include <vector>

#include "orvane/orvane_page_policy.h"
#include "orvane/orvane_wire.h"

namespace orvane_preload {

// A document file the program serves: its lines as the program gave them,
// a window at a time. The lines before the consumed count never change;
// the rest is fetched again after an edit.
struct ServedLines {
    std::string name;
    std::vector<std::string> lines;
    bool more = false;              // lines follow: the next window is fetched when TeX gets there
    int32_t save_state_line = -1;   // take a snapshot before TeX reads this line
};

// An output file of the job (the terminal, the log, the DVI, \openout
// files): its bytes go to the program; only what is not sent yet is kept.
struct Output {
    std::string name;        // "" for the terminal
    bool dvi = false;
    int64_t length = 0;      // bytes written
    std::string pending;     // written but not sent
    FILE* file = nullptr;    // the open stream (nullptr once closed)
};

// A file the job wrote in this pass, as latex's folder would hold it: a
// later lookup of the name finds it and a read reads it. It lives in the
// process's memory, so each snapshot keeps the files as they stood at its
// page and a runner resumed from it reads them so.
struct WrittenFile {
    std::string content;    // every byte written
    bool open = true;       // not closed yet
};

// TeX's DVI buffer as its writes show it (see preload_dvi_ring.cpp).
struct DviRing {
    const char* start = nullptr;   // the buffer's first byte
    size_t half = 0;               // half its size: what one write writes
    int64_t written = 0;           // bytes TeX wrote to the DVI file
    bool broken = false;           // a write of another shape came
};

struct Runner {
    bool active = false;          // this is an engine process of a job
    int channel = -1;             // socket to the program (runner only)
    bool format_loaded = false;   // the format file was opened
    bool awaiting_document = false;   // a ready engine the program has not named its document yet
    bool started = false;         // the start snapshot was taken
    int32_t pages_done = 0;       // pages shipped out
    orvane::PagePolicy policy;    // the page goal, and where page snapshots are due
    orvane::NewestSnapshot newest_snapshot;   // of this process's line
    int32_t place_read = 0;       // lines of the policy's place file read when the page began
    bool page_open = false;       // "[count" printed, "]" not yet
    std::string since_flush;      // terminal text since the last flush
    std::vector<std::string> pages_unsent;   // Page messages no answer waits on, held back
    size_t pages_sent = 0;                   // of those, sent by the timer (SIGALRM)

    std::map<std::string, int32_t> consumed;       // lines read per file
    std::map<std::string, int32_t> read_versions;  // job files as first read
    std::set<std::string> checkpointed;            // snapshot taken before their lookup
    std::map<std::string, std::shared_ptr<ServedLines>> texts;   // program texts
    std::map<std::string, std::string> job_files;                // earlier passes' files
    // Names the program serves nothing for (TeX looks on disk), until the
    // program is asked again: a figure or a package is looked up many
    // times a pass, each time a wait for the program's answer.
    std::map<std::string, std::string> not_served;   // as asked, the name answered
    // The document's folder, which TeX searches after the run folder, and
    // the files found there, by the name latex (working in that folder)
    // gives them: their path on disk.
    std::string document_folder;
    std::map<std::string, std::string> folder_files;

    std::list<Output> outputs;
    std::map<std::string, WrittenFile> written;   // by name, the DVI's aside
    DviRing dvi_ring;
    Output* terminal = nullptr;

    pid_t leader = -1;            // the job's first engine process
    pid_t origin = -1;            // the paused process this one began as a copy of
    bool flushing = false;        // the flusher: every document input ends
    int flush_fd = -1;
    struct sigaction sigchld{};   // the engine's own disposition
};

Runner& The_Runner();

// The C library's own functions, behind ours.
FILE* Real_Fopen(const char* path, const char* mode);
int Real_Fflush(FILE* file);
char* Real_Find_File(const char* name, int format, int must_exist);

// Sends a message to the program on the runner's channel, after the
// pages held back (Hold_Page): every message keeps its order.
bool Send_To_Program(orvane::Wire type, const std::string& body, int fd = -1);
// Holds back the Page message of a page no answer waits on; they go
// several at once (see preload_main.cpp), at the latest before the next
// message of any other kind, or once TeX has shipped none for a moment.
void Hold_Page(std::string body);
// Sends the pages held back.
void Send_Held_Pages();
// Sends what every output holds back to the program.
void Sync_Outputs();
// The same outputs written into `body` (their count, then each one's name,
// offset and bytes) instead of sent one message each: a page's go with its
// Page message.
void Write_Outputs(orvane::WireWriter* body);
// Makes a paused snapshot of this moment: this process stays as the
// snapshot and a fork goes on as the runner, returning at once; in the
// snapshot it returns only as a new runner resumed from it. True when
// returning in a resumed runner.
bool Take_Snapshot(orvane::SnapshotKind kind);
// Right before a fork: notes the pages this process wrote since its own
// start (see preload_prefault.cpp); they stay noted in it and in every
// process forked from it later. In the runner that goes on: makes them its
// own at once.
void Note_Written_Pages();
void Own_Written_Pages();
// In a process that wrote pages not by TeX's hand (a spare writing its
// memory, a restored runner): what it was given a copy of is not known.
void Forget_Copied_Pages();
// Applies a Continue message: the page goal and the files to fetch again.
void Apply_Continue(const orvane::WireMessage& message);
// Called by the terminal's flushes: a page shipped out, a pause.
void Terminal_Flushed();
// Tells the program this process runs and takes its first Continue.
void Send_Hello_And_Continue();

// A ready engine (started with ORVANE_READY): TeX's terminal, from which
// it reads the line that inputs the document once the program names it
// (preload_ready.cpp).
FILE* Open_Document_Line();
// Notes a file the engine reads before its format is in (texmf.cnf, the
// file name databases, the format): a ready engine whose files changed
// since is not handed a document.
void Note_Start_File(const char* path);
// The consumed table as the program reads it.
void Write_Consumed(orvane::WireWriter* writer);
// Fetches the lines of `name` from the first one not yet read.
void Refresh_Text(ServedLines* text);

// Called for each fwrite of TeX to the DVI file, before it is written.
void Note_Dvi_Write(const void* data, size_t length);
// Maps the memory where the job's processes share the DVI buffer's place;
// before the first fork.
void Dvi_Ring_Prepare();
// Finds TeX's DVI buffer before its first write, by the DVI preamble at
// its start; whether the ring is known.
bool Find_Dvi_Buffer();
// The bytes after the first `written` ones of the DVI file that TeX still
// holds (the whole ring, read on from there: those after the last page
// are stale); false when the ring is not known.
bool Dvi_Ring_Tail(int64_t written, std::string* tail);

// Maps the area the in-place restore works from; before the first fork.
void Restore_Prepare();
// The point a snapshot waits behind: Take_Snapshot sets it right before
// it forks, so in each snapshot's memory it is that snapshot's own.
jmp_buf& Snapshot_Point();
// Makes this paused runner take the state of `snapshot` (a process of the
// same job) and jump to its snapshot point. Returns, with nothing changed,
// when that can't be done; ends the process when it failed half done.
void Restore_Into(pid_t snapshot);
// In a runner just restored: its own channel again.
void Finish_Restore();

// Ends the process without running anything of the engine's.
[[noreturn]] void Leave(int code);

}  // namespace orvane_preload
