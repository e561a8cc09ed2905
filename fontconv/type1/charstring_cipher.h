// Reading and sealing Type 1 charstrings (Adobe Type 1 Font Format,
// chapters 6 and 7): the charstring cipher with key 4330, and the tokens
// of a deciphered charstring, numbers and commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The plain bytes of a stored charstring after its lenIV leading bytes
// (a negative lenIV: stored in the clear). False, with plain emptied,
// when nothing follows the leading bytes.
bool CharString_Decrypt(const uint8_t* bytes, int32_t length, int32_t lenIV, std::vector<uint8_t>* plain);

// The charstring cipher in place, with the key starting at 4330.
void CS_Encrypt(uint8_t* bytes, int32_t length);

// Commands are their byte; an escaped command 12 x is 32 + x, the code
// that CS_PutOp writes as 12 x again.
constexpr int CS_ESCAPED = 32;
enum CharStringCommand : int {
    CS_HSTEM = 1, CS_VSTEM = 3, CS_VMOVETO = 4, CS_RLINETO = 5, CS_HLINETO = 6, CS_VLINETO = 7,
    CS_RRCURVETO = 8, CS_CLOSEPATH = 9, CS_CALLSUBR = 10, CS_RETURN = 11, CS_ESCAPE = 12,
    CS_HSBW = 13, CS_ENDCHAR = 14, CS_UNUSED15 = 15, CS_HSTEMHM = 18, CS_HINTMASK = 19,
    CS_RMOVETO = 21, CS_HMOVETO = 22, CS_VSTEMHM = 23, CS_SHORTINT = 28,
    CS_VHCURVETO = 30, CS_HVCURVETO = 31,
    CS_DOTSECTION = CS_ESCAPED + 0, CS_VSTEM3 = CS_ESCAPED + 1, CS_HSTEM3 = CS_ESCAPED + 2,
    CS_SEAC = CS_ESCAPED + 6, CS_SBW = CS_ESCAPED + 7, CS_DIV = CS_ESCAPED + 12,
    CS_CALLOTHERSUBR = CS_ESCAPED + 16, CS_POP = CS_ESCAPED + 17,
    CS_SETCURRENTPOINT = CS_ESCAPED + 33, CS_FLEX = CS_ESCAPED + 35,
};

struct CharStringToken {
    bool is_number;
    float number;
    int command;     // CharStringCommand value, or an unknown code
};

// The token at *position, which moves past it: true, or false at the end
// of the bytes (a number or escape cut off by the end counts as the end).
bool CharString_NextToken(const std::vector<uint8_t>& plain, size_t* position, CharStringToken* token);
