/*
 * Gathers the entries of the keyword list and turns a typed or chosen word into manuals and
 * destination lines. KeywordForTypedText picks from the entries that KeywordListEntries joined
 * from the table and the index. KeywordDestinationLines collects one word's lines from the same
 * two sources, and RankManualsNamed rearranges such lines afterwards. Manuals travel as indices
 * into collection.documents, and a line is led back to its document by the path before '#'. No
 * state is kept between calls.
 */
#include "apps/guidara/keyword_list.h"

#include "apps/guidara/text_compare.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace guidara {

std::vector<std::string> KeywordListEntries(const Collection& collection, const IndexedWords& indexed) {
    std::vector<std::string> entries;
    std::unordered_set<std::string> listed;
    for (const Keyword* keyword = collection.keywords.first; keyword; keyword = keyword->next) {
        if (keyword->text[0] != '.')
            entries.emplace_back(keyword->text);
        // Recorded for the keywords with '.' as well, so that an indexed word equal to one of them
        // does not bring it back into the list.
        listed.insert(LowerCase(keyword->text));
    }
    // A word of both shows once: choosing it lists the places of both.
    for (const std::string& word : indexed.words)
        if (!listed.count(LowerCase(word)))
            entries.push_back(word);
    return entries;
}

namespace {

// Scans from the front, so among several matches the earliest entry wins: a keyword of the table
// before a word of the index.
int first_starting_with(const std::vector<std::string>& entries, const std::string& prefix) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (StartsWithNoCase(entries[i], prefix))
            return static_cast<int>(i);
    return -1;
}

}  // namespace

int KeywordForTypedText(const std::vector<std::string>& entries, const std::string& typed) {
    int entry = first_starting_with(entries, typed);
    // A text that already has its mark gets no second try: "\frac" would otherwise be looked for
    // as "\\frac".
    if (entry >= 0 || typed.empty() || typed[0] == '\\' || typed[0] == '{')
        return entry;
    entry = first_starting_with(entries, "\\" + typed);
    return entry >= 0 ? entry : first_starting_with(entries, "{" + typed);
}

namespace {

// The package a manual belongs to: the folder below the documentation's
// top folder ("latex/graphics/grfguide.pdf": graphics), or the folder it
// lies in when its name is shorter. A package's examples and pictures lie
// deeper and name their own folders otherwise.
std::string package_of(const std::filesystem::path& file) {
    std::vector<std::string> parts;
    // "latex/graphics/grfguide.pdf" gives three parts and so "graphics"; "graphics/color.pdf"
    // gives two, and the parent's name is taken. A bare "color.pdf" yields "", which matches no
    // word because DocumentsNamed turns empty words away.
    for (const auto& part : file) parts.push_back(part.string());
    return parts.size() >= 3 ? parts[1] : file.parent_path().filename().string();
}

// A user's guide by its name: "grfguide", "hyperref-doc", "amsldoc",
// "scrguide-en", "usrguide", "...-manual".
bool reads_as_a_guide(const std::string& stem) {
    // A mark counts anywhere in the name, so "docstrip" passes too; DocumentsNamed therefore asks
    // this only of files in the word's own package folder.
    const std::string lower = LowerCase(stem);
    for (const char* mark : {"guide", "manual", "doc", "user"})
        if (lower.find(mark) != std::string::npos) return true;
    return false;
}

}  // namespace

std::vector<int> DocumentsNamed(const Collection& collection, const std::string& word) {
    std::vector<int> named;
    if (word.empty())
        return named;
    // A package's folder holds its user's guide beside manuals of its code
    // and parts (graphics/grfguide.pdf beside graphics.pdf and color.pdf):
    // the guide first, then the manual of the word's own name, then the
    // rest of the folder.
    enum Rank { kGuide, kOwnName, kSameFolder, kUnnamed };
    std::vector<std::pair<Rank, int>> ranked;
    for (std::size_t i = 0; i < collection.documents.size(); ++i) {
        const std::filesystem::path file(collection.documents[i].file);
        const bool in_package = EqualNoCase(package_of(file), word);
        // The first test that holds decides. For "hyperref", hyperref-doc.pdf in that folder is
        // kGuide and hyperref.pdf beside it kOwnName; a hyperref.pdf in another package's folder
        // is still kOwnName.
        const Rank rank = in_package && reads_as_a_guide(file.stem().string()) ? kGuide
                          : EqualNoCase(file.stem().string(), word)            ? kOwnName
                          : in_package                                          ? kSameFolder
                                                                                : kUnnamed;
        if (rank != kUnnamed) ranked.emplace_back(rank, static_cast<int>(i));
    }
    // The order of the enumerators is the sort order. Documents of equal rank keep the order of
    // the document table, which a plain sort would not promise.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : ranked) named.push_back(entry.second);
    return named;
}

