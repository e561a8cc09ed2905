// Saving buffers. The new text never overwrites the only copy of the old:
// it is written to a temporary file beside the file, synced and renamed
// into place. A file with several hard links (or whose owner a new file
// could not keep) is written in place instead, with a synced copy of the
// old text kept until the new one is whole and put back when it is not.
// Both kinds of hidden file carry this process's id in their names (see
// buffer_file_leftovers.h), so that what a killed save leaves behind is
// cleaned up, or offered back, by the next load.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <string>

#include "editor/buffer_file.h"
#include "editor/buffer_file_backup.h"
#include "editor/buffer_file_conflict.h"
#include "editor/buffer_file_leftovers.h"
#include "editor/buffer_file_lineends.h"
#include "editor/buffer_file_text.h"
#include "editor/text_buffer.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "ps/errors.h"
#include "ps/message.h"

namespace {

struct SaveText {
    TextBuffer* buffer;
    uint8_t lineends;  // BUF_LINEENDS_*
    bool no_final_end;
    LineEndKinds ends;  // each hard line's own end, when the file mixes kinds
};

int error_id(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? PSE_invalidaccess : PSE_ioerror;
}

mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes the text from the start of fd, cuts the file there and syncs it.
bool write_synced(int fd, const SaveText& text) {
    if (!buf_writebuffer(text.buffer, fd, text.lineends, text.no_final_end, text.ends)) return false;
    off_t end = lseek(fd, 0, SEEK_CUR);
    return end >= 0 && ftruncate(fd, end) == 0 && fsync(fd) == 0;
}

bool close_checked(int fd, bool ok) {
    int error = errno;
    if (close(fd) != 0) return false;
    errno = error;
    return ok;
}

// Copies from's bytes over to's, in place, with from's modification time;
// used to put the old text back as it was, so that the file is still the
// version the buffer knows.
bool copy_in_place(const std::string& from, const std::string& to) {
    int in = buf_openregular(from.c_str());
    if (in < 0) return false;
    std::string bytes;
    FileIdentity kept;
    bool ok = buf_fileidentity(in, &kept) && buf_readall(in, &bytes);
    close(in);
    int out = ok ? open(to.c_str(), O_WRONLY | O_CLOEXEC) : -1;
    if (out < 0) return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {kept.mtime_sec, kept.mtime_nsec}};
    ok = buf_writeall(out, bytes.data(), bytes.size()) &&
         ftruncate(out, static_cast<off_t>(bytes.size())) == 0 && futimens(out, times) == 0 &&
         fsync(out) == 0;
    return close_checked(out, ok);
}

bool write_in_place(const std::string& target, const FileIdentity& old, const SaveText& text) {
    const std::string keep = buf_keepname(target, old.inode);
    if (!buf_copyfile(target, keep)) {
        int error = errno;
        unlink(keep.c_str());
        errno = error;
        return false;
    }
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        unlink(keep.c_str());
        errno = error;
        return false;
    }
    bool ok = close_checked(fd, write_synced(fd, text));
    int error = errno;
    if (ok || copy_in_place(keep, target)) {
        unlink(keep.c_str());
    } else {
        PS_Message("ERROR: The file could not be restored, its old text is in: ", keep.c_str());
    }
    errno = error;
    return ok;
}

// -1: the new file cannot keep the owner, write in place instead. Only a
// save the user waits for asks whether to retry a failed rename. With
// hold, a locked descriptor of the written file is kept there (the lock
// lasts as long as this process keeps it open).
int write_replacing(const std::string& target, const FileIdentity* owner, mode_t mode,
                    const SaveText& text, bool may_ask, int* hold = nullptr) {
    pellix::platform::DurableFile file;
    if (!file.Open(target, buf_tempmarker, mode)) return 0;
    if (owner && fchown(file.fd(), owner->owner, owner->group) != 0 &&
        (owner->owner != geteuid() || owner->group != getegid()))
        return -1;
    const auto rename_step = [may_ask](const std::string& from, const std::string& to) {
        return may_ask ? buf_renameretry(from, to) != 0 : rename(from.c_str(), to.c_str()) == 0;
    };
    // A change of owner may clear the mode's set-id bits: the mode goes last.
    if (fchmod(file.fd(), mode) != 0 || !write_synced(file.fd(), text)) return 0;
    int lock = hold ? fcntl(file.fd(), F_DUPFD_CLOEXEC, 0) : -1;
    if (lock >= 0 && flock(lock, LOCK_SH | LOCK_NB) != 0) {
        close(lock);
        lock = -1;
    }
    if (!file.Commit(rename_step)) {
        int error = errno;
        if (lock >= 0) close(lock);
        errno = error;
        return 0;
    }
    if (hold) *hold = lock;
    return 1;
}

