#include "tools/toolrun/tool_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/derived_write.h"
#include "platform/failure_cause.h"
#include "platform/owned_temporary.h"
#include "platform/process.h"

namespace toolrun {

namespace {

namespace fs = std::filesystem;

constexpr const char* MARKER = ".toolrun-";

// A plain name of a file in a folder: no folder part, not hidden.
bool plain_name(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

// A tool's log: latex's .log, bibtex's .blg, makeindex's .ilg.
bool is_log(const std::string& name) {
    for (const char* ending : {".log", ".blg", ".ilg"})
        if (name.size() > std::strlen(ending) && name.compare(name.size() - std::strlen(ending), std::string::npos, ending) == 0)
            return true;
    return false;
}

// The private folder, removed with what the tool left in it.
class PrivateFolder {
public:
    PrivateFolder() {
        const char* tmp = std::getenv("TMPDIR");
        path_ = pellix::platform::create_owned_temporary_folder(std::string(tmp && *tmp ? tmp : "/tmp") + "/pellix-toolrun-");
    }
    ~PrivateFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

std::vector<std::string> Tool_Environment(const std::string& folder, const std::string& tool) {
    const std::string path = ".:" + folder + ":";
    std::vector<std::string> environment = {"TEXINPUTS=" + path, "BIBINPUTS=" + path, "BSTINPUTS=" + path,
                                            "INDEXSTYLE=" + path, "openout_any=p"};
    // makeindex reads only what its command line names (the handed .idx, a
    // style the program chose), and paranoid reading would refuse even the
    // tree's styles, found by absolute names; bibtex and latex read what
    // the document names (\bibdata, \input), so they read paranoid.
    if (fs::path(tool).filename() != "makeindex") environment.push_back("openin_any=p");
    return environment;
}

ToolResult Run_Tool(const ToolRun& run) {
    ToolResult result;
    if (run.argv.empty()) {
        result.error = "no tool to run";
        return result;
    }
    PrivateFolder work;
    if (work.path().empty()) {
        result.error = std::string("can't make a private folder: ") + pellix::platform::failure_cause(errno);
        return result;
    }
    for (const std::string& name : run.inputs) {
        std::string bytes;
        if (!plain_name(name)) {
            result.error = "not a plain file name: " + name;
            return result;
        }
        if (!pellix::platform::read_regular_file(run.folder + "/" + name, &bytes) ||
            !pellix::platform::derived_write_file(work.path() + "/" + name, bytes, MARKER)) {
            result.error = "can't hand " + run.folder + "/" + name + " to the tool: " + pellix::platform::failure_cause(errno);
            return result;
        }
    }
    pellix::platform::ProcessOptions options;
    options.working_dir = work.path();
    options.extra_env = Tool_Environment(run.folder, run.argv[0]);
    auto tool = pellix::platform::Process::start(run.argv, options, &result.error);
    if (!tool) return result;
    result.exit_code = tool->wait();
    // What the tool made: the regular files of the private folder but the
    // ones it was handed. Anything else (a folder, a link) stays behind.
    std::vector<std::string> made;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(work.path(), error)) {
        const std::string name = entry.path().filename().string();
        struct stat info;
        if (!plain_name(name) || lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        bool handed = false;
        for (const std::string& input : run.inputs) handed = handed || input == name;
        if (!handed) made.push_back(name);
    }
    // The logs come last: whoever waits for a log's last line (latex's
    // "Output written on") finds the rest in place.
    std::stable_partition(made.begin(), made.end(), [](const std::string& name) { return !is_log(name); });
    for (const std::string& name : made) {
        std::string bytes;
        if (pellix::platform::read_regular_file(work.path() + "/" + name, &bytes) &&
            pellix::platform::derived_write_file(run.folder + "/" + name, bytes, MARKER))
            result.brought.push_back(name);
        else
            result.refused.push_back(name + ": " + (errno == ELOOP ? "a link has that name" : pellix::platform::failure_cause(errno)));
    }
    return result;
}

}  // namespace toolrun
