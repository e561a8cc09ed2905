/*
 * Keeps a fixed table of parameters that the two registration calls fill and a lookup by name id
 * searches. Registering leaves the id 0, and the first search to reach the row interns its name,
 * which is why registration needs no interpreter. Rows are appended and never removed or moved, so
 * an index stays valid once returned.
 */
#include "ps/optparam.h"

#include <mutex>
#include <string>

#include "ps/message.h"
#include "ps/names.h"

namespace {

std::mutex optparam_lock;
PSOptParam rows[PS_MAX_OPTPARAMS];
int row_count = 0;

}  // namespace

namespace {

int add_row(const PSOptParam& row, const char* kind) {
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(optparam_lock);
        if (row_count < PS_MAX_OPTPARAMS) {
            rows[row_count] = row;
            count = ++row_count;
        }
    }
    // A stored row gives a count of at least 1, so 0 here means a full table.
    std::string text = std::string(" ") + kind + " ";
    if (count == 0) {
        PS_Message(("ERROR: Too many optparams, can't register" + text).c_str(), row.name);
        return 0;
    }
    PS_Message(("INFO: Registering" + text).c_str(), row.name);
    return count;
}

}  // namespace

int PS_RegisterOptParam(const char* name, int32_t* variable) {
    return add_row({0, name, PS_OPTPARAM_INTEGER, variable, nullptr, 0}, "integer");
}

int PS_RegisterStringParam(const char* name, char* buffer, int32_t size) {
    if (!buffer || size < 1) return 0;
    return add_row({0, name, PS_OPTPARAM_STRING, nullptr, buffer, size}, "string");
}

int PS_findoptparam(int32_t name_id) {
    std::lock_guard<std::mutex> guard(optparam_lock);
    for (int i = 0; i < row_count; ++i) {
        if (rows[i].name_id == 0) rows[i].name_id = PS_intern(rows[i].name, 0);
        if (rows[i].name_id == name_id) return i;
    }
    return row_count;
}

PSOptParam* PS_optparam(int index) { return &rows[index]; }
