/*
 * Holds the table of loaded files and answers look-ups in it by walking it from the front, so the
 * first match wins. Callers keep positions in the table as file numbers, so removing or reordering
 * files changes what those numbers mean.
 */
#include "apps/refkeep/file_table.h"

#include <strings.h>

#include "apps/refkeep/refkeep_ini.h"

std::vector<std::unique_ptr<BibFile>> FileTable;

int FileCount() { return static_cast<int>(FileTable.size()); }

int FileIndexByBaseName(const std::string& base)
{
    for (size_t i = 0; i < FileTable.size(); ++i)
        if (strcasecmp(FileTable[i]->base_name.c_str(), base.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

std::string FilesTitle()
{
    std::string title = AppTitle();
    for (size_t i = 0; i < FileTable.size(); ++i) {
        const std::string& path = FileTable[i]->path;
        // For a path without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path
        // is used.
        title += (i == 0 ? " - " : ", ") + path.substr(path.rfind('/') + 1);
    }
    return title;
}

std::string EntryListLine(const BibEntry& entry, const BibFile& file)
{
    return entry.key + " (" + file.base_name + ")";
}

int EntryPosition(const BibFile& file, const BibEntry* entry)
{
    for (size_t i = 0; i < file.entries.size(); ++i)
        if (file.entries[i].get() == entry) return static_cast<int>(i);
    return -1;
}

const BibEntry* EntryWithKey(const BibFile& file, const std::string& key, const BibEntry* except)
{
    // Passing an entry as `except` finds another one with the same key instead of the entry
    // itself.
    for (const auto& e : file.entries)
        if (e.get() != except && strcasecmp(e->key.c_str(), key.c_str()) == 0) return e.get();
    return nullptr;
}
