// Opening, closing and running files; file names, status and folders.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ps/errors.h"
#include "ps/file_gate.h"
#include "ps/message.h"
#include "ps/ops_file.h"
#include "ps/opstack.h"
#include "ps/popen.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "ps/save.h"
#include "ps/vm.h"

namespace {

// The text of a string operand, at most limit bytes, with '\' taken as
// '/' (file names come from scripts written for either separator).
std::string path_text(const PSObject& string, size_t limit) {
    std::string text(string.value.string, std::min<size_t>(string.length, limit));
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// The one-character mode of "file", "gzfile" and "pipefile", or 0.
char mode_char(const PSObject& mode) { return mode.length == 1 ? mode.value.string[0] : 0; }

// Replaces the operands of an opener by the file.
int32_t push_file(int used, int index) {
    PS_ocount -= used;
    PS_ostack[PS_ocount++] = PS_fileobject(index);
    return 0;
}

// name mode op file: checks shared by the three openers.
int32_t check_open_operands() {
    if (PS_ocount < 2) return PSE_stackunderflow;
    if (PS_typeof(PS_top()) != PS_STRING || PS_typeof(PS_top(1)) != PS_STRING) return PSE_typecheck;
    return 0;
}

// The safe mode's word on opening path for reading or writing.
int32_t access_check(const std::string& path, bool reading) {
    return PS_FileGate(path, reading ? PSFileUse::read : PSFileUse::write);
}

}  // namespace

int32_t PS_FileOperand(int depth, PSStream** stream) {
    const PSObject& file = PS_top(depth);
    if (PS_typeof(file) != PS_FILE) return PSE_typecheck;
    return PS_streamof(file, stream);
}

// name mode file file: mode r, w or a
int32_t OP_file(PSOpCall& call) {
    if (int32_t error = check_open_operands()) return PS_fail(call, error);
    const char* mode = nullptr;
    switch (mode_char(PS_top())) {
    case 'r': mode = "rb"; break;
    case 'w': mode = "wb"; break;
    case 'a': mode = "ab"; break;
    default: return PS_fail(call, PSE_invalidaccess);
    }
    std::string path = path_text(PS_top(1), 259);
    if (int32_t error = access_check(path, mode[0] == 'r')) return PS_fail(call, error);
    int index;
    if (int32_t error = PS_file(path.c_str(), mode, &index)) return PS_fail(call, error);
    return push_file(2, index);
}

// name mode gzfile file: r reads, w and a write
int32_t OP_gzfile(PSOpCall& call) {
    if (int32_t error = check_open_operands()) return PS_fail(call, error);
    char m = mode_char(PS_top());
    if (m != 'r' && m != 'w' && m != 'a') return PS_fail(call, PSE_invalidaccess);
    std::string path = path_text(PS_top(1), 259);
    if (int32_t error = access_check(path, m == 'r')) return PS_fail(call, error);
    int index;
    if (int32_t error = GZ_file(path.c_str(), m == 'r' ? "rb" : "wb", &index))
        return PS_fail(call, error);
    return push_file(2, index);
}

// command mode pipefile file: r reads the output, R the output and the
// error output, w writes the input
int32_t OP_pipefile(PSOpCall& call) {
    if (int32_t error = check_open_operands()) return PS_fail(call, error);
    char m = mode_char(PS_top());
    if (m != 'r' && m != 'R' && m != 'w') return PS_fail(call, PSE_invalidaccess);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    std::string command(PS_top(1).value.string, std::min<size_t>(PS_top(1).length, 255));
    int previous = m == 'R' ? PS_PopenFlags(PS_PopenFlags(-1) | 2) : -1;
    int index;
    int32_t error = PS_pipefile(command.c_str(), m == 'w' ? "wb" : "rb", &index);
    if (previous >= 0) PS_PopenFlags(previous);
    if (error) return PS_fail(call, error);
    return push_file(2, index);
}

// - pipefile-exitcode int
int32_t OP_pipefile_exitcode(PSOpCall& call) {
    if (PS_push_int(PS_LastPipeExitCode)) return PS_fail(call, PSE_stackoverflow);
    return 0;
}

// file closefile -: a file closed before is left alone
int32_t OP_closefile(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_FILE) return PS_fail(call, PSE_typecheck);
    PSStream* s;
    int32_t error = PS_streamof(PS_top(), &s) ? 0 : PS_closefile(PS_fileindex(s));
    if (error) return PS_fail(call, error);
    --PS_ocount;
    return 0;
}

// string run -
int32_t OP_run(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_STRING) return PS_fail(call, PSE_typecheck);
    const std::string path = path_text(PS_top(), 259);
    if (int32_t error = access_check(path, true)) return PS_fail(call, error);
    int index;
    if (int32_t error = PS_file(path.c_str(), "rb", &index)) return PS_fail(call, error);
    --PS_ocount;
    int32_t result = PS_runstream(index, call.frame, 1);
    PS_closefile(index);
    return result;
}

