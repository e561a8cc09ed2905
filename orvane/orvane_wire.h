// The messages between liborvane.so and the library it preloads into the
// engine's processes: one SOCK_SEQPACKET socket per process, messages of
// any length cut into packets, at most one descriptor riding along.
//
// A message is a type and a body; bodies are built and read field by
// field (32- and 64-bit little-endian integers, length-prefixed bytes).
// Reading past a body's end gives zeros and empty texts and marks the
// reader bad, so a short message never reads out of bounds.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace orvane {

enum class Wire : uint32_t {
    // engine process -> program
    Hello = 1,       // pid; answered by Continue
    Find,            // name, already-checkpointed flag; answered by Found
    Refresh,         // name, first line; answered by Lines (a window from there)
    Out,             // name ("" the terminal), offset, bytes
    Close,           // name, the file's length
    Page,            // pages done, consumed table, answer wanted, snapshot due, the outputs
                     // since the last (their count, then name, offset, bytes of each);
                     // answered by PageReply when wanted
    Snapshot,        // kind, pages done, consumed table; carries the snapshot's socket
    DviPeek,         // offset, bytes, pages done
    Paused,          // pages done, consumed table; answered by Continue
    End,             // the versions of the job's files the pass read
    // program -> engine process
    Continue,        // page policy (orvane_page_policy.h), names of the files to fetch again
    Found,           // kind, name, text, save-state line, more lines flag, store version
    Lines,           // text, save-state line, more lines flag
    PageReply,       // flags
    Resume,          // keep a spare runner ready (flag); carries the new runner's socket
    Release,         // a snapshot no longer keeps a runner ready
    Restore,         // a snapshot's pid: the paused runner takes its state, then says Hello
    Hold,            // the paused runner takes a snapshot where it waits, then says Paused again
    Document,        // to a ready engine (orvane_ready.h): the document's folder, environment
                     // entries (count, then name and value of each) and TeX's next line; answered by Hello
};

// What Found says about a name.
enum FoundKind : int32_t {
    FOUND_NONE = 0,          // TeX looks on disk and in the TeX tree itself
    FOUND_PROGRAM_TEXT = 1,  // the program's buffer, line by line
    FOUND_JOB_FILE = 2,      // a file an earlier pass of the job wrote
    FOUND_CHECKPOINT_FIRST = 3  // take a snapshot, then ask again
};

// PAGE_NO_SNAPSHOTS: the pass is sure to be typeset again; none is wanted
// until the next Continue.
enum PageFlags : int32_t { PAGE_SNAPSHOT = 1, PAGE_PAUSE = 2, PAGE_NO_SNAPSHOTS = 4 };

// What a snapshot was taken before.
enum SnapshotKind : int32_t {
    SNAPSHOT_START = 0,      // the format is loaded, the main file not yet read
    SNAPSHOT_JOB_FILE = 1,   // a file the job writes is about to be read
    SNAPSHOT_SAVE_STATE = 2, // the line the program asked a state for
    SNAPSHOT_PAGE = 3        // a page was shipped out
};

// Lines consumed of a file that is closed, read to its end or looked up
// without being served line by line: every edit of it comes too late.
constexpr int32_t CONSUMED_ALL = 0x7fffffff;

class WireWriter {
public:
    WireWriter() = default;
    // Room for `bytes` of strings and a few numbers, so that a long body
    // is not copied as it grows.
    explicit WireWriter(size_t bytes) { body_.reserve(bytes + 64); }
    WireWriter& i32(int32_t value);
    WireWriter& i64(int64_t value);
    WireWriter& bytes(const std::string& value);
    WireWriter& bytes(const char* data, size_t length);
    const std::string& body() const { return body_; }

private:
    std::string body_;
};

class WireReader {
public:
    explicit WireReader(const std::string& body) : body_(body) {}
    int32_t i32();
    int64_t i64();
    std::string bytes();
    bool good() const { return good_; }

private:
    const std::string& body_;
    size_t at_ = 0;
    bool good_ = true;
};

struct WireMessage {
    Wire type = Wire::Hello;
    std::string body;
    int fd = -1;   // a descriptor received with the message, owned by the receiver
};

// Sends one message (and `fd`, when >= 0). False when the peer is gone.
bool Wire_Send(int socket, Wire type, const std::string& body, int fd = -1);
// Waits for one message. False at the end of the stream or on a broken one.
bool Wire_Receive(int socket, WireMessage* message);

// A table of counts by name (lines read per file, versions of job files)
// as the engine processes write it: its size, then each name and count.
std::map<std::string, int32_t> Wire_Read_Table(WireReader* reader);

}  // namespace orvane
