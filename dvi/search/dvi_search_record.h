// The records of the text and label searches, shared with the preview's
// operators: what is searched, where the search starts and what it found.
#pragma once

#include <cstdint>
#include <string>

struct DVI_Document;

struct DVI_SearchRecord {
    DVI_Document* document = nullptr;
    // The pattern: bytes for the 8-bit search and labels, or 16-bit codes
    // when the search maps the page's bytes through a code map.
    std::string text;
    std::u16string unicode_text;
    int length = 0;
    int page = 0;       // start page on entry, found page on exit
    int start = 0;      // character index of the page where matching starts; the match's start
    int end = -1;       // -1 while not found; the character index after the match
    int left = 0;
    int top = 0;        // v of the match / 65536
};

// The last successful text search and label lookup; the label's text is
// kept to this many characters (the terminating NUL makes 64).
constexpr size_t TARGET_TEXT_LIMIT = 63;
extern DVI_SearchRecord Last_Search;
extern DVI_SearchRecord Last_Target;
extern std::string Last_Target_Text;

