/*
 * Keeps edit history as linked lists of records that pass from owner to owner: the open group, a
 * ring slot, the current redo list or a stack node behind it. Edits push records on the open
 * group, and closing moves that group into the ring. Undo and redo detach a list, replay it and
 * find the opposite records, pushed by the replay itself, in the open group. Undo makes those the
 * redo list; redo leaves them open, so the next undo takes them first. A counter compared before
 * and after a replay shows whether the history was cleared meanwhile.
 */
#include "editor/undo.h"

#include "editor/buf_alloc.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "ps/errors.h"
#include "ps/message.h"

// A redo group that waits behind the current redo list.
struct RedoGroup {
    // Redone after this one; null at the bottom of the stack.
    RedoGroup* older;
    UndoRecord* records;
};

namespace {

// Counts history clears, so that undo and redo notice one that happened
// while they replayed (an inverse record that could not be allocated).
unsigned history_clears = 0;

void free_redo(TextBuffer* buffer) {
    buf_freeundolist(buffer->redolist);
    buffer->redolist = nullptr;
    while (RedoGroup* g = buffer->redostack) {
        buffer->redostack = g->older;
        buf_freeundolist(g->records);
        buf_free(g);
    }
}

// Hands the group to the caller, who must store or free it; with the field nulled, a clear during
// replay cannot free it a second time.
UndoRecord* take_open_group(TextBuffer* buffer) {
    UndoRecord* group = buffer->undogroup;
    buffer->undogroup = nullptr;
    return group;
}

}  // namespace

int buf_recording(const TextBuffer* buffer) {
    return (buffer->flags & BUF_UNDO) && buffer->undosize > 0 && buffer->undoring;
}

void buf_freeundolist(UndoRecord* list) {
    while (list) {
        UndoRecord* next = list->next;
        buf_free(list);
        list = next;
    }
}

void buf_clearundo(TextBuffer* buffer) {
    ++history_clears;
    buf_freeundolist(take_open_group(buffer));
    free_redo(buffer);
    if (buffer->undoring) {
        for (int i = 0; i < buffer->undosize; ++i) {
            buf_freeundolist(buffer->undoring[i]);
            buffer->undoring[i] = nullptr;
        }
    }
    buffer->undoindex = 0;
}

// One non-empty slot is enough to decide, since the clear walks the whole ring. With no history at
// all the counter stays as it was.
void buf_unrecordededit(TextBuffer* buffer) {
    if (buffer->undogroup || buffer->redolist || buffer->redostack) {
        buf_clearundo(buffer);
        return;
    }
    if (!buffer->undoring) return;
    for (int i = 0; i < buffer->undosize; ++i) {
        if (buffer->undoring[i]) {
            buf_clearundo(buffer);
            return;
        }
    }
}

UndoRecord* buf_recordundo(TextBuffer* buffer, uint8_t kind, int length, bool replaying) {
    auto* record = static_cast<UndoRecord*>(buf_alloc(sizeof(UndoRecord) + length, "Undo Record"));
    if (!record) {
        // Older records would now point at the wrong text.
        PS_Message("WARNING: Undo history dropped: ", "Out of memory");
        buf_clearundo(buffer);
        return nullptr;
    }
    record->kind = kind;
    record->length = length;
    // A replay must spare the redo groups, because they still wait for their turn while undo or
    // redo is pushing inverse records.
    if (!replaying) free_redo(buffer);
    // Pushing at the head leaves the newest record first, so walking the list undoes the last edit
    // first.
    record->next = buffer->undogroup;
    buffer->undogroup = record;
    return record;
}

int buf_groupundo(TextBuffer* buffer) {
    if (!buffer || !buffer->undoring || !buffer->undogroup) return 0;
    // The index names the newest closed group, so it advances before the store. With undosize 3,
    // index 2 wraps to 0, and the oldest group there is freed to make room.
    buffer->undoindex = (buffer->undoindex + 1) % buffer->undosize;
    UndoRecord*& slot = buffer->undoring[buffer->undoindex];
    buf_freeundolist(slot);
    slot = take_open_group(buffer);
    return 1;
}

