/*
 * Stores what a download receives. FileTarget finds the file to replace, then passes writes,
 * rewinds, commit and discard on to its DurableFile; ReplyBuffer gathers bytes in memory up to a
 * capacity. Open has to succeed before Write, and the destructor's Discard covers each path that
 * never reaches Commit.
 */
#include "apps/fetchy/download_target.h"

#include <cerrno>
#include <cstring>

#include "platform/durable_write.h"
#include "platform/owned_temporary.h"

namespace fetchy {
namespace {

std::string SystemText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

using pellix::platform::folder_of;

constexpr const char* kTemporaryMarker = ".fetchy-";

}  // namespace

FileTarget::~FileTarget() {
    Discard();
}

bool FileTarget::Open(std::string* error) {
    written_path_ = pellix::platform::written_file(path_);
    if (written_path_.empty()) {
        *error = SystemText(path_);
        return false;
    }
    // What downloads killed in this folder left behind goes first.
    pellix::platform::remove_stale_temporaries(folder_of(written_path_), kTemporaryMarker);
    if (!file_.Open(written_path_, kTemporaryMarker, pellix::platform::plain_file_mode())) {
        *error = SystemText(path_);
        return false;
    }
    return true;
}

bool FileTarget::Write(const char* data, std::size_t size) {
    return file_.Write(data, size);
}

bool FileTarget::Rewind() {
    return file_.Rewind();
}

bool FileTarget::Commit(std::string* error) {
    // A file that is not on the disk in full must not replace the target.
    if (!file_.Commit()) {
        *error = SystemText(path_);
        return false;
    }
    return true;
}

void FileTarget::Discard() {
    file_.Discard();
}

bool ReplyBuffer::Write(const char* data, std::size_t size) {
    // This cannot wrap below zero, because the append never takes more than the room left. With a
    // capacity of 4096 and 4000 bytes held, a piece of 200 adds 96.
    const std::size_t room = capacity_ - text_.size();
    text_.append(data, size < room ? size : room);
    return true;
}

}  // namespace fetchy
