// A .bib file as the stretches it is made of: the @-items BibTeX reads
// (entries, @STRING, @PREAMBLE, @COMMENT) and the text between them, which
// BibTeX skips and users fill with comments, copyright notes and free
// paragraphs. Saving writes every stretch the user did not change exactly
// as it was loaded, so that text outside entries stays where it was and
// the diff of a save shows only the entries that were edited.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct BibEntry;
struct BibString;
struct BibComment;

// How an @-item reads: by its type word, as btparse tells them apart.
enum class BibItemKind { kText, kEntry, kStrings, kPreamble, kComments };

struct BibSourceSpan {
    BibItemKind kind;
    std::string text;  // the bytes of the stretch, as in the file
    int line;          // the line the stretch begins on, from 1
};

// Splits a file's text: an item runs from '@' through its type word to the
// delimiter that closes the '{' or '(' after it (braces nest; inside a '('
// item, a ')' in braces or quotes does not close it); an '@' not followed
// by a type word and an opening delimiter belongs to the text around it.
// An item whose delimiter never closes runs to the end of the file.
std::vector<BibSourceSpan> SplitBibSource(const std::string& text);

// An entry as it was loaded: a save compares the record with it field by
// field, so that the fields the user left alone keep their own text.
struct BibEntryAtLoad {
    int type = -1;
    std::string key;
    std::vector<std::pair<int, std::string>> fields;  // name index, stored value
};

// One stretch of a loaded file, with the records its item gave and their
// contents at load time: a save compares them with the records as they are
// now and writes the stretch unchanged when the user left them alone.
struct BibSourcePiece {
    BibItemKind kind = BibItemKind::kText;
    std::string text;
    const BibEntry* entry = nullptr;
    BibEntryAtLoad entry_at_load;
    std::vector<const BibString*> strings;
    std::vector<const BibComment*> comments;
    // Copies at load time of the strings and comments above.
    std::vector<std::string> at_load;
};

BibEntryAtLoad EntryAtLoad(const BibEntry& entry);
// The entry as it is now is the entry as it was loaded.
bool SameAsAtLoad(const BibEntry& entry, const BibEntryAtLoad& at_load);

// The contents of a record as one text, to tell a record as it is now from
// the same record at load.
std::string RecordSnapshot(const BibString& string);
std::string RecordSnapshot(const BibComment& comment);
