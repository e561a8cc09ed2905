/*
 * Builds the list of documents and, as a separate step, the keyword table that points into it.
 * CollectDocuments empties both and fills the list; AddDocument looks for a new document's keyword
 * file and sets its search flag without loading any keys. LoadSearchedKeywords then reads the
 * files of the flagged documents, and SetDocumentSearched runs that step again after a change.
 * Keywords refer to documents by their position in the list, so records must not be moved or
 * removed while the table is filled.
 */
#include "apps/guidara/collection.h"

#include "apps/guidara/report.h"
#include "apps/guidara/text_compare.h"
#include "lokadis/lokadis.h"
#include "platform/ini.h"

#include <new>
#include <unistd.h>

namespace guidara {
namespace {

using IniEntries = std::vector<std::pair<std::string, std::string>>;

// The INI key lists are read into buffers of this size, as the profile
// calls they were written for allowed: the keys that do not fit are left
// out, and the report says how many.
constexpr std::size_t kKeyListLimit = 32000;

// The keys of a section with their values, read in one pass, as far as
// their names fit the key list.
IniEntries key_list(const std::string& ini, const char* section) {
    IniEntries entries = pellix::platform::ini_section_entries(ini, section);
    std::size_t used = 1;  // the NUL that ends the list
    std::size_t fit = 0;
    // Each name costs its length plus a NUL: with names of 9 characters 3,199 fit, since 1 + 3,199
    // x 10 = 31,991 and one more would make 32,001. The first name that does not fit ends the
    // list, even if a shorter one follows.
    while (fit < entries.size() && (used += entries[fit].first.size() + 1) <= kKeyListLimit)
        ++fit;
    if (fit < entries.size()) {
        const std::string detail = std::to_string(entries.size() - fit) + " of " + std::to_string(entries.size()) +
                                   " keys of [" + section + "] left out of " + ini;
        ReportMessage("WARNING: Key list longer than 32000 bytes: ", detail.c_str());
        entries.resize(fit);
    }
    return entries;
}

// A value cut to limit characters, as the fixed buffers of the format had it.
std::string cut(std::string value, std::size_t limit) {
    if (value.size() > limit)
        value.resize(limit);
    return value;
}

void trace(const Collection& collection, const char* text, const std::string& more) {
    if (collection.settings.trace)
        ReportMessage(text, more.c_str());
}

void add_index_labels(Collection& collection, const WordIndex& index) {
    for (int i = 1; i <= index.label_count; ++i) {
        // Labels take the progress from 10 to 50, reported at every thousandth one: label 1,000 of
        // 4,000 gives 10 + 40,000 / 4,000 = 20.
        if (collection.progress && i % 1000 == 0)
            collection.progress(10 + 40 * i / index.label_count);
        std::string label = WordIndex_Label(index, i);
        if (collection.documents.size() >= kDocumentLimit) {
            // One report for the whole rest: the labels come in the
            // index's order and every further one would be refused too.
            ReportMessage("ERROR: Too many documents when try to add: ", label.c_str());
            return;
        }
        Document document;
        // A '>' separates the levels of a title in the document tree, so the label "latex/base"
        // gets the title "latex>base", while file and path keep the label unchanged.
        document.title = label;
        for (char& c : document.title)
            if (c == '/' || c == '\\')
                c = '>';
        document.file = document.path = label;
        document.language = "ENG";
        collection.documents.push_back(std::move(document));
    }
}

}  // namespace

std::string KeywordFileName(const std::string& file) {
    std::size_t folder_end = file.find_last_of("/\\");
    std::size_t dot = file.rfind('.');
    // A dot counts only after the last folder separator: "tex/plain.dvi" gives "tex/plain.DDF",
    // but "tex.v2/plain" gives "tex.v2/plain.DDF".
    if (dot != std::string::npos && (folder_end == std::string::npos || dot > folder_end))
        return file.substr(0, dot) + ".DDF";
    return file + ".DDF";
}

int SearchFlagOf(const std::string& value) {
    if (value.starts_with('Y') || value.starts_with('y'))
        return 1;
    if (value.starts_with('P') || value.starts_with('p'))
        return 2;
    return 0;
}

void CollectDocuments(Collection& collection, const WordIndex& index) {
    collection.documents.clear();
    // The old keywords hold numbers into the list just cleared, so they have to go with it.
    ClearKeywords(collection.keywords);
    try {
        const IniEntries titles = key_list(collection.settings.private_ini, "DOC");
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (collection.progress)
                collection.progress(static_cast<int>(10 * i / titles.size()));
            // File names of up to 63 characters, as the table was made for.
            std::string file = cut(titles[i].second, 63);
            const char* found = LKDearch(kDocumentClass, file.c_str());
            if (!found) {
                trace(collection, "Document file not found: ", file);
            } else if (std::string path = found; access(path.c_str(), R_OK) != 0) {
                ReportMessage("ERROR: There is not Accesible Document file: ", path.c_str());
            } else {
                trace(collection, "Attach document: ", path);
                AddDocument(collection, titles[i].first, file, path, "ENG");
            }
        }
        if (WordIndexOpen(index))
            add_index_labels(collection, index);
    } catch (const std::bad_alloc&) {
        // The documents added before memory ran out stay in the list.
        ReportMessage("ERROR: Not available memory to collect document list");
    }
}

