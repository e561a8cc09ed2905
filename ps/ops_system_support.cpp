/*
 * Moves text between string operands and C++ strings for the system operators. The readers copy by
 * length, so zero bytes survive, and they rely on the caller having checked the type. Results go
 * back through fill_buffer, which shortens the object it is given.
 */
#include <algorithm>
#include <cstring>

#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/save.h"
#include "ps/errors.h"

namespace ps_system {

std::string text_of(const PSObject& string) { return std::string(string.value.string, string.length); }

std::string path_of(const PSObject& string) {
    std::string text = text_of(string);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

bool strings_on_top(int n) {
    for (int i = 0; i < n; ++i)
        if (PS_typeof(PS_top(i)) != PS_STRING) return false;
    return true;
}

int32_t fill_buffer(PSObject& buffer, const char* text, size_t length) {
    if (length > buffer.length) return PSE_rangecheck;
    // Must succeed before the copy, so that a refused change leaves bytes and length alone.
    if (int32_t e = PS_stringchange(buffer, 0, static_cast<uint32_t>(length))) return e;
    std::memcpy(buffer.value.string, text, length);
    buffer.length = static_cast<uint32_t>(length);
    return 0;
}

}  // namespace ps_system
