// Where packages come from: a mirror that is an http(s) or ftp URL
// (fetched with libcurl as Fetchy fetches) or a folder. A package's files
// lie at <mirror>/<package>/<path in the tree>; the list
// <mirror>/<package>/SHA256SUMS (sha256sum's format) gives their
// checksums. A folder mirror is read as a confined folder: a link in it
// that leads out is not followed.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tools/setup/confined_folder.h"

namespace fetchy {
class InternetSession;
}

namespace pellix::setup {

enum class ChecksumList {
    kListed,  // read whole; every name in it is a safe relative path
    kNone,    // the mirror has none, or gives none (an error status, no answer)
    kBroken,  // it broke off, is too long or names a path outside the package
};

class Mirror {
public:
    // nullptr with *error set when the mirror cannot be used.
    static std::unique_ptr<Mirror> Open(const std::string& location, std::string* error);
    ~Mirror();

    const std::string& location() const { return location_; }

    // Writes <package>/<relative> into the open file target. False with
    // the reason in *error when it is missing, broken off (fewer bytes
    // than announced), damaged (unlike a checksum its server sends),
    // larger than size_limit bytes, not whole within time_limit (zero: no
    // limit; a folder mirror's file is read against the clock too) or
    // cannot be written (the disk full).
    bool Fetch(const std::string& package, const std::string& relative, int target,
               std::chrono::milliseconds time_limit, long long size_limit, std::string* error);

    // The package's checksum list into *sums: relative path -> lower-case
    // hex SHA-256. *error says why when it is not kListed.
    ChecksumList Checksums(const std::string& package, std::chrono::milliseconds time_limit,
                           std::map<std::string, std::string>* sums, std::string* error);

private:
    Mirror(std::string location, std::optional<ConfinedFolder> folder);
    std::string location_;
    std::optional<ConfinedFolder> folder_;  // a folder mirror; else a URL
    std::unique_ptr<fetchy::InternetSession> session_;
};

// The lower-case hex SHA-256 of an open file from its start; empty when
// it cannot be read.
std::string FileSha256(int fd);

}  // namespace pellix::setup
