/*
 * Hashes a download as it arrives and compares the result with a checksum taken from the answer's
 * headers. Header picks the first usable checksum through Expect, Update feeds in the body bytes,
 * and Matches finishes the hash and compares. An empty algorithm_ means there is nothing to check,
 * so Update ignores its data and Matches succeeds. The header lines must therefore come before the
 * first Update.
 */
#include "apps/fetchy/body_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace fetchy {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The checksum's bytes; empty when the text is not base64.
std::string DecodeBase64(std::string_view text) {
    // The length check also makes sure there are two characters to look at for padding below.
    if (text.empty() || text.size() % 4 != 0) return "";
    std::string out(text.size() / 4 * 3, '\0');
    const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (size < 0) return "";
    // EVP_DecodeBlock counts padding as decoded zero bytes: the 44 characters of a sha-256 value
    // give 33, and the one '=' brings that to 32.
    const std::size_t padding = static_cast<std::size_t>(std::count(text.end() - 2, text.end(), '='));
    out.resize(static_cast<std::size_t>(size) - padding);
    return out;
}

const EVP_MD* DigestOf(const std::string& algorithm) {
    if (algorithm == "sha-256") return EVP_sha256();
    if (algorithm == "sha-512") return EVP_sha512();
    if (algorithm == "md5") return EVP_md5();
    return nullptr;
}

}  // namespace

BodyDigest::BodyDigest() : context_(EVP_MD_CTX_new()) {}

BodyDigest::~BodyDigest() { EVP_MD_CTX_free(context_); }

// An unknown algorithm, text that is not base64 or a wrong length leaves both fields as they were,
// so a later entry can still be taken.
void BodyDigest::Expect(std::string algorithm, std::string base64) {
    if (!algorithm_.empty() || !DigestOf(algorithm)) return;  // the first one that can be checked
    std::string bytes = DecodeBase64(Trim(base64));
    if (bytes.empty() || static_cast<int>(bytes.size()) != EVP_MD_get_size(DigestOf(algorithm))) return;
    algorithm_ = std::move(algorithm);
    expected_ = std::move(bytes);
}

void BodyDigest::Header(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        algorithm_.clear();
        expected_.clear();
        // Makes the next body start a fresh digest instead of adding to the one begun for the
        // previous answer.
        started_ = false;
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string name = Lower(Trim(line.substr(0, colon)));
    std::string_view value = Trim(line.substr(colon + 1));
    if (name == "content-md5") {
        Expect("md5", std::string(value));
        return;
    }
    const bool structured = name == "repr-digest" || name == "content-digest";
    if (!structured && name != "digest") return;
    // A list of algorithm=value, separated by commas: ":base64:" in the
    // structured fields, bare base64 in Digest.
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view item = Trim(value.substr(0, comma));
        // Moved on before the item is checked, so each continue below goes to the next entry and
        // the loop ends.
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        // The first '=' ends the name; later ones are base64 padding and stay in the checksum.
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view checksum = Trim(item.substr(equals + 1));
        if (structured) {
            if (checksum.size() < 2 || checksum.front() != ':' || checksum.back() != ':') continue;
            checksum = checksum.substr(1, checksum.size() - 2);
        }
        Expect(Lower(Trim(item.substr(0, equals))), std::string(checksum));
    }
}

void BodyDigest::Start() {
    // The digest in use is known once the headers are in: the first body
    // bytes (or the end of an empty body) start it.
    if (!started_) EVP_DigestInit_ex(context_, DigestOf(algorithm_), nullptr);
    started_ = true;
}

void BodyDigest::Update(const char* data, std::size_t size) {
    if (algorithm_.empty()) return;
    Start();
    EVP_DigestUpdate(context_, data, size);
}

// Call it once per answer, after the last Update: finishing the context ends the digest, and
// started_ stays set until the next status line.
bool BodyDigest::Matches(std::string* why) {
    if (algorithm_.empty()) return true;
    Start();
    unsigned char got[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(context_, got, &size);
    if (std::string(reinterpret_cast<char*>(got), size) == expected_) return true;
    *why = "the " + algorithm_ + " checksum of the received bytes is not the server's";
    return false;
}

}  // namespace fetchy
