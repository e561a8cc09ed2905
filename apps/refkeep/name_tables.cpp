/*
 * Maps names to indexes by a linear search that appends what it does not find. An index stays
 * valid until its table is initialised again, as nothing else removes or reorders names.
 */
#include "apps/refkeep/name_tables.h"

#include <strings.h>

#include <vector>

namespace {

std::vector<std::string>& types()
{
    static std::vector<std::string> table;
    return table;
}

std::vector<std::string>& fields()
{
    static std::vector<std::string> table;
    return table;
}

int index_in(std::vector<std::string>& table, const char* name, int limit)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (strcasecmp(table[i].c_str(), name) == 0) return static_cast<int>(i);
    // Tested after the search, so a full table still finds known names; with a limit of 128 the
    // last index is 127.
    if (static_cast<int>(table.size()) >= limit) return -1;
    table.emplace_back(name);
    return static_cast<int>(table.size()) - 1;
}

}  // namespace

void InitTypeTable()
{
    types() = {"** UNKNOWN **", "COMMENT", "PREAMBLE", "STRING"};
}

void InitFieldTable() { fields().clear(); }

int TypeIndex(const char* name) { return index_in(types(), name, kTypeTableSize); }
int FieldIndex(const char* name) { return index_in(fields(), name, kFieldTableSize); }

int TypeCount() { return static_cast<int>(types().size()); }
int FieldCount() { return static_cast<int>(fields().size()); }

// at() throws on the -1 of a full table. The reference holds only until the table grows or is
// reset.
const std::string& TypeName(int index) { return types().at(index); }
const std::string& FieldName(int index) { return fields().at(index); }
