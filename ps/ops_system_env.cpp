// The process environment, files and folders, and the date.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "ps/errors.h"
#include "ps/file_gate.h"
#include "ps/kernel_paths.h"
#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/safe_mode.h"

using namespace ps_system;

// buffer getcwd substring
int32_t OP_getcwd(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(1)) return PS_fail(call, PSE_typecheck);
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return PS_fail(call, PSE_ioerror);
    if (int32_t e = fill_buffer(PS_top(), folder, std::strlen(folder))) return PS_fail(call, e);
    return 0;
}

// path chdir -: a failure is not reported
int32_t OP_chdir(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(1)) return PS_fail(call, PSE_typecheck);
    // Document content may not move the folder that relative names of
    // the program lean on.
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    // On failure the current folder stays as it was; scripts test it
    // with getcwd when they care.
    int ignored = chdir(path_of(PS_top()).c_str());
    (void)ignored;
    --PS_ocount;
    return 0;
}

// path mkdir -: the folder and every missing parent
int32_t OP_mkdir(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(1)) return PS_fail(call, PSE_typecheck);
    std::string path = path_of(PS_top());
    if (int32_t error = PS_SafeWriteCheck(path.c_str())) return PS_fail(call, error);
    if (PS_mkdirs(path.c_str()) != 0) return PS_fail(call, PSE_invalidaccess);
    --PS_ocount;
    return 0;
}

// buffer name getenv substring true, or false
int32_t OP_getenv(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(2)) return PS_fail(call, PSE_typecheck);
    std::string name = text_of(PS_top()).substr(0, 63);
    // Document content learns nothing of the environment but where its
    // scratch folder is.
    std::string scratch;
    if (PS_SafeMode() && name == "TMPDIR") scratch = PS_SafeScratchFolder();
    const char* value = PS_SafeMode() ? (scratch.empty() ? nullptr : scratch.c_str()) : getenv(name.c_str());
    if (!value) {
        PS_ocount -= 2;
        PS_push_bool(false);
        return 0;
    }
    if (int32_t e = fill_buffer(PS_top(1), value, std::strlen(value))) return PS_fail(call, e);
    PS_top() = PS_make_bool(true);
    return 0;
}

// name value setenv -
int32_t OP_setenv(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(2)) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    std::string name = text_of(PS_top(1)), value = text_of(PS_top());
    if (name.empty() || name.find('=') != std::string::npos) return PS_fail(call, PSE_rangecheck);
    if (setenv(name.c_str(), value.c_str(), 1) != 0) return PS_fail(call, PSE_limitcheck);
    PS_ocount -= 2;
    return 0;
}

// - gettime string: the ctime text of now, ending with a line feed
int32_t OP_gettime(PSOpCall& call) {
    std::time_t now = std::time(nullptr);
    char text[32];
    if (!ctime_r(&now, text)) return PS_fail(call, PSE_ioerror);
    if (PS_push_string(text, 1)) return PS_fail(call, PSE_stackoverflow);
    return 0;
}

// path deletefile -
int32_t OP_deletefile(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(1)) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    if (PS_GatedRemove(path_of(PS_top())) != 0) return PS_fail(call, PSE_ioerror);
    --PS_ocount;
    return 0;
}

// old new renamefile -
int32_t OP_renamefile(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(2)) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    if (PS_GatedRename(path_of(PS_top(1)), path_of(PS_top())) != 0) return PS_fail(call, PSE_ioerror);
    PS_ocount -= 2;
    return 0;
}

// - daytime year month day hour minute second: local time, month 1-12
int32_t OP_daytime(PSOpCall& call) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (PS_ocount + 6 > PS_OSTACK_EXEC_LIMIT) return PS_fail(call, PSE_stackoverflow);
    for (int value : {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec})
        PS_push_int(value);
    return 0;
}
