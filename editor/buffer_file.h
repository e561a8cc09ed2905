// Buffers and their files: load (with the offer to recover an auto-save
// twin), save (with backups), reload in place when another program changed
// the file, rename, and insertion of a file.
//
// A save never puts the file at risk: the new text goes to a temporary
// file beside it, is synced and renamed into place (or, for a file with
// several hard links or one whose owner a new file could not keep, written
// in place with a synced copy of the old text kept until it is whole and
// put back when it is not). Every failure leaves the buffer modified and
// the file as it was. A load that could not take the whole file makes the
// buffer read-only for good, so its text can never be saved over the file.
//
// Nor is a file that another program changed since it was loaded or saved
// here written over unasked: a save the user asked for asks whether to
// reload, overwrite or save elsewhere; a save nobody asked for keeps the
// buffer's text in the auto-save twin and says so. The auto-save of the
// timer writes only the twin, the recovery copy that the next load offers
// after a crash.
#pragma once

#include <cstdint>
#include <string>

#include "editor/buffer_file_io.h"

struct TextBuffer;
struct Viewport;
struct KeptLineEnds;

// Line ends of a buffer's file.
enum : uint8_t {
    BUF_LINEENDS_UNKNOWN = 0,  // no file read yet: the save's crlf argument decides
    BUF_LINEENDS_LF = 1,
    BUF_LINEENDS_CRLF = 2,
    BUF_LINEENDS_CR = 3,  // a lone CR, as old Mac files have
};

// What the editor knows of a buffer's file. Owned by the buffer (freed by
// buf_kill through buf_filedrop).
struct BufferFile {
    FileIdentity disk;   // the file as last loaded, saved or checked
    bool disk_known;     // disk holds a real identity
    uint8_t lineends;    // BUF_LINEENDS_*: the kind most lines end with
    KeptLineEnds* kept_ends;  // each line's own end when kinds are mixed (owned)
    bool no_final_end;   // the file's last line has no line end
    bool partial;        // the load lost text: never saved over the file
    bool twin_declined;  // the user kept the auto-save twin aside
    bool keep_declined;  // the user kept a killed save's old text aside
    bool disk_absent;    // no file at load: one that appears is another program's
    bool disk_foreign;   // the file is not the version the text came from (a
                         // recovered twin's file changed since): saving over it asks
    FileIdentity asked;  // the version of the file the user was last asked about
    bool asked_known;
    bool twin_current;    // the twin holds the text of the edit count below
    uint32_t twin_edits;  // TextBuffer::edits when the twin was written
    bool failure_shown;   // a failed save nobody asked for was shown; cleared by a save
    int twin_hold;        // a descriptor of the twin this program wrote, locked
                          // while it lives (-1 none): see buf_twinheld
};

// The buffer's record, made on first use; none when memory ran out.
BufferFile* buf_filerecord(TextBuffer* buffer);
// Called by buf_kill: deletes the auto-save twin when it holds nothing the
// user may still want, and frees the record.
void buf_filedrop(TextBuffer* buffer);

// Lets go of the twin this program holds (it was deleted, the buffer
// renamed or killed).
void buf_releasetwin(BufferFile* file);

// Moves a buffer to the front of the buffer list, as a lookup does.
void buf_tofront(TextBuffer* buffer);

// Backups kept by the first save of a run: < 0 none, 0 or 1 the single
// ".Backup", 2 or more that many dated backups (older ones are deleted).
extern int32_t buf_backupcopies;

// The buffer of that name (moved to the front of the list) or a new one
// loaded from the file; none when the buffer cannot be made or the name is
// not a regular file (a folder, FIFO or device is refused).
TextBuffer* buf_load(const char* name);

// 1 after refreshing the recorded identity, time and size, 0 when the file
// cannot be examined (nothing changed).
int buf_stat(TextBuffer* buffer);