int buf_replayundo(TextBuffer* buffer, UndoRecord* records, int* out_line, short* out_column) {
    // The position reported is that of the last replayed edit, carried
    // through the re-wrap steps replayed after it.
    TextPos position{0, 0};
    int error = 0;
    while (records) {
        UndoRecord* r = records;
        records = r->next;
        // After the first failure the remaining records are only freed, not replayed.
        if (!error) {
            switch (r->kind) {
                case UNDO_DELETED: {
                    int line = r->line;
                    short column = r->column;
                    // A record without text inserts nothing and reports its own position.
                    if (r->length > 0)
                        error = buf_inserttext(buffer, r->line, r->column, UndoRecord_text(r),
                                               r->length, &line, &column, BUF_INSERT_REPLAY);
                    position = TextPos{line, column};
                    break;
                }
                case UNDO_INSERTED:
                    buf_deleteex(buffer, r->line, r->column, r->endline, r->endcolumn,
                                 BUF_DELETE_REPLAY, &error);
                    position = TextPos{r->line, r->column};
                    break;
                case UNDO_JOINED:
                    if (!buf_wrapsplit(buffer, r->line, r->column)) error = PSE_VMerror;
                    // Carries the position found so far across the split: with a split at (4, 10),
                    // (4, 12) becomes (5, 1).
                    buf_movesplit(position, r->line, r->column);
                    break;
                case UNDO_SPLIT:
                    if (!buf_wrapjoin(buffer, r->line)) error = PSE_VMerror;
                    buf_movejoin(position, r->line, r->column);
                    break;
                default:
                    PS_Message("WARNING: Unknown type of UNDO Record", nullptr);
                    break;
            }
        }
        buf_free(r);
    }
    *out_line = position.line;
    *out_column = position.column;
    if (error) {
        // The text no longer matches the positions of the other records.
        PS_Message("ERROR: Undo failed, history dropped", nullptr);
        buf_clearundo(buffer);
    }
    return error;
}

int buf_undo(TextBuffer* buffer, int* out_line, short* out_column) {
    if (!buffer->undoring) return 0;
    UndoRecord* group = take_open_group(buffer);
    // An open group is newer than anything in the ring, so it goes first and the index stays put.
    // Otherwise the slot is emptied and the index steps back, from 0 to undosize - 1.
    if (!group) {
        UndoRecord*& slot = buffer->undoring[buffer->undoindex];
        if (!slot) return 0;
        group = slot;
        slot = nullptr;
        buffer->undoindex = buffer->undoindex == 0 ? buffer->undosize - 1 : buffer->undoindex - 1;
    }
    // The current redo list waits behind the one this undo makes.
    UndoRecord* pending = buffer->redolist;
    buffer->redolist = nullptr;
    unsigned clears = history_clears;
    int error = buf_replayundo(buffer, group, out_line, out_column);
    if (clears != history_clears) {
        // The inverse records are incomplete: nothing can be redone.
        buf_freeundolist(pending);
        // Steps replayed after the clear may have pushed further records, which cover only part of
        // the group.
        buf_freeundolist(take_open_group(buffer));
        return error ? 0 : 1;
    }
    // After undoing C, B and A, the redo list holds A's inverse and the stack holds B's, then C's,
    // so redo runs A, B, C.
    if (pending) {
        auto* g = static_cast<RedoGroup*>(buf_alloc(sizeof(RedoGroup), "Undo Record"));
        if (g) {
            g->older = buffer->redostack;
            g->records = pending;
            buffer->redostack = g;
        } else {
            buf_freeundolist(pending);
            // Without a node for the pending list the older groups would follow a gap and no
            // longer fit the text, so they go too. The inverse just made is still kept below.
            free_redo(buffer);
        }
    }
    buffer->redolist = take_open_group(buffer);
    return 1;
}

int buf_redo(TextBuffer* buffer, int* out_line, short* out_column) {
    if (!buffer->redolist) return 0;
    // Closes the inverse an earlier redo left open; otherwise two redos in a row would merge into
    // one undo step.
    buf_groupundo(buffer);
    UndoRecord* group = buffer->redolist;
    buffer->redolist = nullptr;
    if (RedoGroup* g = buffer->redostack) {
        buffer->redostack = g->older;
        buffer->redolist = g->records;
        buf_free(g);
    }
    unsigned clears = history_clears;
    int error = buf_replayundo(buffer, group, out_line, out_column);
    // A clear alone does not make the redo fail: the text was replayed, but the step cannot be
    // undone.
    if (clears != history_clears) buf_freeundolist(take_open_group(buffer));
    return error ? 0 : 1;
}
