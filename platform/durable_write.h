// Writing a user's file so that a crash or a power cut leaves either the
// old file or the whole new one, never an empty or partial file: the bytes
// go to a temporary beside the target, which is synced, renamed over the
// target, and then the folder is synced so that the rename itself lasts.
// Every program that writes a file a person keeps goes through here.
//
// A target that is a symbolic link stays one: the file it leads to is
// replaced. A target that is no regular file (a folder, a device, a FIFO)
// is refused with EINVAL, never replaced by a file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pellix::platform {

// The mode a plainly created file gets: 0666 less the umask (read without
// changing it, so that other threads never see a different umask).
mode_t plain_file_mode();

// The mode a file written to target gets: that of the file it replaces,
// else plain_file_mode().
mode_t target_file_mode(const std::string& target);

// The folder part of a path: "." when it has none, "/" for a top entry.
std::string folder_of(const std::string& path);

// The file a write to path reaches: path itself, or the end of its chain
// of symbolic links (a link to a missing file names the file to create).
// Empty, with errno ELOOP, when the chain does not end.
std::string written_file(std::string path);

// Writes all bytes to fd, retrying short writes and interrupted calls.
// false with errno set (EIO for a write that took nothing).
bool write_all(int fd, const void* bytes, std::size_t count);

// Makes the bytes of the file at path durable (through a descriptor of
// its own: fsync reaches the file whichever descriptor wrote it). false
// with errno set.
bool sync_file(const std::string& path);

// Makes every file of the file system holding path durable at once
// (syncfs): one sync for a set of many files whose writeback was started
// as each was written. false with errno set.
bool sync_file_system_of(const std::string& path);

// Starts writing a file's bytes to the disk without waiting for them, so
// that the sync that makes it durable later finds little left to do.
void start_writeback(int fd);

// Makes the entries of the folder holding path (a rename, a new name)
// durable. A file system that cannot sync folders counts as done. false
// with errno set.
bool sync_folder_of(const std::string& path);

// A file on its way to its name. Open creates the temporary
// "<target's folder>/<marker><pid>-XXXXXX<target's extension>"
// (owned_temporary.h: a later run removes what a killed one left), Commit
// puts it in place of the target whole, and a file never committed is
// removed.
class DurableFile {
public:
    DurableFile() = default;
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // false with errno set.
    bool Open(const std::string& target, const std::string& marker, mode_t mode);
    // Writes all bytes (retrying short writes); false with errno set.
    bool Write(const void* bytes, std::size_t count);
    // Empties the temporary for another attempt.
    bool Rewind();

    // How the temporary takes the target's name: rename(2) unless the
    // caller's own step (one that asks the user to retry, say) is given.
    // true when done, else false with errno set.
    using RenameStep = std::function<bool(const std::string& from, const std::string& to)>;

    // Whether Commit makes the file and the rename last, or leaves that
    // to the caller: a file written into an export's staging folder is
    // synced once by the staging, before it takes the output's name, and a
    // writer's own syncs of it only make the user wait.
    enum class Sync { kFileAndFolder, kByCaller };

    // Syncs (unless told), closes and renames the temporary over the
    // target, then syncs the folder (unless told). false with errno set;
    // the temporary is then gone.
    bool Commit(const RenameStep& rename_step = {}, Sync sync = Sync::kFileAndFolder);
    // Drops the temporary; the target stays as it was. errno is kept.
    void Discard();

    int fd() const { return fd_; }
    const std::string& temporary_path() const { return temporary_; }

private:
    std::string target_, temporary_;
    int fd_ = -1;
};

// The whole of a file written at once through a DurableFile (what a
// killed writer of the same marker left in that folder goes first). false
// with errno set.
bool durable_write_file(const std::string& target, std::string_view bytes, mode_t mode,
                        const std::string& marker);

// The same for a file written in pieces: `write` writes them through the
// DurableFile, and gives false (errno set) to leave the target as it was.
bool durable_write_pieces(const std::string& target, mode_t mode, const std::string& marker,
                          const std::function<bool(DurableFile&)>& write,
                          DurableFile::Sync sync = DurableFile::Sync::kFileAndFolder);

}  // namespace pellix::platform
