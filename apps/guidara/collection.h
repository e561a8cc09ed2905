// The documentation collection: the documents named in the private INI
// file's [DOC] section and every document of the word index, and the
// keyword table built from the documents' keyword files (".DDF").
//
// A keyword file is an INI file beside its document (the document's name
// with ".DDF" for its extension) whose [Keywords] section holds
// keyword = destination#destination... (a key without a value is its own
// destination); see DecodeKeyword for the escapes in keys.
#pragma once

#include "apps/guidara/keyword_table.h"
#include "apps/guidara/settings.h"
#include "apps/guidara/word_index.h"

#include <string>
#include <vector>

namespace guidara {

// The search class under which the documentation's files are found.
inline constexpr const char* kDocumentClass = "TeX system documentation";

struct Document {
    std::string title;         // tree path: groups and name separated by '>'
    std::string file;          // relative name as configured, or the index label
    std::string path;          // full path found in the tree, or the index label
    std::string keyword_file;  // path of its ".DDF" file when that has keywords
    std::string language;      // "ENG"
    int search_flag = 0;       // 0 no; 1 or 2 its keywords are searched
    int duplicate_of = -1;     // earlier record with the same title, or -1
    int tree_item = -1;        // its node in the document tree, or -1
};

constexpr std::size_t kDocumentLimit = 4096;

struct Collection {
    GuidaraSettings settings;
    std::vector<Document> documents;
    KeywordTable keywords;
    // Called with the splash window's progress (0..50) while collecting.
    void (*progress)(int percent) = nullptr;
};

// Rebuilds the document table: [DOC] of the private INI file (documents
// found and readable in the tree), then, when index is open, one record
// per label of the word index. The keyword table is emptied.
void CollectDocuments(Collection& collection, const WordIndex& index);

// Adds a document; an existing one with the same title (without regard to
// case) and language is returned as it is. A document with a keyword file
// takes its search flag from the user's [Guidara.Search] (default "Y").
// -1 with a report when the table holds 4096 documents.
int AddDocument(Collection& collection, const std::string& title, const std::string& file,
                const std::string& path, const std::string& language);

// The keyword file's name for a document file: its extension replaced by
// ".DDF", or ".DDF" appended.
std::string KeywordFileName(const std::string& file);

// Whether document has a keyword file with keys (recorded in the
// document); loads its keywords when load is set.
int FindKeywordFile(Collection& collection, int document, bool load);

// Adds the keywords of keyword_file for document to the keyword table.
void LoadKeywords(Collection& collection, const std::string& keyword_file, int document);

// Loads the keywords of every document whose search flag is set.
void LoadSearchedKeywords(Collection& collection);

// Marks a document with a keyword file as searched or not: its flag, and
// "Y" or "N" under its title in the user's [Guidara.Search]; then builds
// the keyword table again. Returns false for a document without keywords.
bool SetDocumentSearched(Collection& collection, int document, bool searched);

// The search flag that a [Guidara.Search] value stands for: 'Y' 1, 'P' 2
// (either case), anything else 0.
int SearchFlagOf(const std::string& value);

}  // namespace guidara
