// Shell and system services: the Windows folder, volume information,
// file associations through xdg-mime, opening through xdg-open, and the
// console code page.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "ps/errors.h"
#include "ps/file_gate.h"
#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/popen.h"
#include "ps/safe_mode.h"
#include "ps/system_folders.h"

using namespace ps_system;

namespace {

// Result codes of the Windows shell calls: above 32 is success.
constexpr int32_t kShellOK = 42;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;
constexpr int32_t kNoAssociation = 31;

bool exists(const std::string& path) {
    struct stat info;
    return PS_GatedStat(path, &info) == 0;
}

// The first line a command prints, without its line end; empty when it
// fails or prints nothing.
std::string first_line_of(const std::string& command) {
    FILE* pipe = PS_popen(command.c_str(), "r");
    if (!pipe) return {};
    char line[1024] = "";
    if (!std::fgets(line, sizeof line, pipe)) line[0] = '\0';
    int status = PS_pclose(pipe);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return status == 0 ? text : std::string();
}

// A command line argument quoted by the Windows rules that the pipe
// module splits by.
std::string quoted(const std::string& argument) {
    std::string q = "\"";
    for (char c : argument) {
        if (c == '"') q += '\\';
        q += c;
    }
    return q + "\"";
}

// The file as the shell sees it: relative names are taken in the folder.
std::string in_folder(const std::string& file, const std::string& folder) {
    if (file.empty() || file[0] == '/' || folder.empty()) return file;
    return folder + "/" + file;
}

// The file system type of the mount holding path, from /proc/self/mounts.
std::string filesystem_of(const std::string& path) {
    char real[4096];
    if (!realpath(path.c_str(), real)) return {};
    std::string table;
    PS_GatedReadFile("/proc/self/mounts", &table);
    std::istringstream mounts(table);
    std::string line, best_point, best_type;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, point, type;
        if (!(fields >> device >> point >> type)) continue;
        std::string r(real);
        bool under = r == point || point == "/" || r.compare(0, point.size() + 1, point + "/") == 0;
        if (under && point.size() >= best_point.size()) {
            best_point = point;
            best_type = type;
        }
    }
    return best_type;
}

}  // namespace

// buffer GetWindowsDirectory substring
int32_t OP_GetWindowsDirectory(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(1)) return PS_fail(call, PSE_typecheck);
    std::string folder = PS_WindowsFolder();
    if (int32_t e = fill_buffer(PS_top(), folder.data(), folder.size())) return PS_fail(call, e);
    return 0;
}

// root GetVolumeInformation label filesystem serial maxlength flags true,
// or false
int32_t OP_GetVolumeInformation(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(1)) return PS_fail(call, PSE_typecheck);
    std::string root = path_of(PS_top());
    struct statvfs info;
    if (statvfs(root.c_str(), &info) != 0) {
        PS_top() = PS_make_bool(false);
        return 0;
    }
    if (PS_ocount + 5 > PS_OSTACK_EXEC_LIMIT) return PS_fail(call, PSE_stackoverflow);
    // Linux keeps no volume label that a user may read; the file system
    // name and the label are cut to 31 characters as on Windows.
    std::string filesystem = filesystem_of(root).substr(0, 31);
    // Case-sensitive search and preserved case; read-only volumes say so.
    int32_t flags = 0x1 | 0x2 | ((info.f_flag & ST_RDONLY) ? 0x80000 : 0);
    --PS_ocount;
    if (PS_push_string("", 1) || PS_push_string(filesystem.c_str(), 1)) return PS_fail(call, PSE_stackoverflow);
    PS_push_int(static_cast<int32_t>(info.f_fsid & 0xFFFFFFFFu));
    PS_push_int(static_cast<int32_t>(info.f_namemax));
    PS_push_int(flags);
    PS_push_bool(true);
    return 0;
}

// buffer file folder FindExecutable substring int: the desktop entry of the
// program xdg-mime associates with the file's type
int32_t OP_FindExecutable(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (!strings_on_top(3)) return PS_fail(call, PSE_typecheck);
    std::string file = in_folder(path_of(PS_top(1)), path_of(PS_top()));
    std::string program;
    int32_t code;
    if (!exists(file)) {
        code = kFileNotFound;
    } else {
        std::string type = first_line_of("xdg-mime query filetype " + quoted(file));
        if (!type.empty()) program = first_line_of("xdg-mime query default " + quoted(type));
        code = program.empty() ? kNoAssociation : kShellOK;
    }
    PSObject buffer = PS_top(2);
    if (int32_t e = fill_buffer(buffer, program.data(), program.size())) return PS_fail(call, e);
    PS_ocount -= 2;
    PS_top(0) = buffer;
    PS_push_int(code);
    return 0;
}

// operation file parameters folder show shellexecute int: opens the file
// with its associated program (xdg-open); only opening is known here
int32_t OP_shellexecute(PSOpCall& call) {
    if (PS_ocount < 5) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER || PS_typeof(PS_top(1)) != PS_STRING ||
        PS_typeof(PS_top(2)) != PS_STRING || PS_typeof(PS_top(3)) != PS_STRING || PS_typeof(PS_top(4)) != PS_STRING)
        return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    std::string operation = text_of(PS_top(4)), folder = path_of(PS_top(1));
    std::string file = path_of(PS_top(3));
    int32_t code;
    if (!folder.empty() && !exists(folder)) code = kPathNotFound;
    else if (operation != "" && operation != "open") code = kNoAssociation;
    else if (file.find("://") == std::string::npos && !exists(in_folder(file, folder))) code = kFileNotFound;
    else code = pellix::platform::start_detached({"xdg-open", file}, folder) ? kShellOK : kNoAssociation;
    PS_ocount -= 5;
    PS_push_int(code);
    return 0;
}

// int consolecodepage int: a Linux terminal has no code pages to switch;
// it speaks UTF-8 (65001), which stays in effect whatever is asked
int32_t OP_consolecodepage(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    PS_top() = PS_make_int(65001);
    return 0;
}
