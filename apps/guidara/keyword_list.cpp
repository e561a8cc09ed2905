#include "apps/guidara/keyword_list.h"

#include "apps/guidara/text_compare.h"

#include <filesystem>
#include <unordered_set>

namespace guidara {

std::vector<std::string> KeywordListEntries(const Collection& collection, const IndexedWords& indexed) {
    std::vector<std::string> entries;
    std::unordered_set<std::string> listed;
    for (const Keyword* keyword = collection.keywords.first; keyword; keyword = keyword->next) {
        if (keyword->text[0] != '.')
            entries.emplace_back(keyword->text);
        listed.insert(LowerCase(keyword->text));
    }
    // A word of both shows once: choosing it lists the places of both.
    for (const std::string& word : indexed.words)
        if (!listed.count(LowerCase(word)))
            entries.push_back(word);
    return entries;
}

namespace {

int first_starting_with(const std::vector<std::string>& entries, const std::string& prefix) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (StartsWithNoCase(entries[i], prefix))
            return static_cast<int>(i);
    return -1;
}

}  // namespace

int KeywordForTypedText(const std::vector<std::string>& entries, const std::string& typed) {
    int entry = first_starting_with(entries, typed);
    if (entry >= 0 || typed.empty() || typed[0] == '\\' || typed[0] == '{')
        return entry;
    entry = first_starting_with(entries, "\\" + typed);
    return entry >= 0 ? entry : first_starting_with(entries, "{" + typed);
}

int DocumentNamed(const Collection& collection, const std::string& word) {
    if (word.empty())
        return -1;
    // A package's folder holds manuals of its parts too (amsmath/amsbsy.pdf
    // beside amsmath/amsmath.pdf): the manual of the word's own name first.
    for (bool by_folder : {false, true}) {
        for (std::size_t i = 0; i < collection.documents.size(); ++i) {
            const std::filesystem::path file(collection.documents[i].file);
            if (EqualNoCase((by_folder ? file.parent_path().filename() : file.stem()).string(), word))
                return static_cast<int>(i);
        }
    }
    return -1;
}

DestinationLines KeywordDestinationLines(const Collection& collection, const WordIndex& index,
                                         const std::string& keyword) {
    DestinationLines result;
    if (const Keyword* found = FindKeyword(collection.keywords, keyword)) {
        for (const KeywordDestination* d = found->destinations; d; d = d->next) {
            const Document& document = collection.documents.at(static_cast<std::size_t>(d->document));
            result.lines.push_back(document.path + "#" + d->text);
        }
        result.oldest = static_cast<int>(result.lines.size()) - 1;
    }
    if (uint32_t postings = WordIndex_Lookup(index, keyword))
        WordIndex_ListPostings(index, postings, keyword, result.lines);
    return result;
}

int DocumentOfDestinationLine(const Collection& collection, const std::string& line) {
    std::string path = line.substr(0, line.find('#'));
    for (std::size_t i = 0; i < collection.documents.size(); ++i)
        if (EqualNoCase(collection.documents[i].path, path))
            return static_cast<int>(i);
    return -1;
}

}  // namespace guidara
