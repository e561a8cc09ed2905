/*
 * Gets package files and checksum lists from a mirror that is either a folder or a URL, and hashes
 * open files. Mirror::Open settles the kind once: a folder mirror holds folder_, a URL mirror
 * holds session_, and Fetch and Checksums branch on folder_. Folder files pass through CopyWhole
 * and URLs through TransferUrl, yet both feed the same sinks, one writing to a descriptor and one
 * gathering text. The gathered text is parsed into a map whose lower-case digests have the form
 * FileSha256 returns.
 */
#include "tools/setup/mirror.h"

#include "apps/fetchy/internet_session.h"
#include "apps/fetchy/url_transfer.h"
#include "lokadis/make_names.h"
#include "platform/failure_cause.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pellix::setup {
namespace {

constexpr std::size_t kChecksumListLimit = 1 << 20;

bool IsUrl(const std::string& location) {
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (location.rfind(scheme, 0) == 0)
            return true;
    return false;
}

// write() may take only part of the data: if it takes 4096 of 65536 bytes, the loop goes on with
// the remaining 61440. On false, some bytes may already be in the file.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Borrows the descriptor: the caller opens and closes it.
class FileSink : public fetchy::TransferSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    bool Write(const char* data, std::size_t size) override {
        if (WriteAll(fd_, data, size))
            return true;
        // Must end up nonzero, since Fetch tells a failed write from a failed transfer by it; a
        // write() that returns 0 need not set errno.
        error = errno ? errno : EIO;
        return false;
    }
    int error = 0;  // why a write failed

private:
    int fd_;
};

class TextSink : public fetchy::TransferSink {
public:
    bool Write(const char* data, std::size_t size) override {
        text.append(data, size);
        // Checked after appending, so text can exceed the limit by part of the last block before
        // the copy or transfer is stopped.
        return text.size() <= kChecksumListLimit;
    }
    std::string text;
};

// The limits a copy from a folder mirror keeps, as a transfer does.
struct CopyLimits {
    std::chrono::milliseconds time{0};  // zero: none
    long long size = 0;                 // zero: none
};

// Reads an open regular file whole into sink; "" when done, else why not:
// fewer bytes than its size came, it is larger than the size limit, the
// time limit ran out, or the sink could not keep them.
std::string CopyWhole(int source, fetchy::TransferSink& sink, const CopyLimits& limits = {}) {
    struct stat st;
    if (fstat(source, &st) != 0)
        return pellix::platform::failure_cause(errno);
    if (limits.size > 0 && st.st_size > limits.size)
        return "larger than its size limit of " + std::to_string(limits.size) + " bytes";
    const auto end = std::chrono::steady_clock::now() + limits.time;
    char block[65536];
    off_t total = 0;
    for (;;) {
        // The clock is looked at between blocks only, so a single read() that hangs is not cut
        // short.
        if (limits.time.count() > 0 && std::chrono::steady_clock::now() > end)
            return "timed out after " + std::to_string(limits.time.count()) + " milliseconds";
        ssize_t n = read(source, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return pellix::platform::failure_cause(errno);
        // A file that shrank or grew since fstat() fails here, because the total no longer matches
        // the size taken at the start.
        if (n == 0)
            return total == st.st_size ? "" : "broken off";
        // Catches a file that grew after the size check above. It comes before the write, so the
        // sink is never handed more than the limit.
        if (limits.size > 0 && total + n > limits.size)
            return "larger than its size limit of " + std::to_string(limits.size) + " bytes";
        // A sink may refuse a block without a system error, as TextSink does at its limit;
        // clearing errno keeps an older error from being reported as the cause, and EIO stands in.
        errno = 0;
        if (!sink.Write(block, static_cast<std::size_t>(n)))
            return pellix::platform::failure_cause(errno ? errno : EIO);
        total += n;
    }
}

std::string TransferError(const fetchy::TransferResult& result, const std::string& source) {
    switch (result.failure) {
    case fetchy::TransferFailure::kDamaged:
        return "damaged on the way (" + result.error_text + "): " + source;
    case fetchy::TransferFailure::kRead:
        return "broken off (" + result.error_text + "): " + source;
    case fetchy::TransferFailure::kTooLarge:
        return "not fetched (" + result.error_text + "): " + source;
    default:
        return "not fetched (" + result.error_text + "): " + source;
    }
}

// sha256sum's lines: 64 hex digits, a blank, ' ' or '*', the path.
ChecksumList ParseChecksums(const std::string& text, std::map<std::string, std::string>* sums, std::string* error) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t blank = line.find(' ');
        // The first blank must be at index 64, the type mark is at 65 and the path starts at 66,
        // so 67 characters is the shortest line with a path. Other lines are skipped without an
        // error.
        if (blank != 64 || line.size() < 67)
            continue;
        std::string hex = line.substr(0, 64);
        // Lists may hold upper-case digits, while FileSha256 gives lower-case ones. The cast is
        // needed because tolower() is undefined for negative char values.
        for (char& c : hex)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string path = line.substr(66);
        if (!path.empty() && path.back() == '\r')
            path.pop_back();
        // One bad path rejects the whole list, but entries from earlier lines stay in *sums, so
        // the result has to be checked before the map is used.
        if (!lokadis::relative_path_parts(path)) {
            *error = "the checksum list names a path outside the package: " + path.substr(0, 200);
            return ChecksumList::kBroken;
        }
        (*sums)[path] = hex;
    }
    return ChecksumList::kListed;
}

}  // namespace

