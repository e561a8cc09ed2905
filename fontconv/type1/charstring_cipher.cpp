/*
 * Deciphers a stored charstring into plain bytes, splits those into numbers and commands, and
 * enciphers new bytes in place. No state is kept between calls: the caller holds the plain bytes
 * and the position that moves through them.
 */
#include "fontconv/type1/charstring_cipher.h"

#include <span>

#include "ps/filters/eexec.h"

bool CharString_Decrypt(const uint8_t* bytes, int32_t length, int32_t lenIV, std::vector<uint8_t>* plain) {
    plain->clear();
    int32_t lead = lenIV < 0 ? 0 : lenIV;
    if (!bytes || length <= lead) return false;
    plain->assign(bytes, bytes + length);
    if (lenIV >= 0) pellix::ps::eexec_decrypt_in_place(*plain, pellix::ps::kCharstringKey);
    // The leading bytes go only after deciphering, because the key for each byte depends on the
    // cipher bytes before it.
    plain->erase(plain->begin(), plain->begin() + lead);
    return true;
}

void CS_Encrypt(uint8_t* bytes, int32_t length) {
    if (length <= 0) return;
    pellix::ps::EexecEncoder cipher(pellix::ps::kCharstringKey);
    cipher.encode(std::span<uint8_t>(bytes, static_cast<size_t>(length)));
}

bool CharString_NextToken(const std::vector<uint8_t>& plain, size_t* position, CharStringToken* token) {
    // Copied back only once a whole token is read, so a cut-off number or escape leaves *position
    // unmoved.
    size_t i = *position;
    if (i >= plain.size()) return false;
    int v = plain[i++];
    *token = CharStringToken{};
    if (v >= 32) {
        token->is_number = true;
        if (v <= 246) {
            token->number = static_cast<float>(v - 139);
        } else if (v <= 254) {
            if (i >= plain.size()) return false;
            int w = plain[i++];
            // Two-byte numbers continue where the one-byte range stops: 247 0 gives 108, 251 0
            // gives -108 and 254 255 gives -1131.
            token->number = static_cast<float>(v <= 250 ? (v - 247) * 256 + w + 108 : -(v - 251) * 256 - w - 108);
        } else {
            if (i + 4 > plain.size()) return false;
            uint32_t word = uint32_t(plain[i]) << 24 | uint32_t(plain[i + 1]) << 16 | uint32_t(plain[i + 2]) << 8 |
                            uint32_t(plain[i + 3]);
            i += 4;
            token->number = static_cast<float>(static_cast<int32_t>(word));
        }
    } else if (v == CS_ESCAPE) {
        if (i >= plain.size()) return false;
        token->command = CS_ESCAPED + plain[i++];
    } else {
        token->command = v;
    }
    *position = i;
    return true;
}
