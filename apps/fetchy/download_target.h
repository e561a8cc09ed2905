// The places a download writes to. A file download goes into a temporary
// file beside the target (".fetchy-<pid>-XXXXXX", removed by a later
// download in the folder when a killed one left it) and replaces the
// target only when the download has succeeded, so a failed or cancelled
// download never leaves a partial file under the target's name, and an
// older file of that name survives the failure. A target that is a
// symbolic link stays one: the file it leads to is replaced.
#pragma once

#include <string>

#include "apps/fetchy/url_transfer.h"
#include "platform/durable_write.h"

namespace fetchy {

class FileTarget : public TransferSink {
public:
    explicit FileTarget(std::string path) : path_(std::move(path)) {}
    ~FileTarget() override;  // discards an uncommitted file
    FileTarget(const FileTarget&) = delete;
    FileTarget& operator=(const FileTarget&) = delete;

    // Creates the temporary file; false with a reason in *error.
    bool Open(std::string* error);
    bool Write(const char* data, std::size_t size) override;
    // Empties the file for another attempt.
    bool Rewind();
    // Puts the received file in place of the target; false with a reason.
    bool Commit(std::string* error);
    // Removes the temporary file.
    void Discard();

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string written_path_;  // path_, or the file its links lead to
    pellix::platform::DurableFile file_;
};

// The update check's reply: the first `capacity` bytes are kept, the rest
// is dropped.
class ReplyBuffer : public TransferSink {
public:
    explicit ReplyBuffer(std::size_t capacity) : capacity_(capacity) {}
    bool Write(const char* data, std::size_t size) override;
    void Clear() { text_.clear(); }
    const std::string& text() const { return text_; }

private:
    std::size_t capacity_;
    std::string text_;
};

// Counts and drops everything: a download without an output file.
class DiscardingTarget : public TransferSink {
public:
    bool Write(const char*, std::size_t) override { return true; }
};

}  // namespace fetchy
