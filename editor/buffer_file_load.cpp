// Loading a file into a buffer, with the offer to recover an auto-save
// twin, and inserting a file into a buffer.
//
// The file is read in blocks cut after a line end and appended one by one,
// so that a file too large for the buffer keeps what fitted. Whether the
// buffer holds the whole file is checked by counting line ends: the
// insertion breaks an over-long line and a full buffer refuses the rest,
// and either shows as hard lines the file does not have.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/buf_alloc.h"
#include "editor/buffer_file.h"
#include "editor/buffer_file_conflict.h"
#include "editor/buffer_file_lineends.h"
#include "editor/buffer_file_leftovers.h"
#include "editor/buffer_file_text.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "ps/errors.h"
#include "ps/message.h"

namespace {

constexpr size_t kBlockSize = 1 << 20;

const char* const kRecoverCaption = "AutoRecovery Save";
const char* const kRecoverText =
    "Scrivla or Windows system has been damaged when editing\nthe file `%s'.\n\nHowever, there "
    "is AutoSave file which may be used to recover your work.\n\nDo you want to recover your "
    "work by loading this AutoSave file ?";
const char* const kPartialCaption = "I can't load entire file";
const char* const kKeptCaption = "Interrupted Save";
const char* const kKeptText =
    "A save of the file `%s' was interrupted, and the file may hold\npart of the new text and part "
    "of the old.\n\nThe old text was kept in a copy. Do you want to load the old text ?";

void end_of_buffer(TextBuffer* buffer, int* line, int* column) {
    *line = buffer->lines > 0 ? buffer->lines - 1 : 0;
    *column = buffer->lines > 0 ? buf_line(buffer, *line)->length : 0;
}

int append_bytes(TextBuffer* buffer, const char* bytes, size_t count) {
    int line, column, out_line;
    short out_column;
    end_of_buffer(buffer, &line, &column);
    MemorySource state;
    return buf_insertex(buffer, line, column,
                        buf_memorysource(&state, bytes, static_cast<int>(count)), 0, &out_line,
                        &out_column);
}

// How many of the count bytes can go into the buffer before the line
// limit: an insertion beyond it would be refused as a whole, and what fits
// should stay.
size_t fitting_lines(const TextBuffer* buffer, const char* bytes, size_t count) {
    int64_t room = BUF_MAX_LINES - (buffer->lines > 0 ? buffer->lines : 1);
    for (size_t i = 0; i < count; ++i) {
        bool end =
            bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= count || bytes[i + 1] != '\n'));
        if (end && --room < 0) return i > 0 && bytes[i] == '\n' && bytes[i - 1] == '\r' ? i - 1 : i;
    }
    return count;
}

int hard_lines(const TextBuffer* buffer) {
    int n = 0;
    for (int i = 0; i < buffer->lines; ++i)
        if (!buf_line(buffer, i)->soft) ++n;
    return n;
}

// Reads the descriptor to its end into the empty buffer, counting its
// line ends and noting their kinds. true when the buffer holds the whole
// file.
bool read_into(TextBuffer* buffer, int fd, LineEndCount* ends, LineEndKinds* kinds) {
    std::string pending;
    std::vector<char> block(kBlockSize);
    bool at_end = false, read_failed = false, inserted_all = true;
    while (!at_end && inserted_all) {
        ssize_t n = read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_failed = true;
        if (n <= 0)
            at_end = true;
        else
            pending.append(block.data(), static_cast<size_t>(n));
        size_t cut = pending.size();
        if (!at_end) {
            size_t lf = pending.rfind('\n');
            if (lf != std::string::npos) {
                cut = lf + 1;
            } else {
                if (pending.size() < kBlockSize) continue;
                // A CR LF pair must not be cut apart: hold a final CR back.
                if (pending.back() == '\r') --cut;
            }
        }
        if (cut == 0) continue;
        cut = fitting_lines(buffer, pending.data(), cut);
        if (cut == 0) {
            // Not one more line fits; the refused insertion says so.
            append_bytes(buffer, pending.data(), pending.size());
            inserted_all = false;
            break;
        }
        buf_countlineends(pending.data(), cut, ends, kinds);
        if (append_bytes(buffer, pending.data(), cut) != 0) inserted_all = false;
        pending.erase(0, cut);
    }
    if (read_failed || !inserted_all) return false;
    int expected = ends->total_bytes > 0 ? ends->lf + ends->crlf + ends->cr + 1 : 0;
    return hard_lines(buffer) == expected;
}