// A twin the user declined at load may hold work of an earlier run: it is
// moved to a dated name before a new twin takes its place.
bool set_declined_twin_aside(BufferFile* file, const std::string& twin) {
    if (!file->twin_declined) return true;
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
    const std::string aside = twin + stamp;
    if (!buf_nameholds(twin, std::strlen(stamp)) || buf_pathexists(aside) ||
        rename(twin.c_str(), aside.c_str()) != 0) {
        if (buf_pathexists(twin)) {
            PS_Message("ERROR: No recovery copy, the AutoSave file kept from before is in the way: ",
                       twin.c_str());
            return false;
        }
    } else {
        PS_Message("INFO: The AutoSave file kept from before is now: ", aside.c_str());
    }
    file->twin_declined = false;
    return true;
}

const char* const kSaveFailedCaption = "I can't save the file";

// Why a save failed reaches the user in a box: every time for a save the
// user asked for, and for the saves nobody asked for (the timer, a switch
// to another program) once until a save of the buffer works again, so
// that a full disk does not bring a box a minute.
int fail_save(TextBuffer* buffer, SaveMode mode, const std::string& why, int error) {
    BufferFile* file = buffer->file;
    if (mode != SaveMode::unattended || !file || !file->failure_shown) {
        const std::string text = std::string(buffer->name) + "\n\n" + why +
                                 "\n\nYour text stays in the editor; the file on disk is as it was.";
        buf_messagebox(text.c_str(), kSaveFailedCaption, 0, 1);
        if (file && mode == SaveMode::unattended) file->failure_shown = true;
    }
    return error;
}

// message names the refusal in the log, why tells the user.
int refuse_save(TextBuffer* buffer, SaveMode mode, const char* message, const char* name, const char* why) {
    PS_Message(message, name);
    return fail_save(buffer, mode, why, PSE_invalidaccess);
}

}  // namespace

int buf_save(TextBuffer* buffer, int clean_twin, int crlf) {
    return buf_savemode(buffer, clean_twin, crlf, SaveMode::asking);
}

int buf_savemode(TextBuffer* buffer, int clean_twin, int crlf, SaveMode mode) {
    BufferFile* file = buffer->file;
    if (file && file->partial)
        return refuse_save(buffer, mode, "ERROR: Not saved, the file was not loaded whole: ", buffer->name,
                           "The file was not loaded whole, so saving would cut it.");
    if (buffer->flags & BUF_INMEMORY || buffer->name[0] == '*' || !buffer->name[0]) return PSE_invalidaccess;
    if (buffer->flags & BUF_READONLY)
        return refuse_save(buffer, mode, "ERROR: Not saved, the file is read-only: ", buffer->name,
                           "The file is read-only.");
    if (!(buffer->flags & BUF_MODIFIED)) return 0;
    PS_Message("INFO: Saving modified file: ", buffer->name);
    file = buf_filerecord(buffer);
    if (!file) return PSE_VMerror;
    // A name the file system cannot hold would be cut, and a cut name could
    // be the file itself.
    bool backup_named =
        buf_backupcopies < 0 || !buf_backupname(buffer, buf_backupcopies <= 1 ? -1 : 1, 0).empty();
    if (buf_autosavename(buffer).empty() || !backup_named)
        return refuse_save(buffer, mode, "ERROR: File name too long for its backup: ", buffer->name,
                           "The file name is too long for its backup.");
    std::string target = buf_linktarget(buffer->name);
    if (target.empty())
        return refuse_save(buffer, mode, "ERROR: Too many symbolic links: ", buffer->name,
                           "Its name leads through too many symbolic links.");
    FileIdentity old;
    bool exists = buf_fileidentity(target.c_str(), &old);
    if (exists && !buf_isregular(old))
        return refuse_save(buffer, mode, "ERROR: Not a regular file: ", target.c_str(),
                           "It is not a regular file.");
    if (mode == SaveMode::unattended && !exists && file->disk_known) {
        // Another program deleted the file or renamed it away: a save
        // nobody asked for does not bring it back behind the user's back.
        PS_Message("WARNING: Deleted or renamed by another program since it was loaded or saved: ",
                   target.c_str());
        return buf_resolveconflict(buffer, -1, false);
    }
    if (mode != SaveMode::overwriting && buf_changedelsewhere(file, exists, old)) {
        PS_Message("WARNING: Changed by another program since it was loaded or saved: ", target.c_str());
        const bool ask = mode == SaveMode::asking;
        return buf_resolveconflict(buffer, ask ? buf_askconflict(buffer, old) : -1, ask);
    }
    if (mode == SaveMode::overwriting && exists && buf_changedelsewhere(file, exists, old)) {
        // The other program's text is not lost: it becomes the backup.
        PS_Message(buf_backupcopies >= 0 ? "INFO: Saving over the other program's text, kept as the backup: "
                                         : "INFO: Saving over the other program's text: ",
                   target.c_str());
        buffer->flags &= ~BUF_BACKEDUP;
    }
    if (!(buffer->flags & BUF_BACKEDUP)) {
        std::string why;
        if (!buf_makebackup(buffer, target, &why)) return fail_save(buffer, mode, why, PSE_invalidaccess);
        buffer->flags |= BUF_BACKEDUP;
    }

    if (!file->lineends) file->lineends = crlf ? BUF_LINEENDS_CRLF : BUF_LINEENDS_LF;
    SaveText text{buffer, file->lineends, file->no_final_end,
                  buf_lineendsforwrite(file, buffer, file->lineends)};
    int written = exists && old.links > 1
                      ? -1
                      : write_replacing(target, exists ? &old : nullptr,
                                        exists ? old.mode & 07777 : new_file_mode(), text,
                                        mode != SaveMode::unattended);
    if (written < 0) written = write_in_place(target, old, text);
    if (!written) {
        int error = errno;
        std::string why = target + ": " + pellix::platform::failure_cause(error);
        PS_Message("ERROR: Can't save file: ", why.c_str());
        return fail_save(buffer, mode, "It could not be written: " + pellix::platform::failure_cause(error),
                         error_id(error));
    }
    if (buf_fileidentity(target.c_str(), &file->disk)) {
        file->disk_known = true;
        buffer->filetime = static_cast<int32_t>(file->disk.mtime_sec);
        buffer->filesize = static_cast<int32_t>(file->disk.size);
    }
    buffer->flags &= ~(BUF_MODIFIED | BUF_NOFILE);
    file->disk_absent = false;
    file->disk_foreign = false;
    file->failure_shown = false;
    // The next save matches against the file as written now.
    if (!text.ends.empty()) buf_keeplineends(file, buffer, text.ends);
    if (clean_twin && !file->twin_declined) buf_cleanautosave(buffer);
    // The old text a killed save left is no longer needed: the file is
    // whole again, with the text the user chose.
    if (file->disk_known && !file->keep_declined) {
        const std::string kept = buf_stalekeepcopy(target, file->disk.inode);
        if (!kept.empty()) unlink(kept.c_str());
    }
    return 0;
}

