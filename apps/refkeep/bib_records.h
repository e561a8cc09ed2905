// One loaded .bib file in memory: its @STRING macros, preamble, comments
// and entries, each value in the stored form of value_rules.h. Entry types
// and field names are indexes into the name tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/refkeep/bib_source.h"

struct BibField {
    int name;           // FieldTable index
    std::string value;  // stored value form
};

struct BibEntry {
    int type;  // TypeTable index
    std::string key;
    std::vector<BibField> fields;
};

struct BibString {
    std::string name;
    std::string value;  // stored value form
};

struct BibComment {
    std::string text;
};

constexpr size_t kLoadMessagesSize = 8192;
constexpr size_t kPreambleSize = 8192;

// The file on the disk as it was read or last saved: a save compares it
// with the file now, to tell a change another program made meanwhile.
struct DiskState {
    bool known = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, seconds = 0, nanoseconds = 0;
};

// The record owns its lists and, while the file is loaded and writable,
// the lock on the file (closed when the record goes).
struct BibFile {
    BibFile() = default;
    BibFile(const BibFile&) = delete;
    BibFile& operator=(const BibFile&) = delete;
    ~BibFile();

    int lock_fd = -1;           // open descriptor holding the file's lock, -1 for none
    int used = 0;               // named by the command being applied
    std::string path;
    int read_only = 0;          // not writable when loaded, or loaded with errors
    int loaded_with_errors = 0;
    int modification_count = 0; // changes since the last save
    int backup_done = 0;        // this run's first save has made its backup
    std::string base_name;      // file name cut at its first '.'
    std::vector<std::unique_ptr<BibString>> strings;    // file order
    std::vector<std::unique_ptr<BibEntry>> entries;     // file order; new entries in front
    std::vector<std::unique_ptr<BibComment>> comments;  // file order
    int error_count = 0;
    int warning_count = 0;
    std::string load_messages;  // parser messages, lines ending CR LF, < 8192 bytes
    std::string preamble;       // lines separated by CR LF, < 8192 bytes
    // The file as loaded, stretch by stretch, so that a save rewrites only
    // what changed; empty for a file that could not be matched item by
    // item to what the parser read (it is then written whole).
    std::vector<BibSourcePiece> source;
    std::string preamble_at_load;
    DiskState disk;

    void CloseLock();
};

// The file name after the last '/' or '\', cut at its first '.'.
std::string BaseNameOf(const std::string& path);

// The first field of `entry` named `field` (a FieldTable index), or NULL.
const BibField* FindField(const BibEntry& entry, int field);

// Builds an empty entry from a type's field lines (NUL-terminated
// "name=flags" texts, ended by an empty one, as read from the INI): a line
// that does not begin with '*' and holds '=' gives one empty field when
// `all_fields` is set or its flags begin with '*'. The entry goes to the
// front of the file's entries. Returns it, or NULL when a name table is
// full (reported).
BibEntry* NewEntryFromTemplate(BibFile& file, const char* key, const char* type_name,
                               const char* field_lines, int all_fields);
