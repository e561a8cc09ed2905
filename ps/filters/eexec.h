// The eexec cipher of Type 1 fonts: each byte is combined with the top byte
// of a 16-bit key r, and r advances by r = (c + r) * 52845 + 22719.
#pragma once

#include "ps/filters/codec.h"

namespace pellix::ps {

constexpr uint16_t kEexecKey = 55665;      // font programs
constexpr uint16_t kCharstringKey = 4330;  // charstrings

class EexecEncoder {
public:
    explicit EexecEncoder(uint16_t key) : r_(key) {}
    // Enciphers `data` in place.
    void encode(std::span<uint8_t> data);
    // The key after the bytes enciphered so far.
    uint16_t key() const { return r_; }

private:
    uint16_t r_;
};

// Deciphers hexadecimal text: pairs of hex digits are the enciphered bytes,
// every other character is skipped. The leading random bytes are delivered
// like all others.
class EexecHexDecoder {
public:
    explicit EexecHexDecoder(uint16_t key) : r_(key) {}
    CodecStep decode(std::span<const uint8_t> in, std::span<uint8_t> out, bool source_ended);

private:
    uint16_t r_;
    int high_ = -1;
};

// Deciphers binary bytes in place (charstrings, binary eexec sections);
// the key after them, which deciphers the bytes that follow.
uint16_t eexec_decrypt_in_place(std::span<uint8_t> data, uint16_t key);

}  // namespace pellix::ps
