// The buffer list and the lifecycle of buffers: create, duplicate, kill.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/buf_alloc.h"
#include "editor/buffer_file.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"
#include "editor/viewport.h"
#include "ps/message.h"

BufferDefaults buf_defaults;
// Head of a singly linked list chained through next; the newest buffer comes first, and buf_create
// keeps names unique by looking here first.
TextBuffer* buf_first = nullptr;

namespace {

// Killed buffer records, kept for the next buffers: a script may still
// hold a killed buffer's dictionary, which must stay readable memory (an
// empty dictionary) instead of freed memory, as view records are pooled.
TextBuffer* buffer_pool = nullptr;

TextBuffer* new_buffer_record() {
    if (TextBuffer* reused = buffer_pool) {
        // The pool is chained through next, so the head must move on before the record is wiped.
        buffer_pool = reused->next;
        *reused = TextBuffer{};
        return reused;
    }
    return static_cast<TextBuffer*>(buf_alloc(sizeof(TextBuffer), "Buffer Header"));
}

// Releases nothing itself: storage the record owns must be freed beforehand, because the wipe
// drops the pointers. The wipe also comes before next is set, or it would cut the pool's chain.
void pool_buffer_record(TextBuffer* buffer) {
    *buffer = TextBuffer{};
    buffer->next = buffer_pool;
    buffer_pool = buffer;
}

// Both counters only count up, so a caller can keep a value and compare it later to learn that
// names changed or a buffer went away.
std::atomic<uint32_t> name_changes{0};
std::atomic<uint32_t> destroyed{0};

}  // namespace

uint32_t buf_namechanges() { return name_changes; }
uint32_t buf_destroyed() { return destroyed; }
void buf_countnamechange() { ++name_changes; }

TextBuffer* buf_find(const char* name) {
    for (TextBuffer* b = buf_first; b; b = b->next)
        if (std::strcmp(b->name, name) == 0) return b;
    return nullptr;
}

// A name already in the list gives back that buffer unchanged, so the defaults below apply to new
// buffers only.
TextBuffer* buf_create(const char* name) {
    if (TextBuffer* existing = buf_find(name)) return existing;
    TextBuffer* buffer = new_buffer_record();
    if (!buffer) return nullptr;
    buffer->name = buf_strdup(name);
    if (!buffer->name) {
        pool_buffer_record(buffer);
        return nullptr;
    }
    int capacity = buf_defaults.dictsize;
    if (capacity > 0) {
        buffer->dictbody =
            static_cast<PSDictEntry*>(buf_alloc(capacity * sizeof(PSDictEntry), "Dictionary"));
        // Running out of memory here is not fatal: the buffer goes on with a dictionary of
        // capacity 0.
        if (!buffer->dictbody) capacity = 0;
    }
    buffer->dict.entries = buffer->dictbody;
    buffer->dict.maxlength = capacity > 0 ? capacity : 0;
    // Undo starts off whatever the defaults say. While BUF_INMEMORY is set, buf_savemode refuses
    // the buffer and buf_autosaveall skips it.
    buffer->flags = (buf_defaults.flags & ~BUF_UNDO) | BUF_INMEMORY;
    buffer->margin = buf_defaults.margin;
    buffer->undosize = buf_defaults.undosize;
    // A size of 0 or -5 becomes 1, so the ring is never requested with no slots.
    if (buffer->undosize <= 0) {
        buffer->flags &= ~BUF_UNDO;
        buffer->undosize = 1;
    }
    buffer->undoring =
        static_cast<UndoRecord**>(buf_alloc(buffer->undosize * sizeof(UndoRecord*), "UNDO Stack"));
    buffer->next = buf_first;
    buf_first = buffer;
    buf_countnamechange();
    return buffer;
}

// Keeps the earliest change in reading order: with (5,10) stored, (5,3) and (4,80) replace it,
// while (7,0) leaves it alone.
void buf_markmodified(TextBuffer* buffer, int line, int column) {
    if (line < buffer->firstmodline ||
        (line == buffer->firstmodline && column < buffer->firstmodcol)) {
        buffer->firstmodline = line;
        buffer->firstmodcol = static_cast<int16_t>(column);
    }
}

