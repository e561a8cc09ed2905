// Fuzz input as a file: the readers under test open paths and descriptors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "dvi/dvi_message.h"

// Keeps the input in an anonymous memory file that can be read by descriptor or opened by path for
// as long as the object lives.
class FuzzFile {
public:
    FuzzFile(const uint8_t* data, size_t size)
    {
        fd_ = memfd_create("pellix-fuzz", MFD_CLOEXEC);
        // A short write counts as failure too and leaves -1, so callers check fd() before using
        // the file.
        if (fd_ >= 0 && write(fd_, data, size) != static_cast<ssize_t>(size)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FuzzFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;
    int fd() const { return fd_; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_ = -1;
};

inline void Silence_DVI_Messages()
{
    DVI_Set_Message_Sink([](const std::string&, void*) {}, nullptr);
}
