/*
 * Looks for an INI file named after the program, starting in the program's folder and climbing one
 * parent at a time. The search itself works on strings and passes each candidate to a check of the
 * file; PrivateINIFile feeds it the running program's path and keeps the answer.
 */
#include "ps/private_ini.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/settings_file.h"
#include "ps/message.h"

namespace {

// There, and trusted: one that another user owns or others may write is
// reported and passed over.
bool usable(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    std::string why;
    if (pellix::platform::trusted_settings_file(path, &why)) return true;
    PS_Message(("WARNING: The INI file is " + why + ", passed over: ").c_str(), path.c_str());
    return false;
}

// For "/opt/a/tool.bin" the folder is "/opt/a" and the name "tool"; the search tries
// "/opt/a/tool.ini", then "/opt/a/Pellix/tool/tool.ini", then the same pair under "/opt" and under
// "/".
std::string find_private_ini(const std::string& program) {
    size_t slash = program.rfind('/');
    std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
    std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A leading dot is part of the name, so ".tool" is not cut to nothing.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    for (;;) {
        for (const std::string& candidate : {folder + "/" + name + ".ini", folder + "/Pellix/" + name + "/" + name + ".ini"}) {
            PS_Message("Check INI File: ", candidate.c_str());
            if (usable(candidate)) return candidate;
        }
        if (folder.empty() || folder == "/" || folder == ".") break;
        size_t up = folder.rfind('/');
        folder = up == std::string::npos ? "." : up == 0 ? "/" : folder.substr(0, up);
    }
    // Never the bare name: it would be read from the current folder.
    return "";
}

}  // namespace

const char* PS_FindPrivateINIFile(const char* program_path, char* out, int capacity) {
    std::string answer = find_private_ini(program_path ? program_path : "");
    std::snprintf(out, static_cast<size_t>(capacity), "%s", answer.c_str());
    PS_Message("Private INI file: ", out);
    return out;
}

const char* PrivateINIFile() {
    static char answer[PATH_MAX];
    static bool found = false;
    if (!found) {
        char program[PATH_MAX];
        // readlink writes no terminator, hence the byte kept back for it.
        ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
        program[n > 0 ? n : 0] = '\0';
        PS_FindPrivateINIFile(program, answer, sizeof answer);
        // Set even when the answer is "", so a failed search is not repeated.
        found = true;
    }
    return answer;
}