// The copy goes in front of the target's old lines, which are deleted afterwards. With 3 source
// lines and 2 old ones, the target grows to 5 and the 2 lines from index 3 are removed.
int buf_dup(TextBuffer* source, TextBuffer* target) {
    target->flags = (target->flags & ~(BUF_UNDO | BUF_TEXINPUT)) | BUF_INMEMORY;
    int old_lines = target->lines;
    int n = source->lines;
    if (n > 0 && buf_insertlines(target, 0, n) != n) return 0;
    for (int i = 0; i < n; ++i) {
        const LineBody* from = buf_line(source, i);
        LineBody* copy;
        if (from->length == 0) {
            // Empty lines share two static bodies instead of allocating; softness is stored in the
            // body, hence one for each kind.
            copy = from->soft ? &buf_softemptyline : &buf_emptyline;
        } else {
            copy = buf_newlinebody(from->length);
            if (!copy) {
                PS_Message("ERROR buf_dup() ", "Out of memory");
                // Slots from i on have no copy yet: failing at i = 2 of n = 5 removes 3 slots.
                buf_deletelines(target, i, n - i);
                return 0;
            }
            std::memcpy(LineBody_text(copy), LineBody_text(from), from->length);
            copy->length = from->length;
            copy->soft = from->soft;
        }
        buf_lineslot(target, i) = copy;
    }
    if (old_lines > 0) {
        char text[96];
        std::snprintf(text, sizeof text, "ERROR: buf_dup extra lines %d < %d of ", n, old_lines);
        PS_Message(text, target->name);
        buf_deletelines(target, n, old_lines);
    }
    // The target's undo history describes text it no longer holds.
    buf_clearundo(target);
    target->flags &= ~BUF_MODIFIED;
    return 1;
}

// Softness counts too, so the same characters wrapped at other places compare as different.
bool buf_sametext(const TextBuffer* a, const TextBuffer* b) {
    if (a->lines != b->lines) return false;
    for (int i = 0; i < a->lines; ++i) {
        const LineBody* x = buf_line(a, i);
        const LineBody* y = buf_line(b, i);
        if (x->length != y->length || x->soft != y->soft ||
            std::memcmp(LineBody_text(x), LineBody_text(y), static_cast<size_t>(x->length)) != 0)
            return false;
    }
    return true;
}

// Compares addresses without reading through buffer, so a pointer to a killed buffer may be
// passed. Records are reused, so true can also mean a newer buffer at that address.
bool buf_islive(const TextBuffer* buffer) {
    for (const TextBuffer* b = buf_first; b; b = b->next)
        if (b == buffer) return true;
    return false;
}

namespace {

bool unlink_buffer(TextBuffer* buffer) {
    // p points at the link itself, so removing the first buffer needs no special case.
    for (TextBuffer** p = &buf_first; *p; p = &(*p)->next) {
        if (*p == buffer) {
            *p = buffer->next;
            ++destroyed;
            buf_countnamechange();
            return true;
        }
    }
    return false;
}

}  // namespace

// Views go first, then the file state, then the list entry, and only then the storage. Returns 2
// when the buffer was not in the list, with its storage left alone, and 0 when it was killed.
int buf_kill(TextBuffer* buffer) {
    PS_Message("INFO: Kill ", buffer->name);
    while (Viewport* view = buffer->views) {
        PS_Message("INFO: Kill View of Buffer ", buffer->name);
        // The window's destruction detaches the view; when there is no
        // window or the shell could not close it, detach it here so that
        // the loop always ends.
        if (!view->window || !buf_closeviewwindow(view) || buffer->views == view)
            buf_detachview(view);
    }
    buf_filedrop(buffer);
    if (!unlink_buffer(buffer)) return 2;
    buf_deletelines(buffer, 0, buffer->lines);
    // The line bodies were deleted first, while the chunks leading to them still existed.
    for (LineBody**& chunk : buffer->index) {
        buf_free(chunk);
        chunk = nullptr;
    }
    if (buffer->dict.entries != buffer->dictbody)
        PS_Message("ERROR: BUFFER Dictionary body has been reallocated ...", nullptr);
    // Frees the body buf_create allocated, even if the dictionary now points at another one.
    buf_free(buffer->dictbody);
    buffer->dict.entries = nullptr;
    buffer->dict.length = buffer->dict.maxlength = 0;
    buf_clearundo(buffer);
    buf_free(buffer->undoring);
    buf_free(buffer->name);
    pool_buffer_record(buffer);
    return 0;
}
