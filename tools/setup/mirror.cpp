#include "tools/setup/mirror.h"

#include "apps/fetchy/internet_session.h"
#include "apps/fetchy/url_transfer.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <openssl/evp.h>
#include <sstream>
#include <sys/stat.h>

namespace pellix::setup {
namespace {

bool IsUrl(const std::string& location) {
    for (const char* scheme : {"http://", "https://", "ftp://"})
        if (location.rfind(scheme, 0) == 0)
            return true;
    return false;
}

class FileSink : public fetchy::TransferSink {
public:
    explicit FileSink(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
    bool Write(const char* data, std::size_t size) override {
        out_.write(data, static_cast<std::streamsize>(size));
        return static_cast<bool>(out_);
    }
    bool Close() {
        out_.close();
        return !out_.fail();
    }

private:
    std::ofstream out_;
};

class TextSink : public fetchy::TransferSink {
public:
    bool Write(const char* data, std::size_t size) override {
        text.append(data, size);
        return text.size() <= kLimit;
    }
    static constexpr std::size_t kLimit = 1 << 20;
    std::string text;
};

// A folder's file copied whole: every byte its size announces.
bool CopyFile(const std::string& source, const std::string& target, std::string* error) {
    struct stat st;
    std::ifstream in(source, std::ios::binary);
    if (stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !in) {
        *error = "not on the mirror: " + source;
        return false;
    }
    FileSink sink(target);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    if (static_cast<off_t>(data.size()) != st.st_size) {
        *error = "read " + std::to_string(data.size()) + " of " + std::to_string(st.st_size) + " bytes: " + source;
        return false;
    }
    if (!sink.Write(data.data(), data.size()) || !sink.Close()) {
        *error = "can't write " + target;
        return false;
    }
    return true;
}

}  // namespace

Mirror::Mirror(std::string location, bool folder) : location_(std::move(location)), folder_(folder) {}
Mirror::~Mirror() = default;

std::unique_ptr<Mirror> Mirror::Open(const std::string& location, std::string* error) {
    std::string trimmed = location;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    if (trimmed.empty()) {
        *error = "no mirror is configured ([Setup] Mirror=)";
        return nullptr;
    }
    if (!IsUrl(trimmed)) {
        struct stat st;
        if (trimmed[0] != '/' || stat(trimmed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *error = "the mirror is neither a URL nor a folder: " + trimmed;
            return nullptr;
        }
        return std::unique_ptr<Mirror>(new Mirror(trimmed, true));
    }
    auto session = fetchy::InternetSession::Open(error);
    if (!session)
        return nullptr;
    std::unique_ptr<Mirror> mirror(new Mirror(trimmed, false));
    mirror->session_ = std::move(session);
    return mirror;
}

bool Mirror::Fetch(const std::string& package, const std::string& relative, const std::string& target,
                   std::string* error) {
    const std::string source = location_ + "/" + package + "/" + relative;
    if (folder_)
        return CopyFile(source, target, error);
    FileSink sink(target);
    std::atomic<bool> cancel{false};
    fetchy::TransferResult result = fetchy::TransferUrl(*session_, source, sink, {}, cancel);
    if (!sink.Close() && result.failure == fetchy::TransferFailure::kNone) {
        *error = "can't write " + target;
        return false;
    }
    switch (result.failure) {
    case fetchy::TransferFailure::kNone:
        return true;
    case fetchy::TransferFailure::kDamaged:
        *error = "damaged on the way (" + result.error_text + "): " + source;
        return false;
    case fetchy::TransferFailure::kRead:
        *error = "broken off (" + result.error_text + "): " + source;
        return false;
    default:
        *error = "not fetched (" + result.error_text + "): " + source;
        return false;
    }
}

bool Mirror::Checksums(const std::string& package, std::map<std::string, std::string>* sums, std::string* error) {
    const std::string source = location_ + "/" + package + "/SHA256SUMS";
    std::string text;
    if (folder_) {
        std::ifstream in(source, std::ios::binary);
        if (!in)
            return true;  // none listed
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
    } else {
        TextSink sink;
        std::atomic<bool> cancel{false};
        fetchy::TransferResult result = fetchy::TransferUrl(*session_, source, sink, {}, cancel);
        if (result.failure == fetchy::TransferFailure::kOpen)
            return true;  // none listed
        if (result.failure != fetchy::TransferFailure::kNone) {
            *error = "the checksum list did not come whole (" + result.error_text + "): " + source;
            return false;
        }
        text = sink.text;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t blank = line.find(' ');
        if (blank != 64 || line.size() < 67)
            continue;
        std::string hex = line.substr(0, 64);
        for (char& c : hex)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string path = line.substr(66);  // "  path" or " *path"
        if (!path.empty() && path.back() == '\r')
            path.pop_back();
        (*sums)[path] = hex;
    }
    return true;
}

std::string FileSha256(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        EVP_DigestUpdate(context, block, static_cast<std::size_t>(in.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

}  // namespace pellix::setup
