// psrun [--safe] [-I DIR]... FILE...: runs the files one after the other
// in one interpreter. What the program prints goes to stdout, the kernel's
// messages (error reports included) to stderr; an error that no program
// caught ends the run with status 1. At the end, as at quit, every file
// the program left open is flushed and closed.
//
// --safe runs the files as document content: pipes, the shell, writes
// outside the temporary folder, quit and the other escapes beyond the page
// raise invalidaccess, and each file is interrupted once it has run for
// the content time limit ("[PostScript] ContentTimeLimit", 10 s unless
// set), which ends the run with status 3. The files run in a job behind
// the tools' wall (ps/landlock_wall.h) whose temporary folder is its own.
//
// The kernel's own files ("VM" search type) are looked for through the
// installation's search, then in each -I folder and its VM/ subfolder,
// then in the suite's texmf/VM. Program files are taken as given, or
// from the first -I folder that has them.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lokadis/lokadis.h"
#include "platform/message_text.h"
#include "platform/program_help.h"
#include "platform/walled_job.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/job_files.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/landlock_wall.h"
#include "ps/message.h"
#include "ps/objtext.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "ps/save.h"
#include "build_paths.h"

namespace {

std::vector<std::string> include_folders;

const pellix::platform::ProgramHelp kHelp = {
    "psrun",
    "[--safe] [-I DIR]... FILE...",
    "Runs PostScript files one after the other in one interpreter; the program's output goes to\n"
    "stdout, the interpreter's messages to stderr.",
    "  --safe     runs the files as document content: pipes, the shell, quit and writes outside\n"
    "             the temporary folder raise invalidaccess; a file is interrupted after the\n"
    "             content time limit ([PostScript] ContentTimeLimit, 10 s)\n"
    "  -I DIR     looks for program files and the kernel's VM files in DIR (and DIR/VM)\n",
    "  0  every file ran to its end (or quit)\n"
    "  1  an error no program caught, or the interpreter could not start\n"
    "  2  a wrong command line\n"
    "  3  a file ran past the content time limit (--safe)\n",
};

// Printed lines come as (": ", line) and are the program's output;
// everything else is a kernel message, shown on stderr under the program's
// prefix as the message store would show it, with the control bytes of
// the file names and document text it carries escaped. stdout is flushed
// first so that both keep their order when they go to the same place.
int program_output_and_messages(const char* text, const char* suffix) {
    if (text && std::strcmp(text, ": ") == 0) {
        std::printf("%s\n", suffix ? suffix : "");
    } else {
        std::fflush(stdout);
        const std::string message = std::string(text ? text : "") + (suffix ? suffix : "");
        std::fprintf(stderr, "%s%s\n", PS_MessagePrefix(), pellix::platform::escape_control_bytes(message).c_str());
    }
    return 1;
}

// While the kernel starts, its progress notes ("Loading <VM> ...") would
// only get in the way of the program's output: problems and anything the
// kernel's files print go to stderr, the rest is dropped.
int startup_problems(const char* text, const char* suffix) {
    const char* t = text ? text : "";
    if (std::strcmp(t, ": ") == 0 || PS_MessageKind(t) != 1 || std::strstr(t, "CRASH"))
        std::fprintf(stderr, "%s%s%s\n", PS_MessagePrefix(), text ? text : "", suffix ? suffix : "");
    return 1;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* search_kernel_files(const char* type, const char* name) {
    if (const char* found = LKDearch(type, name)) return found;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    static std::string path;
    std::vector<std::string> folders;
    for (const std::string& folder : include_folders) {
        folders.push_back(folder);
        folders.push_back(folder + "/VM");
    }
    folders.push_back(std::string(PSRUN_TEXMF_DIR) + "/VM");
    for (const std::string& folder : folders)
        for (const char* extension : {".vm", ""})
            if (exists(path = folder + "/" + name + extension)) return path.c_str();
    return nullptr;
}

// A program file as given, or found in the first include folder that has it.
std::string locate(const std::string& name) {
    if (exists(name) || name.empty() || name[0] == '/') return name;
    for (const std::string& folder : include_folders)
        if (exists(folder + "/" + name)) return folder + "/" + name;
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    std::vector<std::string> files;
    bool safe = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--safe") safe = true;
        else if (arg == "-I" && i + 1 < argc) include_folders.push_back(argv[++i]);
        else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) include_folders.push_back(arg.substr(2));
        else if (!arg.empty() && arg[0] == '-') return pellix::platform::refuse_command_line(kHelp);
        else files.push_back(arg);
    }
    if (files.empty()) return pellix::platform::refuse_command_line(kHelp);
    // Each line the program prints (or ends with "flush") goes out at once,
    // so that a reader at the other end of a pipe sees it while the program
    // runs on.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Safe, the programs run in a job behind the wall, with a temporary
    // folder of their own; this process only waits for it.
    if (safe) {
        const int code = pellix::platform::fork_job([](const std::string&) { return false; });
        if (code == pellix::platform::kJobNotStarted) {
            std::fprintf(stderr, "psrun: cannot start the job: %s\n", std::strerror(errno));
            return 1;
        }
        if (code != pellix::platform::kInJob) return code;
    }

    PS_SetMessageHook(startup_problems);
    PS_SetFileSearch(search_kernel_files);
    int status = PS_Init("psrun", nullptr, 0) ? 0 : 1;
    // After the start-up, which may write its own files: only the
    // programs given run safe.
    if (safe) {
        PS_SetSafeMode();
        std::vector<std::string> documents;
        for (const std::string& file : files) documents.push_back(locate(file));
        PS_RaiseLandlockWall("psrun", documents, {});
    }
    PS_SetMessageHook(program_output_and_messages);
    for (const std::string& file : files) {
        if (status) break;
        const std::string path = locate(file);
        // Safe, a program may read its own folder and the TeX tree.
        const size_t slash = path.find_last_of('/');
        PS_SafeSetDocumentFolder(slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1));
        int content = 0;
        int level = -1;
        if (safe) {
            // Each file is a document of its own: what one leaves in VM
            // does not reach the next.
            level = PS_save();
            PS_ResetContentTime();
            content = PS_BeginContent();
        }
        int32_t error = PS_runfile(path.c_str());
        if (safe) {
            PS_EndContent(content);
            PS_UndoDocumentChanges();
            PS_ResetStacks();
            if (level >= 0) PS_restore(level, 1);
        }
        if (safe && PS_ContentTimedOut()) {
            std::fprintf(stderr, "psrun: %s ran past the content time limit of %g s\n",
                         pellix::platform::escape_control_bytes(file).c_str(), PS_ContentTimeLimit());
            status = 3;
        // "stop" with nothing to catch it ends the file quietly.
        } else if (error != 0 && error != PSE_stopping) {
            status = 1;
        }
    }
    PS_printflush();
    PS_CloseAllFiles();
    std::fflush(stdout);
    return status;
}
