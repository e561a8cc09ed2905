// Text compared as Unicode's canonical equivalence has it: a reader that
// combines an accent with its letter may give the letter and a combining
// mark (pdftotext does) where another gives the precomposed letter.
#pragma once

#include <string>

namespace pellix::export_text {

// The UTF-8 text with every letter that a combining accent follows
// composed with it where Unicode has the precomposed character.
std::string composed_text(const std::string& text);

}  // namespace pellix::export_text