// 0 when saved or nothing to save; "invalidaccess" for an in-memory,
// read-only or partly loaded buffer, a backup that could not be made or a
// name too long for its backup; "ioerror" or "invalidaccess" when the file
// could not be written (the buffer then stays modified, the file unchanged).
// When another program changed the file, the user chooses (see
// BufferQuestions): reload gives 0 with the file's text in the buffer,
// overwrite saves (the other text goes to the backup), save elsewhere
// saves under the name the user gives, and no answer saves nothing
// ("invalidaccess", the buffer's text kept in the twin).
int buf_save(TextBuffer* buffer, int clean_twin, int crlf);
// Saves every modified buffer with a file, asking nothing: a file another
// program changed is left alone, the buffer's text kept in its twin. The
// number saved.
int buf_saveall(int clean_twin, int crlf);

// Writes the buffer's text to its auto-save twin, never to the file:
// 1 written, 0 not (a message says why).
int buf_writeautosave(TextBuffer* buffer);
// The timer's auto-save: the twin of every modified buffer with a file
// whose text changed since its twin was last written. The number written.
int buf_autosaveall();

// Answers to the question of a file that another program changed.
enum : int {
    BUF_CONFLICT_RELOAD = 0,     // take the file's text (Undo brings the buffer's back)
    BUF_CONFLICT_OVERWRITE = 1,  // save the buffer's text over it
    BUF_CONFLICT_ELSEWHERE = 2,  // save the buffer's text under another name
};

// What only the shell can ask or show. choose shows text with one button
// per answer and gives the index of the one pressed, -1 when the box was
// closed without one; save_name asks for a name to save under (starting
// from the buffer's), false when cancelled; notify shows a short notice
// without stopping the user's work. Without them, nothing is asked: the
// buffer's text is kept in its twin and the message log says so.
struct BufferQuestions {
    int (*choose)(const char* text, const char* caption, const char* const* answers, int count);
    bool (*save_name)(const char* name, std::string* chosen);
    void (*notify)(const char* text);
};
void buf_SetQuestions(const BufferQuestions& questions);

// 1 when the buffer was brought up to date with its file, 0 when it
// already matched or the file could not be read.
int buf_reload(TextBuffer* buffer);
// Reloads the buffers whose files changed on disk (asking first for a
// modified buffer); the number reloaded.
int buf_reloadchanged();

// The shell's services after a reload: the engine link drops its typeset
// pages from a line on, and a view runs the update step.
struct BufferFileHooks {
    void (*invalidate)(TextBuffer* buffer, int from_line);
    void (*update_view)(Viewport* view);
};
void buf_SetFileHooks(const BufferFileHooks& hooks);

// Inserts a file at (line, column): 0, "undefinedfilename", "invalidaccess"
// (not a regular file), "ioerror" or the insertion's error.
int buf_insertfile(TextBuffer* buffer, int line, int column, const char* path, int* out_line,
                   short* out_column);

// 0, or "ioerror" when a buffer has that name already (it moves to the
// front of the list).
int buf_rename(TextBuffer* buffer, const char* name);

// The twin's name, "" when the file system cannot hold it: the buffer's
// name followed by the program's twin suffix.
std::string buf_autosavename(TextBuffer* buffer);
// Each program that edits sources keeps its recovery copies under a name
// of its own ("-AutoSave" unless a program sets another at its start), so
// that two programs editing one file never write over each other's copy.
void buf_settwinsuffix(const char* suffix);
// Whether a running program (another than this buffer's) holds the twin:
// the copy is its live work, neither offered for recovery nor replaced.
bool buf_twinheld(TextBuffer* buffer, const std::string& twin);
// Deletes the twin when it exists. 0.
int buf_cleanautosave(TextBuffer* buffer);
// attempt < 0: the single backup name; else the dated one for the time
// given, with a letter from attempt 1 on. "" when the name cannot be held.
std::string buf_backupname(TextBuffer* buffer, int attempt, int64_t when);