// - currentfile file
int32_t OP_currentfile(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PSObject file = PS_make(PS_FILE);
    file.value.word = static_cast<uint32_t>(PS_CurrentFile);
    if (PS_CurrentFile >= 0 && PS_CurrentFile < PS_FILE_SLOTS) file = PS_fileobject(PS_CurrentFile);
    PS_ostack[PS_ocount++] = file;
    return 0;
}

// file filename string
int32_t OP_filename(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSStream* s;
    if (int32_t error = PS_FileOperand(0, &s)) return PS_fail(call, error);
    const char* name = s->name ? s->name : "";
    auto length = static_cast<uint32_t>(std::strlen(name));
    PSObject text = PS_make(PS_STRING, length);
    text.value.string = static_cast<char*>(PS_alloc(length + 1, 1));
    if (!text.value.string) return PS_fail(call, PSE_VMerror);
    std::memcpy(text.value.string, name, length + 1);
    PS_stamp(text);
    PS_top() = text;
    return 0;
}

// file status bool
// name status pages bytes referenced created true, or false
int32_t OP_status(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    const PSObject& operand = PS_top();
    if (PS_typeof(operand) == PS_FILE) {
        PSStream* s;
        PS_top() = PS_make_bool(PS_streamof(operand, &s) == 0);
        return 0;
    }
    if (PS_typeof(operand) != PS_STRING) return PS_fail(call, PSE_typecheck);
    // What the safe mode may not read it may not see either.
    const std::string path = path_text(operand, operand.length);
    struct stat info;
    if (PS_GatedStat(path, &info) != 0) {
        PS_top() = PS_make_bool(false);
        return 0;
    }
    if (call.count + 4 > PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    int64_t bytes = S_ISDIR(info.st_mode) ? 0 : info.st_size;
    --PS_ocount;
    PS_ostack[PS_ocount++] = PS_make_int(static_cast<int32_t>((bytes + 1023) / 1024));
    PS_ostack[PS_ocount++] = PS_make_int(static_cast<int32_t>(bytes));
    PS_ostack[PS_ocount++] = PS_make_int(static_cast<int32_t>(info.st_ctime));
    PS_ostack[PS_ocount++] = PS_make_int(static_cast<int32_t>(info.st_mtime));
    PS_ostack[PS_ocount++] = PS_make_bool(true);
    return 0;
}

// name fileisdir bool
int32_t OP_fileisdir(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_STRING) return PS_fail(call, PSE_typecheck);
    std::string path = path_text(PS_top(), PS_top().length);
    PS_Message("INFO: fileisdir <- ", path.c_str());
    struct stat info;
    bool folder = PS_GatedStat(path, &info) == 0 && S_ISDIR(info.st_mode);
    PS_Message("INFO: fileisdir -> ", folder ? "true" : "false");
    PS_top() = PS_make_bool(folder);
    return 0;
}

// template proc scratch filenameforall -: the entries of the template's
// folder whose names match its last part, in sorted order
int32_t OP_filenameforall(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    PSObject scratch = PS_top(), proc = PS_top(1), pattern = PS_top(2);
    if (PS_typeof(scratch) != PS_STRING || PS_typeof(pattern) != PS_STRING) return PS_fail(call, PSE_typecheck);
    std::string full = path_text(pattern, pattern.length);
    size_t slash = full.rfind('/');
    std::string folder = slash == std::string::npos ? "." : full.substr(0, slash == 0 ? 1 : slash);
    std::string match = slash == std::string::npos ? full : full.substr(slash + 1);
    std::vector<std::string> names;
    // A folder the safe mode may not read lists nothing.
    DIR* dir = PS_GatedOpendir(folder);
    if (dir) {
        while (dirent* entry = readdir(dir)) {
            if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
            if (fnmatch(match.c_str(), entry->d_name, 0) == 0) names.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    // The scratch string is written like any other: a read-only string or
    // one of the program's is refused, an older one kept for the restore.
    if (!names.empty())
        if (int32_t e = PS_stringchange(scratch, 0, scratch.length)) return PS_fail(call, e);
    PS_ocount -= 3;
    for (const std::string& name : names) {
        auto length = static_cast<uint32_t>(std::min<size_t>(name.size(), scratch.length));
        std::memcpy(scratch.value.string, name.data(), length);
        PSObject found = scratch;
        found.length = length;
        if (PS_push(found)) return PS_fail(call, PSE_stackoverflow);
        int32_t result = PS_execobject(proc, call.frame);
        if (result == PSE_invalidexit) return 0;
        if (result) return result;
    }
    return 0;
}
