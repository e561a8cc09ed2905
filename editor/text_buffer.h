// Text buffers: one source file (or a named scratch text) held as an array
// of physical lines, the list of all buffers, and their lifecycle.
//
// Ownership: a buffer belongs to the buffer list from buf_create until
// buf_kill. Its views, line bodies, index chunks, undo records, name and
// dictionary body belong to it; callers outside the editor only borrow
// buffer pointers and never free any of these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/line_body.h"
#include "ps/dict.h"

struct Viewport;
struct UndoRecord;
struct RedoGroup;
struct BufferFile;

// Buffer flags.
enum : uint32_t {
    BUF_EDITED = 0x01,    // set by every edit, cleared only by the script
    BUF_MODIFIED = 0x02,  // modified since load or save
    BUF_READONLY = 0x04,
    BUF_NOFILE = 0x08,
    BUF_INMEMORY = 0x10,  // never loaded from a file
    BUF_BACKEDUP = 0x20,
    BUF_UNDO = 0x40,      // undo recording on
    BUF_XTOUCHED = 0x80,  // an edit touched a view's X region
    BUF_NOCOLOUR = 0x100,
    BUF_WRAP = 0x200,  // soft-wrap lines at the margin
    BUF_TEXINPUT = 0x400,
    BUF_UTF8COLUMNS = 0x1000,
};

constexpr int BUF_CHUNK_LINES = 256;
constexpr int BUF_INDEX_CHUNKS = 1024;
// The last chunk slot is never used.
constexpr int BUF_MAX_LINES = (BUF_INDEX_CHUNKS - 1) * BUF_CHUNK_LINES;  // 261,888

struct TextBuffer {
    PSDict dict;       // the buffer is also a dictionary for the script
    Viewport* views;   // head of the views attached to this buffer
    TextBuffer* next;  // next buffer of the buffer list
    char* name;        // file path, or a name beginning with '*'
    char* texname;     // the engine's name for it; not owned by the buffer
    int32_t filetime;
    int32_t filesize;
    int32_t lines;  // physical lines
    uint32_t flags;
    int32_t margin;        // wrap column while BUF_WRAP is set
    int32_t firstmodline;  // lowest line touched; == lines when nothing pending
    int16_t firstmodcol;
    PSDictEntry* dictbody;  // the entry block allocated at creation
    UndoRecord* undogroup;  // open group, newest record first
    UndoRecord* redolist;   // the group the next redo replays
    int32_t undosize;       // slots of the ring, at least 1
    int32_t undoindex;      // slot of the newest closed group
    UndoRecord** undoring;
    LineBody** index[BUF_INDEX_CHUNKS];  // chunk k: lines 256k .. 256k+255
    // Older redo groups, newest first, so that several undos can all be
    // redone; each entry is a group whose records chain through 'next'.
    RedoGroup* redostack;
    // The file's identity and line-end style; made by loading or saving.
    BufferFile* file;
    // Counts the edits, so that a copy of the text can tell whether it is
    // still the buffer's.
    uint32_t edits;
    // The lowest line each of the latest counts changed, the oldest at
    // change_next, so that such a copy can be brought up to date from
    // there on; what came before change_floor is forgotten.
    struct EditChange {
        uint32_t edits;
        int32_t line;
    } changes[8];
    int32_t change_next;
    uint32_t change_floor;
};

// A line of the buffer; i must be in 0 .. lines-1.
inline LineBody* buf_line(const TextBuffer* buffer, int i) {
    return buffer->index[i >> 8][i & (BUF_CHUNK_LINES - 1)];
}
inline LineBody*& buf_lineslot(TextBuffer* buffer, int i) {
    return buffer->index[i >> 8][i & (BUF_CHUNK_LINES - 1)];
}

// Global settings that new buffers take.
struct BufferDefaults {
    uint32_t flags = BUF_WRAP | BUF_UNDO;
    int32_t margin = 72;
    int32_t undosize = 32;
    int32_t dictsize = 16;
};
extern BufferDefaults buf_defaults;

// The buffer list, newest or most recently looked-up buffer first.
extern TextBuffer* buf_first;

// Looks a buffer up by its exact name (file names are case-sensitive);
// none when absent.
TextBuffer* buf_find(const char* name);

// An existing buffer of that name or a new empty one
// at the front of the list; none when memory ran out.
TextBuffer* buf_create(const char* name);

// Makes room for count plain empty lines before line at (at == lines
// appends). Returns count, or 0 with the buffer unchanged when the line
// limit or memory refused it.
int buf_insertlines(TextBuffer* buffer, int at, int count);

// Removes count lines from at (cut to the lines that exist) and frees
// their bodies and the chunks no longer needed. Returns the new count.
int buf_deletelines(TextBuffer* buffer, int at, int count);

// Replaces target's lines by copies of source's (text and soft flag; no
// markers). 1, or 0 when memory ran out.
int buf_dup(TextBuffer* source, TextBuffer* target);

// Whether the two buffers hold the same lines (text and soft flag).
bool buf_sametext(const TextBuffer* a, const TextBuffer* b);

// Whether the buffer is still in the list of buffers (not destroyed).
bool buf_islive(const TextBuffer* buffer);

// Destroys a buffer: its views are closed or detached, then everything it
// owns is freed. 0, or 2 when the buffer is not on the list.
int buf_kill(TextBuffer* buffer);

// Moves the edit count on for a change of the lines from line on; the new
// count is past every count any buffer has had, so that a copy of the text
// taken from a killed buffer whose record is reused never passes for the
// new buffer's.
void buf_countedit(TextBuffer* buffer, int line);

// Moves on each time a buffer is made, renamed or destroyed. Safe to read
// from any thread, to tell whether the buffers' names read on the editor's
// thread are still theirs.
uint32_t buf_namechanges();
void buf_countnamechange();
// How many buffers were destroyed so far; safe to read from any thread: the
// buffers known when it had its value live while it keeps it.
uint32_t buf_destroyed();

// The buffer's own edit count, read from any thread while the buffer lives
// (buf_destroyed has not moved since it was known): a copy of its text
// holds while the count stays, whatever other buffers (the console) take.
uint32_t buf_editcount(const TextBuffer* buffer);

// The lowest line that may differ from the text the buffer held at the
// edit count `edits` (a count it had); lines when none changed, 0 when the
// changes since go back further than the buffer remembers.
int buf_changedsince(const TextBuffer* buffer, uint32_t edits);

// Lowers the first-modified mark to (line, column).
void buf_markmodified(TextBuffer* buffer, int line, int column);