int buf_saveall(int clean_twin, int crlf) {
    int saved = 0;
    for (TextBuffer* b = buf_first; b; b = b->next) {
        if ((b->flags & BUF_MODIFIED) && !(b->flags & (BUF_INMEMORY | BUF_READONLY)) &&
            buf_savemode(b, clean_twin, crlf, SaveMode::unattended) == 0)
            ++saved;
    }
    return saved;
}

int buf_writeautosave(TextBuffer* buffer) {
    BufferFile* file = buf_filerecord(buffer);
    const std::string twin = buf_autosavename(buffer);
    if (!file || twin.empty()) return 0;
    if (buf_twinheld(buffer, twin)) {
        PS_Message("ERROR: Can't write the AutoSave file, another running program keeps its recovery copy there: ",
                   twin.c_str());
        return 0;
    }
    if (!set_declined_twin_aside(file, twin)) return 0;
    FileIdentity own;
    // The copy is as private as the file.
    const mode_t mode = buf_fileidentity(buffer->name, &own) ? own.mode & 0666 : new_file_mode();
    const uint8_t ends = file->lineends ? file->lineends : uint8_t{BUF_LINEENDS_LF};
    SaveText text{buffer, ends, file->no_final_end, buf_lineendsforwrite(file, buffer, ends)};
    int hold = -1;
    if (write_replacing(twin, nullptr, mode, text, false, &hold) != 1) {
        const std::string why = twin + ": " + pellix::platform::failure_cause(errno);
        PS_Message("ERROR: Can't write the AutoSave file: ", why.c_str());
        return 0;
    }
    // The lock tells a program that loads the file later that this copy is
    // live work, not what a crash left.
    buf_releasetwin(file);
    file->twin_hold = hold;
    buf_stamptwinbase(twin, file);
    file->twin_current = true;
    file->twin_edits = buffer->edits;
    PS_Message("INFO: AutoSave file written: ", twin.c_str());
    return 1;
}

int buf_autosaveall() {
    int written = 0;
    for (TextBuffer* b = buf_first; b; b = b->next) {
        if (!(b->flags & BUF_MODIFIED) || (b->flags & (BUF_INMEMORY | BUF_READONLY)) ||
            !b->name[0] || b->name[0] == '*' || (b->file && b->file->partial))
            continue;
        if (b->file && b->file->twin_current && b->file->twin_edits == b->edits) continue;
        written += buf_writeautosave(b);
    }
    return written;
}
