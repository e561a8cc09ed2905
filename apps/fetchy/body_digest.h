// The checksum a server gives for the body it sends, checked against the
// bytes received: RFC 9530's Repr-Digest and Content-Digest (sha-256,
// sha-512), RFC 3230's Digest (SHA-256, SHA-512, MD5) and Content-MD5.
// The body is taken as it arrives (no content coding is undone), which is
// the representation these fields describe. A download without such a
// field has no checksum to meet.
#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace fetchy {

class BodyDigest {
public:
    BodyDigest();
    ~BodyDigest();
    BodyDigest(const BodyDigest&) = delete;
    BodyDigest& operator=(const BodyDigest&) = delete;

    // One header line of the answer; a status line begins a new answer
    // (after a redirect), which forgets the checksum of the one before.
    void Header(std::string_view line);
    void Update(const char* data, std::size_t size);
    // True when no checksum was given or the body meets it; otherwise
    // false with what differs in *why.
    bool Matches(std::string* why);

private:
    void Expect(std::string algorithm, std::string base64);
    void Start();

    std::string algorithm_;  // "sha-256", "sha-512" or "md5"; empty: none given
    std::string expected_;   // the checksum's bytes
    EVP_MD_CTX* context_ = nullptr;
    bool started_ = false;
};

}  // namespace fetchy
