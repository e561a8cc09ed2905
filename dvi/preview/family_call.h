// How the preview's operator families take their operands: each operator
// declares the kinds it needs (bottom to top), and the check runs before
// anything is popped, so a failing operator leaves the stack as it was.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ps/operator_call.h"

// Operand kinds besides the interpreter's type numbers.
enum FamilyOperand : int {
    OPERAND_NUMBER = 0x100,  // integer or real
    OPERAND_TEXT,            // string or unicode string
    OPERAND_PROC,            // executable array or packed array
    OPERAND_ANY,
};

struct FamilyCall : PSOperatorCall {
    // 0 when the operands are there with these kinds, else
    // "stackunderflow" or "typecheck".
    int32_t need(std::initializer_list<int> kinds) const;

    float number(int depth) const;
    // A string's bytes; a unicode string's codes, each cut to a byte.
    std::string text(int depth) const;
};

// Posts that an operator's feature is not part of this build yet; the
// operator has taken its operands and leaves what its callers expect.
void Report_Not_Available(const char* operator_name, const char* feature);
