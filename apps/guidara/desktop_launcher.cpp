// The desktop's services behind DocumentLauncher. Programs are started
// detached (in a session of their own, reaped by an intermediate child):
// a reader outlives Guidara and never becomes its zombie.
#include "apps/guidara/document_launcher.h"

#include "platform/command_line.h"
#include "platform/process.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace guidara {
namespace {

// The result codes of the Windows calls these stand for: above 32 is
// success, 2 a program that was not found, 31 no association.
constexpr int kStarted = 33;
constexpr int kNotFound = 2;
constexpr int kNoAssociation = 31;

using pellix::platform::start_detached;

int run_command(const std::string& command) {
    return start_detached(pellix::platform::split_command_line(command)) ? kStarted : kNotFound;
}

std::string first_line(const std::vector<std::string>& argv) {
    pellix::platform::RunResult result = pellix::platform::run_command(argv, std::chrono::seconds(10));
    std::string line = result.output.substr(0, result.output.find('\n'));
    return result.exit_code == 0 ? line : std::string();
}

// The desktop entry that takes a MIME type; empty when none does.
std::string default_entry(const std::string& type) {
    return type.empty() ? std::string() : first_line({"xdg-mime", "query", "default", type});
}

std::string file_entry(const std::string& file) {
    return default_entry(first_line({"xdg-mime", "query", "filetype", file}));
}

// xdg-open runs detached and its failure is never seen: a file type or an
// address that no program of the desktop takes is refused before it.
// xdg-open takes one file and no parameters: a reader's parameters only
// reach it through a reader template.
int shell_open(const std::string& file, const std::string&) {
    if (access(file.c_str(), F_OK) != 0)
        return kNotFound;
    if (file_entry(file).empty())
        return kNoAssociation;
    return start_detached({"xdg-open", file}) ? kStarted : kNoAssociation;
}

void help(const std::string& file, const std::string&) { start_detached({"xdg-open", file}); }

int open_url(const std::string& url) {
    if (default_entry("x-scheme-handler/" + url.substr(0, url.find(':'))).empty())
        return kNoAssociation;
    return start_detached({"xdg-open", url}) ? kStarted : kNoAssociation;
}

// The desktop entry named id in the XDG data folders.
std::string desktop_entry(const std::string& id) {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    folders.push_back(home && *home ? home : std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& folder : folders) {
        std::string path = folder + "/applications/" + id;
        if (access(path.c_str(), R_OK) == 0)
            return path;
    }
    return {};
}

// The program of the desktop entry that xdg-mime names for the file's
// type: the first word of its Exec line.
std::string find_executable(const std::string& file) {
    std::string id = file_entry(file);
    std::string entry = id.empty() ? "" : desktop_entry(id);
    std::ifstream in(entry);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Exec=")) {
            std::vector<std::string> words = pellix::platform::split_command_line(line.substr(5));
            return words.empty() ? "" : words[0];
        }
    }
    return {};
}

}  // namespace

DocumentLauncher DesktopLauncher() { return DocumentLauncher{run_command, shell_open, help, find_executable, open_url}; }

}  // namespace guidara
