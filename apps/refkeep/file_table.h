// The loaded .bib files of the program, in the order the command line
// named them (at most 64), and the look-ups the windows make in them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/refkeep/bib_records.h"

constexpr int kMaxFiles = 64;

extern std::vector<std::unique_ptr<BibFile>> FileTable;

int FileCount();
// The first loaded file whose base name equals `base` without regard to
// case; -1 when none.
int FileIndexByBaseName(const std::string& base);
// The window's title: the program's name, then the names of the loaded
// files ("Refkeep - refs.bib, more.bib").
std::string FilesTitle();
// The line of an entry in the entry list: "key (base name)".
std::string EntryListLine(const BibEntry& entry, const BibFile& file);
// The position of `entry` in `file`'s entries, -1 when it is not there.
int EntryPosition(const BibFile& file, const BibEntry* entry);
// The first entry of `file` whose key equals `key` without regard to
// case, other than `except`; NULL when none.
const BibEntry* EntryWithKey(const BibFile& file, const std::string& key,
                             const BibEntry* except = nullptr);
