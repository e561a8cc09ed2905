// Where packages come from: a mirror that is an http(s) or ftp URL
// (fetched with libcurl as Fetchy fetches) or a folder. A package's files
// lie at <mirror>/<package>/<path in the tree>; the optional list
// <mirror>/<package>/SHA256SUMS (sha256sum's format) gives checksums.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace fetchy {
class InternetSession;
}

namespace pellix::setup {

class Mirror {
public:
    // nullptr with *error set when the mirror cannot be used.
    static std::unique_ptr<Mirror> Open(const std::string& location, std::string* error);
    ~Mirror();

    const std::string& location() const { return location_; }

    // Copies <package>/<relative> into target (a new file). False with the
    // reason in *error when it is missing, broken off (fewer bytes than
    // announced) or damaged (unlike a checksum its server sends).
    bool Fetch(const std::string& package, const std::string& relative, const std::string& target,
               std::string* error);

    // The package's checksum list: relative path -> lower-case hex SHA-256.
    // Empty when the mirror lists none; false (with *error) when the list
    // exists but cannot be read whole.
    bool Checksums(const std::string& package, std::map<std::string, std::string>* sums, std::string* error);

private:
    Mirror(std::string location, bool folder);
    std::string location_;
    bool folder_;
    std::unique_ptr<fetchy::InternetSession> session_;
};

// The lower-case hex SHA-256 of a file; empty when it cannot be read.
std::string FileSha256(const std::string& path);

}  // namespace pellix::setup