Mirror::Mirror(std::string location, std::optional<ConfinedFolder> folder)
    : location_(std::move(location)), folder_(std::move(folder)) {}
// Defined here because the header only forward-declares InternetSession, and the unique_ptr needs
// the complete type to delete it.
Mirror::~Mirror() = default;

std::unique_ptr<Mirror> Mirror::Open(const std::string& location, std::string* error) {
    std::string trimmed = location;
    // Paths are built as location + "/" + package, so "/srv/tex//" becomes "/srv/tex". A lone "/"
    // is kept, as it names the root folder.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    if (trimmed.empty()) {
        *error = "no mirror is configured ([Setup] Mirror=)";
        return nullptr;
    }
    if (!IsUrl(trimmed)) {
        // A relative folder is refused without being tried, so the mirror doesn't depend on the
        // working directory.
        auto folder = trimmed[0] == '/' ? ConfinedFolder::Open(trimmed) : std::nullopt;
        if (!folder) {
            *error = "the mirror is neither a URL nor a folder: " + trimmed;
            return nullptr;
        }
        return std::unique_ptr<Mirror>(new Mirror(trimmed, std::move(folder)));
    }
    auto session = fetchy::InternetSession::Open(error);
    if (!session)
        return nullptr;
    std::unique_ptr<Mirror> mirror(new Mirror(trimmed, std::nullopt));
    mirror->session_ = std::move(session);
    return mirror;
}

bool Mirror::Fetch(const std::string& package, const std::string& relative, int target,
                   std::chrono::milliseconds time_limit, long long size_limit, std::string* error) {
    const std::string source = location_ + "/" + package + "/" + relative;
    // Writing starts at the target's current offset, and a failed fetch leaves the bytes that had
    // already arrived in it.
    FileSink sink(target);
    if (folder_) {
        Descriptor in = folder_->OpenForReading(package + "/" + relative);
        if (!in) {
            *error = "not a plain file on the mirror: " + source;
            return false;
        }
        const std::string why = CopyWhole(in.get(), sink, {time_limit, size_limit});
        if (!why.empty()) {
            *error = "not copied whole (" + why + "): " + source;
            return false;
        }
        return true;
    }
    // TransferUrl takes a cancel flag, but nothing here sets it; the limits or a failure end the
    // transfer early.
    std::atomic<bool> cancel{false};
    fetchy::TransferResult result =
        fetchy::TransferUrl(*session_, source, sink, {}, cancel, time_limit, size_limit);
    // The sink's own error is preferred for the message: a full disk also makes the transfer fail,
    // and the mirror would be blamed for it.
    if (result.failure == fetchy::TransferFailure::kNone)
        return true;
    *error = sink.error ? "can't keep " + source + ": " + pellix::platform::failure_cause(sink.error)
                        : TransferError(result, source);
    return false;
}

ChecksumList Mirror::Checksums(const std::string& package, std::chrono::milliseconds time_limit,
                               std::map<std::string, std::string>* sums, std::string* error) {
    const std::string source = location_ + "/" + package + "/SHA256SUMS";
    TextSink sink;
    if (folder_) {
        Descriptor in = folder_->OpenForReading(package + "/SHA256SUMS");
        if (!in) {
            *error = "no checksum list: " + source;
            return ChecksumList::kNone;
        }
        if (!CopyWhole(in.get(), sink, {time_limit, static_cast<long long>(kChecksumListLimit)}).empty()) {
            *error = "the checksum list could not be read whole: " + source;
            return ChecksumList::kBroken;
        }
    } else {
        std::atomic<bool> cancel{false};
        fetchy::TransferResult result = fetchy::TransferUrl(*session_, source, sink, {}, cancel, time_limit,
                                                            static_cast<long long>(kChecksumListLimit));
        // Only a failure to open counts as having no list. A list that began to arrive and then
        // failed is kBroken, so the caller can tell the two apart.
        if (result.failure == fetchy::TransferFailure::kOpen) {
            *error = "no checksum list (" + result.error_text + "): " + source;
            return ChecksumList::kNone;
        }
        if (result.failure != fetchy::TransferFailure::kNone) {
            *error = "the checksum list did not come whole (" + result.error_text + "): " + source;
            return ChecksumList::kBroken;
        }
    }
    return ParseChecksums(sink.text, sums, error);
}

std::string FileSha256(int fd) {
    // A file just written has its offset at the end, and hashing from there would give the digest
    // of no data.
    if (lseek(fd, 0, SEEK_SET) != 0)
        return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    char block[65536];
    bool whole = true;
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        EVP_DigestUpdate(context, block, static_cast<std::size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    // The digest of a partly read file looks like any other, so it is dropped after a read error;
    // the context has been freed by then.
    if (!whole)
        return {};
    std::string hex;
    // Two digits and the terminating zero: byte 0x0a becomes "0a", and the 32 bytes of a SHA-256
    // make 64 characters.
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

}  // namespace pellix::setup
