// Compiling PostScript text into a VM file: the program in the scanner's
// token mode (a header with the token table and string pool, then the
// body as token indices), compressed with LZW and enciphered with IDEA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ps/filters/idea_cipher.h"

namespace psvmc {

struct Compiled {
    std::vector<uint8_t> bytes;  // the file's contents
    std::string error;           // why the text could not be compiled
};

// The token-mode form of the program: header and body, not yet packed.
// With token_mode false the text is kept as it is.
Compiled token_form(const std::string& text, bool token_mode);

// The whole VM file for a program and a key.
Compiled compile(const std::string& text, bool token_mode, const pellix::ps::IdeaKey& key);

}  // namespace psvmc
