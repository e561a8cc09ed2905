// The file record of a buffer and the names derived from the buffer's
// name: the auto-save twin and the backups.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "editor/buf_alloc.h"
#include "editor/buffer_file.h"
#include "editor/buffer_file_lineends.h"
#include "editor/text_buffer.h"
#include "ps/errors.h"
#include "ps/message.h"

// Creates a buffer's file record on first demand, tears it down again, and builds twin and backup
// names afresh from buffer->name on each call. An empty name means there is none, as for names
// starting with '*' or too long with the suffix. The record's twin_hold is an open descriptor on
// the buffer's own twin, and a flock probe uses it to tell that twin from one another program
// holds. Cleaning a twin therefore has to run while the record and its descriptor still exist.
int32_t buf_backupcopies = 1000;

namespace {

std::string twin_suffix = "-AutoSave";
const char* const kBackupSuffix = ".Backup";
// ".Backup-YYYYMMDD-HHMMSS" and one letter.
constexpr size_t kDatedSuffixLength = 24;

}  // namespace

BufferFile* buf_filerecord(TextBuffer* buffer) {
    if (!buffer->file) {
        buffer->file = static_cast<BufferFile*>(buf_alloc(sizeof(BufferFile), "Buffer File"));
        // Descriptor 0 is valid, so "no twin held" has to be -1; otherwise buf_releasetwin would
        // close a descriptor that isn't the twin's. On a failed allocation the result is null, and
        // a later call tries again.
        if (buffer->file) buffer->file->twin_hold = -1;
    }
    return buffer->file;
}

void buf_releasetwin(BufferFile* file) {
    if (!file || file->twin_hold < 0) return;
    close(file->twin_hold);
    file->twin_hold = -1;
}

void buf_filedrop(TextBuffer* buffer) {
    // A modified buffer's twin may hold work that exists nowhere else, and
    // a declined twin was set aside by the user: both stay.
    bool declined = buffer->file && buffer->file->twin_declined;
    // This must come before the release and the free: buf_cleanautosave needs twin_hold to
    // recognise the buffer's own twin.
    if (!declined && !(buffer->flags & BUF_MODIFIED) && buffer->name && buffer->name[0] != '*')
        buf_cleanautosave(buffer);
    buf_releasetwin(buffer->file);
    buf_droplineends(buffer->file);
    buf_free(buffer->file);
    buffer->file = nullptr;
}

void buf_tofront(TextBuffer* buffer) {
    // p points at the link that leads to the buffer, so unlinking the first buffer needs no
    // special case. A buffer not in the list changes nothing.
    for (TextBuffer** p = &buf_first; *p; p = &(*p)->next) {
        if (*p == buffer) {
            *p = buffer->next;
            buffer->next = buf_first;
            buf_first = buffer;
            return;
        }
    }
}

// Applies to every buffer at once, since names are not stored; a twin written under the former
// suffix is no longer found.
void buf_settwinsuffix(const char* suffix) { twin_suffix = suffix; }

std::string buf_autosavename(TextBuffer* buffer) {
    std::string name = buffer->name;
    if (name.empty() || name[0] == '*' || !buf_nameholds(name, twin_suffix.size())) return "";
    return name + twin_suffix;
}

bool buf_twinheld(TextBuffer* buffer, const std::string& twin) {
    // O_NONBLOCK keeps a FIFO of that name from blocking the open, and O_NOFOLLOW makes a symbolic
    // link fail, which counts as not held.
    int fd = open(twin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    FileIdentity now;
    const BufferFile* file = buffer->file;
    FileIdentity ours;
    // This buffer's own copy: held, but by the buffer itself.
    bool own = file && file->twin_hold >= 0 && buf_fileidentity(fd, &now) &&
               buf_fileidentity(file->twin_hold, &ours) && now.inode == ours.inode &&
               now.device == ours.device;
    // flock conflicts even between two opens in one process, so the buffer's own lock would look
    // foreign without the test above. If the probe gets the lock, closing fd gives it back.
    bool held = !own && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

int buf_cleanautosave(TextBuffer* buffer) {
    std::string twin = buf_autosavename(buffer);
    if (twin.empty() || !buf_pathexists(twin)) return 0;
    if (buf_twinheld(buffer, twin)) return 0;
    if (buffer->file) buffer->file->twin_current = false;
    buf_releasetwin(buffer->file);
    PS_Message("INFO: Cleaning autosave file: ", twin.c_str());
    if (unlink(twin.c_str()) != 0) PS_Message("ERROR: Can't clean autosave file: ", twin.c_str());
    return 0;
}

std::string buf_backupname(TextBuffer* buffer, int attempt, int64_t when) {
    std::string name = buffer->name;
    if (name.empty() || name[0] == '*') return "";
    // A negative attempt asks for the undated name, 0 for the dated one, and higher ones add a
    // letter: 1 gives 'B', 25 'Z', 26 'A'.
    if (attempt < 0)
        return buf_nameholds(name, std::char_traits<char>::length(kBackupSuffix))
                   ? name + kBackupSuffix
                   : "";
    // The stamp takes 8 + 8 + 1 + 6 = 23 characters; the letter's place is reserved even when
    // attempt is 0.
    if (!buf_nameholds(name, kDatedSuffixLength)) return "";
    time_t t = static_cast<time_t>(when);
    struct tm local;
    localtime_r(&t, &local);
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".Backup-%4d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string out = name + suffix;
    if (attempt > 0) out += static_cast<char>('A' + attempt % 26);
    return out;
}

int buf_rename(TextBuffer* buffer, const char* name) {
    std::string canonical = name[0] == '*' ? std::string(name) : buf_canonicalname(name);
    if (TextBuffer* existing = buf_find(canonical.c_str())) {
        buf_tofront(existing);
        return PSE_ioerror;
    }
    // Copied before the old name is freed, so a failed allocation leaves the buffer as it was.
    char* copy = buf_strdup(canonical.c_str());
    if (!copy) {
        return PSE_VMerror;
    }
    buf_free(buffer->name);
    buffer->name = copy;
    buf_countnamechange();
    // The buffer now stands for another file: what was known of the old one
    // no longer holds, and whatever the new name holds gets a backup first.
    if (BufferFile* file = buffer->file) {
        file->disk_known = false;
        file->disk_absent = false;
        file->disk_foreign = false;
        file->asked_known = false;
        file->twin_declined = false;
        file->twin_current = false;
        buf_releasetwin(file);
    }
    // With disk_known false as well, a zero time keeps buf_reloadchanged from reporting an error
    // while the new name has no file yet.
    buffer->filetime = 0;
    buffer->filesize = 0;
    buffer->flags &= ~BUF_BACKEDUP;
    return 0;
}
