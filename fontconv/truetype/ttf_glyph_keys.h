// Keys of the glyph dictionary built by ttf_loadmetrics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ps/dict.h"
#include "ps/object.h"

// Key of a glyph reached through code: without an encoding the integer
// code; with a plain encoding the name it gives for U+F000-U+F0FF (symbol
// fonts) and nothing for other codes; with a two-level encoding the name
// in the row of the high byte, else "uniXXXX". 0 means no key.
PSKey TTF_CodeKey(uint32_t code, const PSObject* encoding);

// Gives glyph its key unless it has one: a different key is reported as a
// conflict and the first one kept.
void TTF_AssignKey(std::vector<PSKey>* keys, uint32_t glyph, PSKey key);

// Text of a key for messages: the name, or the integer.
std::string TTF_KeyText(PSKey key);