int AddDocument(Collection& collection, const std::string& title, const std::string& file,
                const std::string& path, const std::string& language) {
    // The first record with this title in another language is remembered while the search goes on
    // for one in the same language.
    int earlier = -1;
    for (std::size_t i = 0; i < collection.documents.size(); ++i) {
        const Document& other = collection.documents[i];
        if (EqualNoCase(other.title, title)) {
            if (other.language == language)
                return static_cast<int>(i);
            if (earlier < 0)
                earlier = static_cast<int>(i);
        }
    }
    if (collection.documents.size() >= kDocumentLimit) {
        ReportMessage("ERROR: Too many documents when try to add: ", title.c_str());
        return -1;
    }
    Document document{title, file, path, "", language};
    document.duplicate_of = earlier;
    collection.documents.push_back(std::move(document));
    int added = static_cast<int>(collection.documents.size() - 1);
    // A title known in another language still gets its own record, with duplicate_of set, but the
    // caller receives the earlier record's number, and no keyword file is looked up for the new
    // one.
    if (earlier >= 0)
        return earlier;
    if (FindKeywordFile(collection, added, false)) {
        std::string choice = cut(pellix::platform::ini_value(LKDINIFile(1), "Guidara.Search", title.c_str()).value_or(""), 15);
        Document& stored = collection.documents[static_cast<std::size_t>(added)];
        // A title starting with '*' gets 2 whatever the user stored; otherwise a missing or empty
        // choice counts as "Y", which gives 1.
        stored.search_flag = title.starts_with('*') ? 2 : SearchFlagOf(choice.empty() ? "Y" : choice);
    }
    return added;
}

int FindKeywordFile(Collection& collection, int document, bool load) {
    Document& record = collection.documents.at(static_cast<std::size_t>(document));
    const char* found = LKDearch(kDocumentClass, KeywordFileName(record.file).c_str());
    if (!found)
        return 0;
    std::string path = found;
    // A file without keys counts as no keyword file, and the record's keyword_file stays as it
    // was.
    if (pellix::platform::ini_key_names(path, "Keywords").empty())
        return 0;
    record.keyword_file = path;
    if (load)
        LoadKeywords(collection, path, document);
    return 1;
}

void LoadKeywords(Collection& collection, const std::string& keyword_file, int document) {
    trace(collection, "Loads Keys from file: ", keyword_file);
    IniEntries keys;
    try {
        keys = key_list(keyword_file, "Keywords");
    } catch (const std::bad_alloc&) {
        ReportMessage("ERROR: Can't Allocate buffer for Key List from file: ", keyword_file.c_str());
        return;
    }
    for (const auto& [key, text] : keys) {
        std::string keyword = DecodeKeyword(key);
        std::string value = cut(text, 127);
        if (value.empty()) {
            AddKeyword(collection.keywords, keyword, keyword, document);
            continue;
        }
        // Empty pieces are skipped: "a##b" adds "a" and "b". When no '#' is left, end is the
        // value's size and start becomes one more than that, which ends the loop.
        for (std::size_t start = 0; start <= value.size();) {
            std::size_t end = value.find('#', start);
            if (end == std::string::npos)
                end = value.size();
            if (end > start)
                AddKeyword(collection.keywords, keyword, value.substr(start, end - start), document);
            start = end + 1;
        }
    }
}

void LoadSearchedKeywords(Collection& collection) {
    for (std::size_t i = 0; i < collection.documents.size(); ++i) {
        const Document& document = collection.documents[i];
        if (document.search_flag && !document.keyword_file.empty())
            LoadKeywords(collection, document.keyword_file, static_cast<int>(i));
    }
}

bool SetDocumentSearched(Collection& collection, int document, bool searched) {
    Document& record = collection.documents.at(static_cast<std::size_t>(document));
    if (record.keyword_file.empty())
        return false;
    // Switching a document on gives it 1, also when it had 2 before.
    record.search_flag = searched ? 1 : 0;
    pellix::platform::ini_write_string(LKDINIFile(1), "Guidara.Search", record.title.c_str(), searched ? "Y" : "N");
    // The table is emptied and the file of every flagged document read again, so the keys of a
    // document switched off are gone and none is entered twice by the reload.
    ClearKeywords(collection.keywords);
    LoadSearchedKeywords(collection);
    return true;
}

}  // namespace guidara
