// Posting to the message ring from the programs' C++ code.
#pragma once

#include <string>

#include "lokadis/lokadis.h"

// Posts text + detail (a file name, an error text) under this program's
// name.
inline void Post_Program_Message(const char* text, const char* detail, int kind = LKD_KIND_RUN) {
    LKDMessage(nullptr, (std::string(text) + detail).c_str(), kind);
}

// Posts an information line: text in the place of the program's name,
// then suffix.
inline void Post_Run_Info(const char* text, const char* suffix) { LKDMessage(text, suffix, LKD_KIND_RUN); }