// The recorded file identity, time and size of the original file (also
// when the twin was read: what the twin replaces is the file's version).
void record_disk(TextBuffer* buffer, BufferFile* file) {
    if (file && buf_fileidentity(buffer->name, &file->disk)) {
        file->disk_known = true;
        buffer->filetime = static_cast<int32_t>(file->disk.mtime_sec);
        buffer->filesize = static_cast<int32_t>(file->disk.size);
    }
}

bool ask_recover(TextBuffer* buffer) {
    std::string twin = buf_autosavename(buffer);
    FileIdentity identity;
    if (twin.empty() || !buf_fileidentity(twin.c_str(), &identity) || !buf_isregular(identity))
        return false;
    if (buf_twinheld(buffer, twin)) {
        // Not what a crash left: the live work of a program still running.
        if (BufferFile* file = buf_filerecord(buffer)) file->twin_declined = true;
        PS_Message("INFO: The AutoSave file belongs to a program still running, not offered: ", twin.c_str());
        return false;
    }
    std::vector<char> text(std::strlen(kRecoverText) + std::strlen(buffer->name) + 1);
    std::snprintf(text.data(), text.size(), kRecoverText, buffer->name);
    if (buf_messagebox(text.data(), kRecoverCaption, 1, 2) == 1) return true;
    if (BufferFile* file = buf_filerecord(buffer)) file->twin_declined = true;
    PS_Message("WARNING: AutoSave file kept: ", twin.c_str());
    return false;
}

// The old text that a killed in-place save kept: loaded instead of the
// file when the user says so. Declined, it stays for a later load.
std::string ask_recover_kept(TextBuffer* buffer, const FileIdentity& identity) {
    std::string kept = buf_stalekeepcopy(buffer->name, identity.inode);
    if (kept.empty()) return "";
    std::vector<char> text(std::strlen(kKeptText) + std::strlen(buffer->name) + 1);
    std::snprintf(text.data(), text.size(), kKeptText, buffer->name);
    if (buf_messagebox(text.data(), kKeptCaption, 1, 2) == 1) return kept;
    if (BufferFile* file = buf_filerecord(buffer)) file->keep_declined = true;
    PS_Message("WARNING: The old text of an interrupted save is kept in: ", kept.c_str());
    return "";
}

void refuse_load(const char* name, int error) {
    PS_Message("ERROR: Can't load: ", name);
    std::string text = std::string(name) + ": " + std::strerror(error);
    buf_messagebox(text.c_str(), kPartialCaption, 0, 1);
}

}  // namespace