int DocumentNamed(const Collection& collection, const std::string& word) {
    const std::vector<int> named = DocumentsNamed(collection, word);
    return named.empty() ? -1 : named.front();
}

DestinationLines KeywordDestinationLines(const Collection& collection, const WordIndex& index,
                                         const std::string& keyword) {
    DestinationLines result;
    std::string oldest;
    if (const Keyword* found = FindKeyword(collection.keywords, keyword)) {
        for (const KeywordDestination* d = found->destinations; d; d = d->next) {
            // A destination whose index lies outside the document table makes at() throw
            // std::out_of_range.
            const Document& document = collection.documents.at(static_cast<std::size_t>(d->document));
            result.lines.push_back(document.path + "#" + d->text);
        }
        // The list runs from newest to oldest, so the last line added is the oldest. It has to be
        // taken before the posting lines join and the sort mixes them.
        oldest = result.lines.empty() ? std::string() : result.lines.back();
    }
    if (uint32_t postings = WordIndex_Lookup(index, keyword))
        WordIndex_ListPostings(index, postings, keyword, result.lines);
    std::sort(result.lines.begin(), result.lines.end());
    // The sort moved the line, so it is found again by its text. Lines "b.pdf#2", "a.pdf#9" have
    // "a.pdf#9" as the oldest, which ends at 0. A word found in the index alone leaves -1.
    if (!oldest.empty())
        result.oldest = static_cast<int>(std::find(result.lines.begin(), result.lines.end(), oldest) -
                                         result.lines.begin());
    return result;
}

void RankManualsNamed(const Collection& collection, const std::string& typed, DestinationLines& places) {
    if (typed.empty() || typed[0] == '\\' || typed[0] == '{')
        return;
    const std::vector<int> named = DocumentsNamed(collection, typed);
    if (named.empty())
        return;
    // Runs parallel to places.lines. A line without a document has -1 here, which equals no
    // manual, so it stays among the rest.
    std::vector<int> document_of;
    for (const std::string& line : places.lines)
        document_of.push_back(DocumentOfDestinationLine(collection, line));
    std::vector<std::string> ranked;
    std::vector<bool> placed(places.lines.size(), false);
    // With manuals 4 and 2 named and lines of documents 2, 7 and 4, the result is the line of 4,
    // then of 2, then of 7.
    for (int manual : named) {
        bool listed = false;
        for (std::size_t i = 0; i < places.lines.size(); ++i) {
            if (!placed[i] && document_of[i] == manual) {
                ranked.push_back(places.lines[i]);
                placed[i] = listed = true;
            }
        }
        if (!listed)
            ranked.push_back(collection.documents[static_cast<std::size_t>(manual)].path);
    }
    for (std::size_t i = 0; i < places.lines.size(); ++i)
        if (!placed[i])
            ranked.push_back(places.lines[i]);
    places.lines = std::move(ranked);
    places.oldest = 0;
}

int DocumentOfDestinationLine(const Collection& collection, const std::string& line) {
    // Without a '#', find gives npos and the whole line is the path, so the bare paths added by
    // RankManualsNamed lead to their documents too.
    std::string path = line.substr(0, line.find('#'));
    for (std::size_t i = 0; i < collection.documents.size(); ++i)
        if (EqualNoCase(collection.documents[i].path, path))
            return static_cast<int>(i);
    return -1;
}

}  // namespace guidara
