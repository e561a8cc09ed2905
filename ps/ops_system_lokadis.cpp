// The search library Lokadis and the IDEA cipher for PostScript.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "lokadis/lokadis.h"
#include "ps/content_lookup.h"
#include "ps/errors.h"
#include "ps/filters/idea_cipher.h"
#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/safe_mode.h"
#include "ps/save.h"

using namespace ps_system;

namespace {

// A reply cut to the buffer, which becomes its leading substring: 0, or
// the error of changing the buffer.
int32_t cut_to_buffer(PSObject& buffer, const char* reply) {
    size_t n = reply ? std::strlen(reply) : 0;
    if (n > buffer.length) n = buffer.length;
    return fill_buffer(buffer, reply ? reply : "", n);
}

// A copy of a path that the library may change later.
int32_t push_path_copy(PSOpCall& call, const char* text) {
    if (PS_push_string(text ? text : "", 1)) return PS_fail(call, PSE_stackoverflow);
    return 0;
}

// out in key op substring: IDEA over in's bytes in whole 8-byte blocks.
int32_t idea_operator(PSOpCall& call, bool encrypt) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    const PSObject& key = PS_top();
    const PSObject& in = PS_top(1);
    PSObject out = PS_top(2);
    if (PS_typeof(key) != PS_UNICODESTRING || PS_typeof(in) != PS_STRING || PS_typeof(out) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    if (key.length != 8) return PS_fail(call, PSE_rangecheck);
    size_t rounded = (in.length + 7u) / 8u * 8u;
    if (out.length < rounded) return PS_fail(call, PSE_rangecheck);
    if (int32_t e = PS_stringchange(out, 0, static_cast<uint32_t>(rounded))) return PS_fail(call, e);
    pellix::ps::IdeaKey k;
    for (int i = 0; i < 8; ++i) k[static_cast<size_t>(i)] = key.value.unicode[i];
    // Words are taken low byte first; the zero padding completes the block.
    std::vector<uint16_t> words(rounded / 2, 0);
    for (uint32_t i = 0; i < in.length; ++i)
        words[i / 2] |= static_cast<uint16_t>(static_cast<unsigned char>(in.value.string[i]) << (8 * (i % 2)));
    auto* target = reinterpret_cast<unsigned char*>(out.value.string);
    int count = static_cast<int>(words.size());
    if (encrypt) pellix::ps::IDEA_Encrypt(words.data(), target, k, count);
    else pellix::ps::IDEA_Decrypt(words.data(), target, k, count);
    out.length = in.length;
    PS_ocount -= 2;
    PS_top() = out;
    return 0;
}

}  // namespace

// buffer request LKDFind substring
int32_t OP_LKDFind(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(2)) return PS_fail(call, PSE_typecheck);
    std::string request = text_of(PS_top());
    if (PS_SafeMode() && !PS_ContentMayLookUp(request)) return PS_fail(call, PSE_invalidaccess);
    // Lokadis may make the file first (mktexpk): for a lookup of content
    // that time is the page's like any other, and a page past its limit
    // makes nothing more. A font the program loads for a page waits for
    // its make as a printer driver does (the make has a time limit of its
    // own): only the font's reading counts against the font's own clock.
    if (int32_t e = PS_ContentTimeCheckNow()) return PS_fail(call, e);
    const auto asked = std::chrono::steady_clock::now();
    const char* found = LKDFind(request.c_str());
    PS_MakeTook(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    // What Lokadis finds document content may read.
    PS_SafeNoteFound(found);
    if (int32_t e = PS_ContentTimeCheckNow()) return PS_fail(call, e);
    if (int32_t e = cut_to_buffer(PS_top(1), found)) return PS_fail(call, e);
    --PS_ocount;
    return 0;
}

// buffer key section LKDValue substring: empty when absent
int32_t OP_LKDValue(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(3)) return PS_fail(call, PSE_typecheck);
    std::string section = text_of(PS_top()), key = text_of(PS_top(1));
    if (int32_t e = cut_to_buffer(PS_top(2), LKDValue(section.c_str(), key.c_str()))) return PS_fail(call, e);
    PS_ocount -= 2;
    return 0;
}

// value key section LKDetValue -
int32_t OP_LKDetValue(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(3)) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    std::string section = text_of(PS_top()), key = text_of(PS_top(1)), value = text_of(PS_top(2));
    LKDetValue(section.c_str(), key.c_str(), value.c_str());
    PS_ocount -= 3;
    return 0;
}

int32_t OP_TEXMFINI(PSOpCall& call) { return push_path_copy(call, LKDINIFile(0)); }
int32_t OP_PellixINI(PSOpCall& call) { return push_path_copy(call, LKDINIFile(1)); }

// path LKDNewFile -
int32_t OP_LKDNewFile(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(1)) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    LKDNewFile(path_of(PS_top()).c_str());
    --PS_ocount;
    return 0;
}

int32_t OP_idecrypt(PSOpCall& call) { return idea_operator(call, false); }
int32_t OP_iencrypt(PSOpCall& call) { return idea_operator(call, true); }
