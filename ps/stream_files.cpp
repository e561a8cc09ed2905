// Disk files and gzip-compressed files as streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ps/errors.h"
#include "ps/message.h"
#include "ps/popen.h"
#include "ps/safe_mode.h"
#include "ps/stream.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

int PS_LastPipeExitCode = 0;

namespace {

std::string normalized(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

FILE* file_of(PSStream* s) { return static_cast<FILE*>(s->private_data); }

// A written disk or gzip stream keeps the error of its first failed write
// in state[0], so that its close can say why (a full disk, say) after
// later calls have changed errno, and the failure is posted once, not for
// every buffer that follows.
constexpr int WRITE_ERROR = 0;

void note_write_error(PSStream* s, const char* message) {
    if (s->state[WRITE_ERROR]) return;
    s->state[WRITE_ERROR] = errno ? errno : EIO;
    PS_Message(message, nullptr);
}

// -1 with errno the stream's first write error when there was one (else
// the error of the close itself), 0 when every byte reached the file.
int close_result(PSStream* s, bool close_failed) {
    if (s->state[WRITE_ERROR]) {
        errno = static_cast<int>(s->state[WRITE_ERROR]);
        return -1;
    }
    return close_failed ? -1 : 0;
}

// Document content opens regular files only: a FIFO would block the
// renderer before any time limit could stop it, and a device (/dev/zero,
// a terminal) never ends. The file is opened without blocking and looked
// at through the descriptor, so nothing can be swapped in between.
int open_regular(const std::string& path, const char* mode) {
    const bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (reading) flags |= O_RDONLY;
    else if (mode[0] == 'r') flags |= O_RDWR;
    else flags |= (std::strchr(mode, '+') ? O_RDWR : O_WRONLY) | O_CREAT | (mode[0] == 'a' ? O_APPEND : O_TRUNC);
    // A FIFO or device is refused before truncating it (O_TRUNC does not
    // touch them, but the check comes first all the same).
    const int fd = open(path.c_str(), flags & ~O_TRUNC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ((flags & O_TRUNC) && ftruncate(fd, 0) != 0) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

FILE* open_file(const std::string& path, const char* mode) {
    if (!PS_SafeMode()) return std::fopen(path.c_str(), mode);
    const int fd = open_regular(path, mode);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, mode);
    if (!f && fd >= 0) close(fd);
    return f;
}

gzFile open_gz_file(const std::string& path, const char* mode) {
    if (!PS_SafeMode()) return gzopen(path.c_str(), mode);
    const int fd = open_regular(path, mode);
    gzFile f = fd < 0 ? nullptr : gzdopen(fd, mode);
    if (!f && fd >= 0) close(fd);
    return f;
}
gzFile gz_of(PSStream* s) { return static_cast<gzFile>(s->private_data); }

int disk_refill(PSStream* s) {
    size_t n = std::fread(s->start, 1, PS_STREAM_BUFFER, file_of(s));
    s->cur = s->start;
    s->end = s->start + n;
    s->position_base += static_cast<int32_t>(n);
    return static_cast<int>(n);
}

int disk_flush(PSStream* s) {
    size_t pending = static_cast<size_t>(s->cur - s->start);
    size_t written = pending ? std::fwrite(s->start, 1, pending, file_of(s)) : 0;
    if (std::ferror(file_of(s))) written = 0;
    s->position_base += static_cast<int32_t>(written);
    s->cur = s->start;
    s->end = s->start + PS_STREAM_BUFFER;
    if (written < pending) {
        note_write_error(s, "ERROR in writing of PS file");
        return -1;
    }
    return 0;
}

int disk_seek(PSStream* s, int32_t offset) {
    if (!(s->flags & PS_STREAM_NOWRITE) && disk_flush(s) == -1) return -1;
    if (offset < 0 || std::fseek(file_of(s), offset, SEEK_SET) != 0) return -1;
    s->cur = s->end = s->start;
    s->position_base = offset;
    if (!(s->flags & PS_STREAM_NOWRITE)) {
        s->end = s->start + PS_STREAM_BUFFER;
        s->position_base = offset + PS_STREAM_BUFFER;
    }
    return 0;
}

int disk_close(PSStream* s) {
    // A write that failed earlier leaves the error flag; stdio may have
    // dropped its buffer since, so fclose alone would not tell.
    if (std::ferror(file_of(s)) && !s->state[WRITE_ERROR]) s->state[WRITE_ERROR] = EIO;
    const bool close_failed = std::fclose(file_of(s)) != 0;
    const int error = errno;
    pellix::xfree(s->name, "PS_file");
    s->name = nullptr;
    s->private_data = nullptr;
    errno = error;
    return close_result(s, close_failed);
}

int pipe_close(PSStream* s) {
    // Unwritten bytes show up as a stream error before the child is reaped.
    bool failed = std::ferror(file_of(s)) != 0 || std::fflush(file_of(s)) != 0;
    PS_LastPipeExitCode = PS_pclose(file_of(s));
    pellix::xfree(s->name, "PS_pipefile");
    s->name = nullptr;
    s->private_data = nullptr;
    return failed ? -1 : 0;
}

int gz_refill(PSStream* s) {
    int n = gzread(gz_of(s), s->start, PS_STREAM_BUFFER);
    if (n < 0) n = 0;
    s->cur = s->start;
    s->end = s->start + n;
    s->position_base += n;
    return n;
}

int gz_flush(PSStream* s) {
    unsigned pending = static_cast<unsigned>(s->cur - s->start);
    int written = pending ? gzwrite(gz_of(s), s->start, pending) : 0;
    if (written > 0) s->position_base += written;
    s->cur = s->start;
    s->end = s->start + PS_STREAM_BUFFER;
    if (written < static_cast<int>(pending)) {
        note_write_error(s, "ERROR in writing of GZIP file");
        return -1;
    }
    return 0;
}

int gz_close(PSStream* s) {
    const bool close_failed = gzclose(gz_of(s)) != Z_OK;
    const int error = errno;
    pellix::xfree(s->name, "GZ_file");
    s->name = nullptr;
    s->private_data = nullptr;
    errno = error;
    return close_result(s, close_failed);
}

// Sets up an opened slot the way disk and gzip files share: reading
// streams start empty at position 0; writing ones start with a whole
// buffer of room and a base of 256, so that base - (end - cur) counts the
// bytes written.
void open_slot(PSStream& s, const std::string& path, bool reading, void* handle) {
    s.private_data = handle;
    s.name = pellix::xstrdup(path.c_str());
    s.level = static_cast<int16_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    if (reading) {
        s.flags = PS_STREAM_NOWRITE;
        s.position_base = 0;
    } else {
        s.flags = PS_STREAM_NOREAD;
        s.end = s.start + PS_STREAM_BUFFER;
        s.position_base = PS_STREAM_BUFFER;
    }
}

}  // namespace

int32_t PS_file(const char* path, const char* mode, int* index) {
    int slot = PS_newfile("PS_file");
    if (slot < 0) return PSE_limitcheck;
    std::string p = normalized(path);
    FILE* f = open_file(p, mode);
    if (!f) return PSE_undefinedfilename;  // the slot stays free: its level was never set
    PSStream& s = PS_FileTable[slot];
    open_slot(s, p, mode[0] == 'r', f);
    s.refill = disk_refill;
    s.flush = disk_flush;
    s.close = disk_close;
    s.seek = disk_seek;
    *index = slot;
    return 0;
}

int32_t GZ_file(const char* path, const char* mode, int* index) {
    int slot = PS_newfile("GZ_file");
    if (slot < 0) return PSE_limitcheck;
    std::string p = normalized(path);
    gzFile f = open_gz_file(p, mode);
    if (!f) return PSE_undefinedfilename;
    PSStream& s = PS_FileTable[slot];
    open_slot(s, p, mode[0] == 'r', f);
    s.refill = gz_refill;
    s.flush = gz_flush;
    s.close = gz_close;
    *index = slot;
    return 0;
}

int32_t PS_pipefile(const char* command, const char* mode, int* index) {
    int slot = PS_newfile("PS_pipefile");
    if (slot < 0) return PSE_limitcheck;
    std::string c = normalized(command);
    FILE* f = PS_popen(c.c_str(), mode);
    if (!f) {
        PS_Message("ERROR: popen: ", PS_PopenError());
        return PSE_undefinedfilename;
    }
    PSStream& s = PS_FileTable[slot];
    open_slot(s, c, mode[0] == 'r', f);
    s.level = static_cast<int16_t>(PS_SaveLevel());
    s.refill = disk_refill;
    s.flush = disk_flush;
    s.close = pipe_close;
    *index = slot;
    return 0;
}
