#include "writers/export_staging.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/durable_write.h"
#include "platform/owned_temporary.h"

namespace {

constexpr char kMarker[] = ".export-";
// The list of a set being moved in: the output's name, then one line per
// file. Written whole (through a temporary of its own) before the first
// move.
constexpr char kList[] = ".moving";
constexpr char kListTemporary[] = ".moving-";

bool is_bookkeeping(const std::string& name) { return name == kList || name.starts_with(kListTemporary); }

// The files the writer left in a staging folder.
std::vector<std::string> staged_files(const std::string& staging) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(staging.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && !is_bookkeeping(name)) names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

bool has_suffix_digits(const std::string& name, const std::string& prefix, const std::string& ending) {
    if (!name.starts_with(prefix) || !name.ends_with(ending) || name.size() <= prefix.size() + ending.size())
        return false;
    for (size_t i = prefix.size(); i < name.size() - ending.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// A page or image file of an SVG export named after `output`
// ("doc_p12.svg", "doc_x3.png"): the files of one export's set that
// another export of the same name may not make.
bool numbered_part_of(const std::string& name, const std::string& output) {
    const size_t dot = output.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = output.substr(dot);
    if (extension != ".svg" && extension != ".svgz" && extension != ".html" && extension != ".htm") return false;
    const std::string stem = output.substr(0, dot);
    return has_suffix_digits(name, stem + "_p", ".svg") || has_suffix_digits(name, stem + "_p", ".svgz") ||
           has_suffix_digits(name, stem + "_x", ".png");
}

// Removes the pages and images of an older export of `output` that the
// set just moved in does not have.
void remove_surplus(const std::string& folder, const std::string& output, const std::set<std::string>& set) {
    std::vector<std::string> surplus;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (numbered_part_of(entry->d_name, output) && !set.count(entry->d_name)) surplus.push_back(entry->d_name);
        closedir(dir);
    }
    for (const std::string& name : surplus) unlink((folder + "/" + name).c_str());
}

// Moves the listed files still in the staging folder in, then drops the
// older export's surplus and the folder. False with errno set.
bool move_set(const std::string& folder, const std::string& staging, const std::string& output,
              const std::vector<std::string>& set, const ExportStaging::Steps& steps) {
    for (const std::string& name : set) {
        const std::string from = staging + "/" + name;
        if (access(from.c_str(), F_OK) != 0) continue;  // moved before a kill
        const std::string to = folder + "/" + name;
        if (!(steps.move ? steps.move(from, to) : std::rename(from.c_str(), to.c_str()) == 0)) return false;
    }
    remove_surplus(folder, output, std::set<std::string>(set.begin(), set.end()));
    std::error_code ignored;
    std::filesystem::remove_all(staging, ignored);
    return pellix::platform::sync_folder_of(folder + "/" + output);
}

bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A staging folder whose export was killed: finished from its list when
// the moves had begun, else removed. Only a folder of this user's own:
// one that came with the folder (an archive) may be a link that aims the
// moves at another folder, or list names that lead out of this one.
void settle_stale(const std::string& folder, const std::string& staging) {
    struct stat st;
    if (lstat(staging.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
    std::ifstream list(staging + "/" + kList);
    std::string output;
    std::vector<std::string> set;
    bool plain = true;
    if (std::getline(list, output))
        for (std::string name; std::getline(list, name);)
            if (!name.empty()) {
                set.push_back(name);
                plain = plain && plain_name(name);
            }
    if (!plain || !plain_name(output) || !move_set(folder, staging, output, set, {})) {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
    }
}

}  // namespace

ExportStaging::ExportStaging(const std::string& out) {
    const size_t slash = out.rfind('/');
    folder_ = slash == std::string::npos ? "." : out.substr(0, slash == 0 ? 1 : slash);
    name_ = slash == std::string::npos ? out : out.substr(slash + 1);
    // What exports killed in this folder left goes first: their folders
    // carry the exporting process's id.
    for (const std::string& stale : pellix::platform::stale_temporaries(folder_, kMarker))
        settle_stale(folder_, folder_ + "/" + stale);
    staging_ = pellix::platform::create_owned_temporary_folder(folder_ + "/" + kMarker);
}

ExportStaging::~ExportStaging() {
    if (staging_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(staging_, ignored);
}

bool ExportStaging::publish(const Steps& steps) {
    std::vector<std::string> set;
    std::ostringstream list;
    list << name_ << '\n';
    for (const std::string& file : staged_files(staging_)) {
        if (file == name_ + "_Pages") continue;
        // Every file reaches the disk before the first takes its name: a
        // power cut during the moves must not leave the list naming an
        // empty page.
        const std::string staged = staging_ + "/" + file;
        if (!(steps.sync ? steps.sync(staged) : pellix::platform::sync_file(staged))) return false;
        set.push_back(file);
        list << file << '\n';
    }
    const std::string list_path = staging_ + "/" + kList;
    if (!pellix::platform::durable_write_file(list_path, list.str(), 0600, kListTemporary)) return false;
    if (move_set(folder_, staging_, name_, set, steps)) {
        staging_.clear();
        return true;
    }
    // Some files may have moved in already: the folder stays with its
    // list, for the next export here to finish the set once this process
    // is gone.
    const int error = errno;
    staging_.clear();
    errno = error;
    return false;
}
