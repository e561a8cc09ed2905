// An editor buffer's text as the prolog tests compare it: each line
// followed by "\n", the last one too.
#pragma once

#include <string>

#include "editor/text_buffer.h"

inline std::string buffer_text(const TextBuffer* b) {
    std::string s;
    for (int i = 0; i < b->lines; ++i) {
        const LineBody* body = buf_line(b, i);
        s.append(LineBody_text(body), body->length);
        s += '\n';
    }
    return s;
}
