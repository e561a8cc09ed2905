// Undo and redo. Every recorded edit leaves a record in the open group;
// groups are closed into a ring of the buffer; undo replays the newest
// group backwards and keeps its inverse for redo.
//
// Records hold positions exactly as they were right after their edit. The
// re-wrap that follows an edit records its own steps (a soft line end
// turned into a blank, or back), so replay restores every line, soft flag
// and line count exactly, and older records stay valid. An edit that
// cannot be recorded clears the whole history instead of leaving records
// at stale positions.
#pragma once

#include <cstdint>

struct TextBuffer;

// Kinds of records.
enum : uint8_t {
    UNDO_DELETED = 1,   // text was deleted; the record holds it (LF hard, CR soft end)
    UNDO_INSERTED = 2,  // the region from (line, column) to (endline, endcolumn) was inserted
    UNDO_JOINED = 3,    // a re-wrap turned the soft end of line into a blank at column
    UNDO_SPLIT = 4,     // a re-wrap turned the blank at (line, column) into a soft end
};

struct UndoRecord {
    UndoRecord* next;
    int32_t line;
    int16_t column;
    int32_t endline;
    int16_t endcolumn;
    int32_t length;  // bytes of text
    uint8_t kind;
    // the text follows the record
};

inline char* UndoRecord_text(UndoRecord* record) { return reinterpret_cast<char*>(record + 1); }

// 1 while edits of the buffer are recorded.
int buf_recording(const TextBuffer* buffer);

// A record of kind with room for length bytes of text, pushed on the open
// group (an ordinary edit also drops every redo group). When it cannot be
// allocated the history is cleared and none is returned.
UndoRecord* buf_recordundo(TextBuffer* buffer, uint8_t kind, int length, bool replaying);
// Called for an edit made while recording is off: drops the history.
void buf_unrecordededit(TextBuffer* buffer);

// Frees a chain of records.
void buf_freeundolist(UndoRecord* list);
// Drops the open group, the redo groups and every group of the ring.
void buf_clearundo(TextBuffer* buffer);

// Closes the open group into the ring: 1, or 0 when there was nothing to close.
int buf_groupundo(TextBuffer* buffer);
// 1 and the position of the last replayed record, or 0 with nothing to undo.
int buf_undo(TextBuffer* buffer, int* out_line, short* out_column);
// 1 and the position, or 0 with nothing to redo.
int buf_redo(TextBuffer* buffer, int* out_line, short* out_column);
// Replays records in list order and frees them: 0, or the error id that
// stopped the replay (the history is then cleared).
int buf_replayundo(TextBuffer* buffer, UndoRecord* records, int* out_line, short* out_column);
