// The file layer under loading and saving buffers: plain POSIX calls with
// every result checked, so that a failing write, close, rename or fsync is
// seen as a failure, and a hook through which tests make writes fail.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// What identifies one version of a file: a change of any of these means
// another program wrote or replaced it.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    int64_t size;
    int64_t mtime_sec;
    int64_t mtime_nsec;
    mode_t mode;
    uid_t owner;
    gid_t group;
    nlink_t links;
};

// stat(2) of the path, following links. false when it cannot be examined.
bool buf_fileidentity(const char* path, FileIdentity* out);
bool buf_fileidentity(int fd, FileIdentity* out);
bool buf_sameversion(const FileIdentity& a, const FileIdentity& b);
bool buf_isregular(const FileIdentity& identity);
// true when something (a file, a folder, a dangling link) has that name.
bool buf_pathexists(const std::string& path);

// The writer every save uses; tests replace it to simulate a full disk or
// an I/O error. Same contract as write(2).
using BufWriteHook = ssize_t (*)(int fd, const void* bytes, size_t count);
BufWriteHook buf_SetFileWriteHook(BufWriteHook hook);

// Writes all bytes (retrying short writes). false with errno set.
bool buf_writeall(int fd, const void* bytes, size_t count);

// Reads the whole file of a descriptor. false with errno set; what was
// read stays in *out.
bool buf_readall(int fd, std::string* out);

// Opens a file for reading when it is a regular file: -1 with errno set
// otherwise (EISDIR for a folder, EINVAL for a FIFO or device). Never
// blocks on a FIFO.
int buf_openregular(const char* path);

// The final target of a chain of symbolic links (the path itself when it
// is no link or does not exist). "" when the chain loops.
std::string buf_linktarget(const std::string& path);

// An absolute name with "." and ".." folded and the folders' links
// resolved; the last component is kept as given so that a link to a file
// keeps its own name.
std::string buf_canonicalname(const char* name);

// The folder part of a path ("." when it has none) and the last component.
std::string buf_foldername(const std::string& path);
std::string buf_basename(const std::string& path);
// true when folder/base + suffix is a name the file system can hold.
bool buf_nameholds(const std::string& path, size_t suffix_length);

// Copies a regular file to a new name through a temporary file and a
// rename, keeping mode and modification time, so the target is either
// the old file or the whole copy. false with errno set.
bool buf_copyfile(const std::string& from, const std::string& to);

// A rename that asks "Do you want retry ?" with the system's reason while
// it fails; nonzero when done, 0 when declined or the source is missing.
int buf_renameretry(const std::string& from, const std::string& to);
