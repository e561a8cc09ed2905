// String ids of a CFF font (Adobe Technical Note 5176, section 10): the
// standard strings are ids 0-390; other strings are added in order of
// first use from 391 on, at most 4096 per font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int CFF_STANDARD_STRINGS = 391;
constexpr int CFF_MAX_ADDED_STRINGS = 4096;

extern const char* const CFF_StandardStrings[CFF_STANDARD_STRINGS];

// The strings one font adds, in order of their ids.
struct CFFStrings {
    std::vector<std::string> added;
};

// The id of text: a standard string's, else an added string's (added now
// if new). With 4096 strings added already: "CFF_SID ERROR: Overflow when
// come string <text>" and id 0.
int32_t CFF_SID(CFFStrings* strings, const std::string& text);
