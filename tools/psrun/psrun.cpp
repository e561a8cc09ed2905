// psrun [--safe] [-I DIR]... FILE...: runs the files one after the other
// in one interpreter. What the program prints and the kernel's messages go
// to stdout; an error that no program caught ends the run with status 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/runner.h"
#include "psrun_prolog.h"

namespace {

// Printed lines come as (": ", line); everything else is a kernel message,
// shown under the program's prefix as the message store would show it.
int to_stdout(const char* text, const char* suffix) {
    if (text && std::strcmp(text, ": ") == 0)
        std::printf("%s\n", suffix ? suffix : "");
    else
        std::printf("%s%s%s\n", PS_MessagePrefix(), text ? text : "", suffix ? suffix : "");
    return 1;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file name as given, or found in the first include folder that has it.
std::string locate(const std::string& name, const std::vector<std::string>& folders) {
    if (exists(name) || name.empty() || name[0] == '/') return name;
    for (const std::string& folder : folders)
        if (exists(folder + "/" + name)) return folder + "/" + name;
    return name;
}

int usage() {
    std::fprintf(stderr, "usage: psrun [--safe] [-I DIR]... FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> folders, files;
    bool safe = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--safe") safe = true;
        else if (arg == "-I" && i + 1 < argc) folders.push_back(argv[++i]);
        else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) folders.push_back(arg.substr(2));
        else if (!arg.empty() && arg[0] == '-') return usage();
        else files.push_back(arg);
    }
    if (files.empty()) return usage();
    // Safe mode is recorded for the file operators to consult; nothing
    // else changes with it yet.
    (void)safe;

    PS_SetMessageHook(to_stdout);
    if (!PS_Init("psrun", nullptr, 0)) return 1;
    int status = 0;
    if (int32_t error = PS_runstring(PsrunProlog)) {
        std::printf("psrun: the start-up definitions failed: /%s\n", PS_namestring(error));
        status = 1;
    }
    for (const std::string& file : files) {
        if (status) break;
        if (PS_runfile(locate(file, folders).c_str()) != 0) status = 1;
    }
    PS_printflush();
    std::fflush(stdout);
    return status;
}
