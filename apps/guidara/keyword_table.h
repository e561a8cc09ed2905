// The keyword table: keywords in ascending order without regard to case,
// each with its destinations, newest first. Keywords come from the
// documents' keyword files; a destination is a text that the document's
// reader understands after '#' (a named destination, a page).
//
// Every keyword, destination and text lives in the collection's arena:
// the table is dropped as a whole with it.
#pragma once

#include "apps/guidara/collection_alloc.h"
#include "apps/guidara/text_compare.h"

#include <map>
#include <string>
#include <string_view>

namespace guidara {

struct KeywordDestination {
    const char* text;
    int document;  // index into the document table
    KeywordDestination* next;
};

struct Keyword {
    const char* text;
    KeywordDestination* destinations;  // newest first
    Keyword* next;
};

struct NoCaseLess {
    bool operator()(std::string_view a, std::string_view b) const { return CompareNoCase(a, b) < 0; }
};

struct KeywordTable {
    CollectionArena arena;
    Keyword* first = nullptr;
    // The same keywords by text (the views point into the arena): walking
    // the list to the place of each new keyword made loading thousands of
    // keywords take quadratic time.
    std::map<std::string_view, Keyword*, NoCaseLess> by_text;
};

// Adds destination for document under keyword (found without regard to
// case, else inserted in order) in front of its destinations. Returns 0
// when the arena has no room.
int AddKeyword(KeywordTable& table, const std::string& keyword, const std::string& destination, int document);

// The keyword equal to text without regard to case, or NULL.
const Keyword* FindKeyword(const KeywordTable& table, const std::string& text);

// The oldest destination of a keyword (the last of its list).
const KeywordDestination* OldestDestination(const Keyword& keyword);

// Drops every keyword.
void ClearKeywords(KeywordTable& table);

// A key of a keyword file as the keyword it stands for: "#" followed by
// two hexadecimal digits is that byte ("#41BC" is "ABC"), which lets a
// key hold '=', ';' or '[' and bytes of any encoding.
std::string DecodeKeyword(const std::string& key);

}  // namespace guidara
