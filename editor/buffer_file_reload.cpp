// Keeping buffers in step with files that other programs change: the
// recorded identity of each file, and the reload in place that replaces
// only the text from the first difference on, as one undoable edit.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/buf_alloc.h"
#include "editor/buffer_file.h"
#include "editor/buffer_file_conflict.h"
#include "editor/buffer_file_lineends.h"
#include "editor/buffer_file_text.h"
#include "editor/editing.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"
#include "editor/viewport.h"
#include "ps/message.h"

namespace {

BufferFileHooks hooks{nullptr, nullptr};

void record(TextBuffer* buffer, BufferFile* file, const FileIdentity& identity) {
    if (file) {
        file->disk = identity;
        file->disk_known = true;
        file->disk_foreign = false;
    }
    buffer->filetime = static_cast<int32_t>(identity.mtime_sec);
    buffer->filesize = static_cast<int32_t>(identity.size);
}

// The buffer now holds bytes, the file's text.
void record_text(TextBuffer* buffer, BufferFile* file, const std::string& bytes) {
    if (!file) return;
    LineEndCount ends{};
    LineEndKinds kinds;
    buf_countlineends(bytes.data(), bytes.size(), &ends, &kinds);
    if (ends.lf + ends.crlf + ends.cr > 0) file->lineends = buf_lineendstyle(ends);
    file->no_final_end = !bytes.empty() && !ends.ends_with_lineend;
    buf_keeplineends(file, buffer, kinds);
}

// Replaces the buffer's text from (line, column) on by bytes from offset
// on. The new text goes in first, so a refused insertion changes nothing.
bool replace_tail(TextBuffer* buffer, int line, int column, const std::string& bytes,
                  size_t offset) {
    int end_line = line;
    short end_column = static_cast<short>(column);
    if (offset < bytes.size()) {
        MemorySource state;
        ByteSource source = buf_memorysource(&state, bytes.data() + offset,
                                             static_cast<int>(bytes.size() - offset));
        if (buf_insertex(buffer, line, column, source, 0, &end_line, &end_column) != 0)
            return false;
    }
    if (buffer->lines > 0) {
        int last = buffer->lines - 1;
        buf_delete(buffer, end_line, end_column, last, buf_line(buffer, last)->length);
    }
    // As after loading: a final line end gives no empty last line, and an
    // empty file no line at all.
    int last = buffer->lines - 1;
    if (last >= 0 && buf_line(buffer, last)->length == 0 && !buf_line(buffer, last)->soft) {
        if (last > 0 && !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) {
            buf_delete(buffer, last - 1, buf_line(buffer, last - 1)->length, last, 0);
        } else if (bytes.empty()) {
            buf_deletelines(buffer, 0, buffer->lines);
            buf_unrecordededit(buffer);
        }
    }
    return true;
}

void move_cursors(TextBuffer* buffer, int line, int column) {
    for (Viewport* view = buffer->views; view; view = view->next) {
        TextPos& c = view->cursor;
        if (c.line > line || (c.line == line && c.column > column)) {
            int l = line, col = column;
            buf_normalise(buffer, &l, &col);
            c.line = l;
            c.column = static_cast<int16_t>(col);
            if (hooks.update_view) hooks.update_view(view);
        }
    }
}

}  // namespace

void buf_SetFileHooks(const BufferFileHooks& h) { hooks = h; }

int buf_stat(TextBuffer* buffer) {
    FileIdentity identity;
    if (!buf_fileidentity(buffer->name, &identity)) return 0;
    record(buffer, buf_filerecord(buffer), identity);
    return 1;
}

int buf_reload(TextBuffer* buffer) {
    PS_Message("INFO: Reloading changed file: ", buffer->name);
    int fd = buf_openregular(buffer->name);
    if (fd < 0) return 0;
    FileIdentity identity;
    std::string bytes;
    bool ok = buf_fileidentity(fd, &identity) && buf_readall(fd, &bytes);
    close(fd);
    if (!ok) {
        PS_Message("ERROR: Can't read the file: ", buffer->name);
        return 0;
    }
    BufferFile* file = buf_filerecord(buffer);
    int line, column;
    size_t offset;
    if (!buf_firstdifference(buffer, bytes, &line, &column, &offset)) {
        record(buffer, file, identity);
        record_text(buffer, file, bytes);
        return 0;
    }
    uint32_t flags = buffer->flags;
    // The reload is one undo step of its own.
    buf_groupundo(buffer);
    if (!replace_tail(buffer, line, column, bytes, offset)) {
        // The buffer is unchanged but no longer the file's text: saving it
        // would throw away what the other program wrote.
        PS_Message("ERROR: Can't reload file, the buffer is now read-only: ", buffer->name);
        if (file) file->partial = true;
        buffer->flags = (buffer->flags & ~BUF_UNDO) | BUF_READONLY;
        return 0;
    }
    buf_groupundo(buffer);
    buffer->flags = flags & ~BUF_MODIFIED;
    record(buffer, file, identity);
    record_text(buffer, file, bytes);
    int l, c;
    size_t o;
    if (buf_firstdifference(buffer, bytes, &l, &c, &o)) {
        // Lines too long or too many: what the buffer holds is not the file.
        PS_Message("WARNING: File not loaded whole, read-only: ", buffer->name);
        if (file) file->partial = true;
        buffer->flags = (buffer->flags & ~BUF_UNDO) | BUF_READONLY;
    }
    move_cursors(buffer, line, column);
    return 1;
}

int buf_reloadchanged() {
    int reloaded = 0;
    for (TextBuffer* b = buf_first; b; b = b->next) {
        if ((b->flags & BUF_INMEMORY) || !b->name[0] || b->name[0] == '*') continue;
        BufferFile* file = b->file;
        FileIdentity identity;
        if (!buf_fileidentity(b->name, &identity)) {
            if (b->filetime != 0 || (file && file->disk_known))
                PS_Message("ERROR: Can't access the file: ", b->name);
            continue;
        }
        if (file && file->disk_known && buf_sameversion(file->disk, identity)) continue;
        if (b->flags & BUF_MODIFIED) {
            // Both sides changed: the user decides, once for each version
            // of the file. Without an answer the next save asks again.
            if (file && file->asked_known && buf_sameversion(file->asked, identity)) continue;
            int answer = buf_askconflict(b, identity);
            if (answer < 0) continue;
            if (buf_resolveconflict(b, answer, true) == 0 && answer == BUF_CONFLICT_RELOAD)
                ++reloaded;
            continue;
        }
        reloaded += buf_reloadinvalidate(b);
    }
    return reloaded;
}

int buf_reloadinvalidate(TextBuffer* buffer) {
    if (buf_reload(buffer) != 1) return 0;
    if (hooks.invalidate) hooks.invalidate(buffer, buffer->firstmodline);
    return 1;
}
