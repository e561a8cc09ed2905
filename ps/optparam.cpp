#include "ps/optparam.h"

#include <mutex>

#include "ps/message.h"
#include "ps/names.h"

namespace {

std::mutex lock;
PSOptParam rows[PS_MAX_OPTPARAMS];
int row_count = 0;

}  // namespace

int PS_RegisterOptParam(const char* name, int32_t* variable) {
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (row_count < PS_MAX_OPTPARAMS) {
            rows[row_count] = {0, name, 3, variable};
            count = ++row_count;
        }
    }
    if (count == 0) {
        PS_Message("ERROR: Too many optparams, can't register integer ", name);
        return 0;
    }
    PS_Message("INFO: Registering integer ", name);
    return count;
}

int PS_findoptparam(int32_t name_id) {
    std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < row_count; ++i) {
        if (rows[i].name_id == 0) rows[i].name_id = PS_intern(rows[i].name, 0);
        if (rows[i].name_id == name_id) return i;
    }
    return row_count;
}

PSOptParam* PS_optparam(int index) { return &rows[index]; }
