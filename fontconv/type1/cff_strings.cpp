/*
 * Maps a text to its string id by looking in the standard strings, then in those the font has
 * added, and appends it if neither has it.
 */
#include "fontconv/type1/cff_strings.h"

#include <string_view>
#include <unordered_map>

#include "ps/message.h"

int32_t CFF_SID(CFFStrings* strings, const std::string& text) {
    // Built on the first call and shared by every font.
    static const std::unordered_map<std::string_view, int32_t> standard = [] {
        std::unordered_map<std::string_view, int32_t> ids;
        for (int32_t i = 0; i < CFF_STANDARD_STRINGS; ++i) ids.emplace(CFF_StandardStrings[i], i);
        return ids;
    }();
    if (auto found = standard.find(text); found != standard.end()) return found->second;
    for (size_t i = 0; i < strings->added.size(); ++i)
        if (strings->added[i] == text) return CFF_STANDARD_STRINGS + static_cast<int32_t>(i);
    if (strings->added.size() >= CFF_MAX_ADDED_STRINGS) {
        PS_Message("CFF_SID ERROR: Overflow when come string ", text.c_str());
        return 0;
    }
    strings->added.push_back(text);
    // The first added string gets 391 + 1 - 1 = 391.
    return CFF_STANDARD_STRINGS + static_cast<int32_t>(strings->added.size()) - 1;
}