TextBuffer* buf_load(const char* name) {
    std::string canonical = name[0] == '*' ? std::string(name) : buf_canonicalname(name);
    if (TextBuffer* found = buf_find(canonical.c_str())) {
        buf_tofront(found);
        return found;
    }
    FileIdentity identity;
    bool exists = name[0] != '*' && buf_fileidentity(canonical.c_str(), &identity);
    if (exists && !buf_isregular(identity)) {
        // Folders, FIFOs and devices are no text to edit, and reading
        // /dev/zero or a FIFO would never end.
        refuse_load(canonical.c_str(), S_ISDIR(identity.mode) ? EISDIR : EINVAL);
        return nullptr;
    }
    TextBuffer* buffer = buf_create(canonical.c_str());
    if (!buffer) return nullptr;
    if (name[0] == '*') {
        buffer->flags = (buf_defaults.flags & ~BUF_UNDO) | BUF_NOFILE | BUF_BACKEDUP;
        return buffer;
    }
    BufferFile* file = buf_filerecord(buffer);
    if (file) file->disk_absent = !exists;
    // What a save killed in this folder left: its temporaries go, the old
    // text of a file written in place is offered back.
    buf_removestaletemps(canonical);
    bool from_twin = ask_recover(buffer);
    std::string kept = exists && !from_twin ? ask_recover_kept(buffer, identity) : "";
    bool recovered = from_twin || !kept.empty();
    std::string source = from_twin ? buf_autosavename(buffer) : !kept.empty() ? kept : canonical;
    if (!exists && !recovered) {
        buffer->flags = buf_defaults.flags | BUF_NOFILE | BUF_BACKEDUP;
        buffer->filetime = buffer->filesize = 0;
        buffer->firstmodline = 0;
        buffer->firstmodcol = 0;
        return buffer;
    }
    record_disk(buffer, file);
    FileIdentity twin;
    if (from_twin && exists && file && buf_fileidentity(source.c_str(), &twin) && !buf_twinbaseis(twin, identity)) {
        // Another program wrote the file after the twin's text was made
        // from it (or the user had declined to save over its version):
        // the first save asks before it writes over it.
        file->disk_foreign = true;
        PS_Message("WARNING: Changed by another program since its AutoSave file was made: ", canonical.c_str());
    }
    PS_Message("Load file: ", source.c_str());
    LineEndCount ends{};
    LineEndKinds kinds;
    bool whole = false;
    int fd = buf_openregular(source.c_str());
    if (fd >= 0) {
        whole = read_into(buffer, fd, &ends, &kinds);
        close(fd);
    }
    if (!whole) buf_messagebox(source.c_str(), kPartialCaption, 0, 1);
    // A file that ends in a line end gives no empty last line.
    if (buffer->lines > 0 && buf_line(buffer, buffer->lines - 1)->length == 0 &&
        !buf_line(buffer, buffer->lines - 1)->soft && ends.ends_with_lineend)
        buf_deletelines(buffer, buffer->lines - 1, 1);
    buffer->flags = buf_defaults.flags | (recovered ? BUF_MODIFIED : 0u);
    if (!exists) buffer->flags |= BUF_NOFILE;
    if (file) {
        file->lineends = buf_lineendstyle(ends);
        file->no_final_end = ends.total_bytes > 0 && !ends.ends_with_lineend;
        file->partial = !whole;
        if (whole) buf_keeplineends(file, buffer, kinds);
        if (ends.mixed())
            PS_Message("INFO: Mixed line ends, each line keeps its own: ", canonical.c_str());
    }
    if (!whole) {
        PS_Message("WARNING: File not loaded whole, read-only: ", canonical.c_str());
        buffer->flags = (buffer->flags & ~BUF_UNDO) | BUF_READONLY;
    } else if (exists && access(canonical.c_str(), W_OK) != 0) {
        PS_Message("WARNING: Readonly file: ", canonical.c_str());
        buffer->flags = (buffer->flags & ~BUF_UNDO) | BUF_READONLY;
    }
    buffer->firstmodline = buffer->lines;
    buffer->firstmodcol = 0;
    return buffer;
}

int buf_insertfile(TextBuffer* buffer, int line, int column, const char* path, int* out_line,
                   short* out_column) {
    int fd = buf_openregular(path);
    if (fd < 0) return errno == ENOENT ? PSE_undefinedfilename : PSE_invalidaccess;
    std::string bytes;
    bool ok = buf_readall(fd, &bytes);
    close(fd);
    if (!ok) return PSE_ioerror;
    if (bytes.size() > INT_MAX) return PSE_limitcheck;
    *out_line = line;
    *out_column = static_cast<short>(column);
    if (bytes.empty()) return 0;
    MemorySource state;
    return buf_insert(buffer, line, column,
                      buf_memorysource(&state, bytes.data(), static_cast<int>(bytes.size())),
                      out_line, out_column);
}
