/*
 * Finds out which program the desktop opens PDF documents with and builds its command line.
 * Find_PDF_Viewer asks xdg-mime for the entry's id, searches the data folders for its file and
 * reads the Exec and MimeType values; Viewer_Command then puts a document into the split Exec
 * arguments. A lookup that stops early returns the viewer filled as far as it came, so callers
 * check entry_path and views_pdf before they use exec.
 */
#include "shell/pswin/pdf_viewer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/process.h"

namespace {

constexpr const char* PDF_TYPE = "application/pdf";

// For text of blanks alone the erase leaves nothing and the search finds no position; the min
// turns that into 0, as substr would throw on a start past the end.
std::string trimmed(std::string text) {
    const size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text.substr(std::min(text.size(), text.find_first_not_of(" \t")));
}

// The data folders in the order the desktop searches them.
std::vector<std::string> data_folders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    // A variable that is set but empty counts as unset.
    if (home && *home) folders.emplace_back(home);
    else if (const char* user = std::getenv("HOME")) folders.push_back(std::string(user) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    std::string folder;
    // Empty parts are dropped: "/a::/b" gives two folders.
    while (std::getline(list, folder, ':'))
        if (!folder.empty()) folders.push_back(folder);
    return folders;
}

// The entry's file: "applications/<id>", where a '-' of the id may also
// stand for a sub-folder ("kde-okular.desktop" in "applications/kde/").
std::string entry_file(const std::string& id) {
    for (const std::string& folder : data_folders()) {
        std::string path = folder + "/applications/" + id;
        // The first folder that has the file wins, so a user's own entry hides the system's.
        if (std::ifstream(path)) return path;
        const size_t dash = id.find('-');
        if (dash == std::string::npos) continue;
        path = folder + "/applications/" + id.substr(0, dash) + "/" + id.substr(dash + 1);
        if (std::ifstream(path)) return path;
    }
    return {};
}

// Reads MimeType and Exec from the entry's [Desktop Entry] group.
void read_entry(PdfViewer* viewer) {
    std::ifstream file(viewer->entry_path);
    std::string line;
    bool in_group = false;
    while (std::getline(file, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Other groups, such as desktop actions, can have an Exec of their own, which must not
            // replace the main one.
            in_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_group) continue;
        // The first '=' divides, so Exec=viewer --file=%f keeps the second one in its value.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Exec") {
            viewer->exec = Split_Exec_Line(value);
        } else if (key == "MimeType") {
            // Whole types are compared, so application/x-pdf alone does not count.
            std::stringstream types(value);
            std::string type;
            while (std::getline(types, type, ';'))
                if (type == PDF_TYPE) viewer->views_pdf = true;
        }
    }
}

}  // namespace

std::vector<std::string> Split_Exec_Line(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    // in_argument tells an empty quoted argument, which is kept, from mere blanks between
    // arguments.
    bool in_argument = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A closing quote does not end the argument: a"b c"d becomes ab cd.
            if (c == '"') quoted = false;
            else if (c == '\\' && i + 1 < line.size()) current += line[++i];
            else current += c;
        } else if (c == ' ' || c == '\t') {
            if (in_argument) args.push_back(current);
            current.clear();
            in_argument = false;
        } else {
            in_argument = true;
            if (c == '"') quoted = true;
            else current += c;
        }
    }
    if (in_argument) args.push_back(current);
    return args;
}

PdfViewer Find_PDF_Viewer() {
    PdfViewer viewer;
    const auto query = pellix::platform::run_command({"xdg-mime", "query", "default", PDF_TYPE});
    if (query.exit_code != 0) return viewer;
    // Without a line break find returns npos, and substr takes the whole output.
    viewer.id = trimmed(query.output.substr(0, query.output.find('\n')));
    if (viewer.id.empty()) return viewer;
    viewer.entry_path = entry_file(viewer.id);
    if (!viewer.entry_path.empty()) read_entry(&viewer);
    return viewer;
}

std::vector<std::string> Viewer_Command(const PdfViewer& viewer, const std::string& file) {
    std::vector<std::string> argv;
    bool file_given = false;
    for (const std::string& arg : viewer.exec) {
        if (arg == "%f" || arg == "%F" || arg == "%u" || arg == "%U") {
            argv.push_back(file);
            file_given = true;
            continue;
        }
        std::string expanded;
        for (size_t i = 0; i < arg.size(); ++i) {
            // A percent sign at the very end has no code after it and stays as it is.
            if (arg[i] != '%' || i + 1 == arg.size()) {
                expanded += arg[i];
            } else if (arg[++i] == '%') {
                expanded += '%';
            } else if (std::string("fFuU").find(arg[i]) != std::string::npos) {
                expanded += file;
                file_given = true;
            }
        }
        // An argument that was just a code without a value, such as %i, disappears; an empty
        // argument written as "" has no percent sign and stays.
        if (!expanded.empty() || arg.find('%') == std::string::npos) argv.push_back(expanded);
    }
    // Without this check the document itself would become the program to start.
    if (argv.empty()) return argv;
    if (!file_given) argv.push_back(file);
    return argv;
}
