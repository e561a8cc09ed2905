/*
 * Closes a record's lock, looks up its fields and adds entries to it. A new entry is built on its
 * own and joins the file only after every name has its index, so a full table leaves the entry
 * list unchanged.
 */
#include "apps/refkeep/bib_records.h"

#include <unistd.h>

#include <cstring>

#include "apps/refkeep/name_tables.h"
#include "apps/refkeep/report_message.h"

BibFile::~BibFile() { CloseLock(); }

void BibFile::CloseLock()
{
    if (lock_fd >= 0) close(lock_fd);
    lock_fd = -1;
}

std::string BaseNameOf(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "refs/my.old.bib" gives "my"; a name without a dot stays whole, and ".bib" gives an empty
    // one.
    return name.substr(0, name.find('.'));
}

const BibField* FindField(const BibEntry& entry, int field)
{
    for (const BibField& f : entry.fields)
        if (f.name == field) return &f;
    return nullptr;
}

BibEntry* NewEntryFromTemplate(BibFile& file, const char* key, const char* type_name,
                               const char* field_lines, int all_fields)
{
    ReportMessage("Adding Entry: ", key);
    auto entry = std::make_unique<BibEntry>();
    entry->type = TypeIndex(type_name);
    entry->key = key;
    if (entry->type < 0) {
        ReportMessage("ERROR: Type Table full at adding type: ", type_name);
        return nullptr;
    }
    for (const char* line = field_lines; *line; line += std::strlen(line) + 1) {
        const char* eq = std::strchr(line, '=');
        if (line[0] == '*' || !eq) continue;
        // In a line ending with '=', eq[1] is the NUL, so it gives a field only with all_fields.
        if (!all_fields && eq[1] != '*') continue;
        std::string name(line, eq);
        ReportMessage("Adding empty field: ", name.c_str());
        int index = FieldIndex(name.c_str());
        if (index < 0) {
            ReportMessage("ERROR: Field Table full at adding field: ", name.c_str());
            return nullptr;
        }
        entry->fields.push_back({index, ""});
    }
    // Only the owning pointers shift; the entries keep their addresses, so BibSourcePiece::entry
    // stays valid.
    file.entries.insert(file.entries.begin(), std::move(entry));
    return file.entries.front().get();
}
