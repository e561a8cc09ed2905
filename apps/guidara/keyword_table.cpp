/*
 * Keeps the keywords in two forms that must agree: a linked list in ascending order and a map that
 * finds a keyword, or the place of a new one. AddKeyword enters a new keyword in both, FindKeyword
 * asks the map, and ClearKeywords empties both. DecodeKeyword works on text alone and does not
 * touch the table.
 */
#include "apps/guidara/keyword_table.h"

#include <iterator>

namespace guidara {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <typename Record>
Record* new_record(KeywordTable& table) {
    return static_cast<Record*>(CollectionAlloc(table.arena, sizeof(Record), 1));
}

}  // namespace

int AddKeyword(KeywordTable& table, const std::string& keyword, const std::string& destination, int document) {
    // The first keyword not below the new one, and the link that leads to it.
    auto place = table.by_text.lower_bound(keyword);
    // lower_bound may also stop at a greater keyword, hence the test for equality.
    Keyword* found = place != table.by_text.end() && EqualNoCase(place->first, keyword) ? place->second : nullptr;
    if (!found) {
        // The pointer that has to lead to the new keyword: for "b" between "a" and "c", place is
        // "c" and link is the next field of "a".
        Keyword** link = place == table.by_text.begin() ? &table.first : &std::prev(place)->second->next;
        Keyword* added = new_record<Keyword>(table);
        const char* text = CollectionCopy(table.arena, keyword.data(), keyword.size());
        if (!added || !text)
            return 0;
        *added = Keyword{text, nullptr, *link};
        *link = added;
        // The key views the copy in the arena, since the caller's string may not outlive the
        // table.
        table.by_text.emplace_hint(place, std::string_view(text, keyword.size()), added);
        found = added;
    }
    KeywordDestination* entry = new_record<KeywordDestination>(table);
    const char* text = CollectionCopy(table.arena, destination.data(), destination.size());
    if (!entry || !text)
        return 0;
    *entry = KeywordDestination{text, document, found->destinations};
    // Linked last, so a destination that found no room leaves the list as it was.
    found->destinations = entry;
    return 1;
}

const Keyword* FindKeyword(const KeywordTable& table, const std::string& text) {
    auto found = table.by_text.find(text);
    return found == table.by_text.end() ? nullptr : found->second;
}

const KeywordDestination* OldestDestination(const Keyword& keyword) {
    const KeywordDestination* oldest = keyword.destinations;
    // A keyword without destinations gives a null pointer.
    while (oldest && oldest->next)
        oldest = oldest->next;
    return oldest;
}

void ClearKeywords(KeywordTable& table) {
    // The list and the map's views point into the arena, so they go before its memory does.
    table.first = nullptr;
    table.by_text.clear();
    CollectionFreeAll(table.arena);
}

std::string DecodeKeyword(const std::string& key) {
    std::string keyword;
    for (std::size_t at = 0; at < key.size(); ++at) {
        int high = 0, low = 0;
        // "#00" stays as it is: a zero byte would end the keyword.
        if (key[at] == '#' && at + 2 < key.size() && (high = hex_digit(key[at + 1])) >= 0 &&
            (low = hex_digit(key[at + 2])) >= 0 && (high | low)) {
            // "#41" gives 4 * 16 + 1 = 65, 'A', and both digits are skipped. A '#' without two
            // digits after it, as in "#4", is kept as text.
            keyword += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            keyword += key[at];
        }
    }
    return keyword;
}

}  // namespace guidara
