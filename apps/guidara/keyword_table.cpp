#include "apps/guidara/keyword_table.h"

#include "apps/guidara/text_compare.h"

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
    Keyword** link = &table.first;
    int order = 1;
    while (*link && (order = CompareNoCase((*link)->text, keyword)) < 0)
        link = &(*link)->next;
    if (!*link || order != 0) {
        Keyword* added = new_record<Keyword>(table);
        const char* text = CollectionCopy(table.arena, keyword.data(), keyword.size());
        if (!added || !text)
            return 0;
        *added = Keyword{text, nullptr, *link};
        *link = added;
    }
    KeywordDestination* entry = new_record<KeywordDestination>(table);
    const char* text = CollectionCopy(table.arena, destination.data(), destination.size());
    if (!entry || !text)
        return 0;
    *entry = KeywordDestination{text, document, (*link)->destinations};
    (*link)->destinations = entry;
    return 1;
}

const Keyword* FindKeyword(const KeywordTable& table, const std::string& text) {
    for (const Keyword* keyword = table.first; keyword; keyword = keyword->next) {
        int order = CompareNoCase(keyword->text, text);
        if (order == 0)
            return keyword;
        if (order > 0)
            break;
    }
    return nullptr;
}

const KeywordDestination* OldestDestination(const Keyword& keyword) {
    const KeywordDestination* oldest = keyword.destinations;
    while (oldest && oldest->next)
        oldest = oldest->next;
    return oldest;
}

void ClearKeywords(KeywordTable& table) {
    table.first = nullptr;
    CollectionFreeAll(table.arena);
}

std::string DecodeKeyword(const std::string& key) {
    std::string keyword;
    for (std::size_t at = 0; at < key.size(); ++at) {
        int high = 0, low = 0;
        // "#00" stays as it is: a zero byte would end the keyword.
        if (key[at] == '#' && at + 2 < key.size() && (high = hex_digit(key[at + 1])) >= 0 &&
            (low = hex_digit(key[at + 2])) >= 0 && (high | low)) {
            keyword += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            keyword += key[at];
        }
    }
    return keyword;
}

}  // namespace guidara
