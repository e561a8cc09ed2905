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
#include "platform/walled_job.h"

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
// The stem of an SVG or HTML export's output ("doc" for "doc.html"),
// whose pages are files of their own; empty for any other output.
std::string svg_stem(const std::string& output) {
    const size_t dot = output.rfind('.');
    if (dot == std::string::npos) return "";
    const std::string extension = output.substr(dot);
    if (extension != ".svg" && extension != ".svgz" && extension != ".html" && extension != ".htm") return "";
    return output.substr(0, dot);
}

bool numbered_part_of(const std::string& name, const std::string& output) {
    const std::string stem = svg_stem(output);
    if (stem.empty()) return false;
    return has_suffix_digits(name, stem + "_p", ".svg") || has_suffix_digits(name, stem + "_p", ".svgz") ||
           has_suffix_digits(name, stem + "_x", ".png");
}

// A file of the set an export of `output` makes: the output; for SVG
// (and HTML) the first page "doc.svg" or "doc.svgz", the other pages and
// images, the page list "doc_toc.html"; for a page pattern ("page-%d.png")
// each page. Nothing else in the staging folder moves in: a name like
// ".bashrc" is no file of a set, whoever put it there.
bool member_of_set(const std::string& name, const std::string& output) {
    if (name == output || numbered_part_of(name, output)) return true;
    const size_t mark = output.find("%d");
    if (mark != std::string::npos)
        return has_suffix_digits(name, output.substr(0, mark), output.substr(mark + 2));
    const std::string stem = svg_stem(output);
    return !stem.empty() && (name == stem + ".svg" || name == stem + ".svgz" || name == stem + "_toc.html");
}

// Whether the staged file `name` moves in: a regular file of the set.
// Gone (moved before a kill), a link, a folder or a name of no set stays,
// to go with the folder.
bool movable(const std::string& staging, const std::string& name, const std::string& output) {
    struct stat st;
    return member_of_set(name, output) && lstat((staging + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
        if (!movable(staging, name, output)) continue;
        const std::string from = staging + "/" + name;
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

// The stagings a job's parent made, by output.
std::map<std::string, std::string>& handed_over() {
    static std::map<std::string, std::string> folders;
    return folders;
}

// An output's key among them, however the path is spelt.
std::string output_key(const std::string& out) {
    std::error_code ignored;
    return std::filesystem::absolute(out, ignored).lexically_normal().string();
}

void empty_folder(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

}  // namespace

void ExportStaging::HandOver(const std::map<std::string, std::string>& folders) {
    for (const auto& [out, folder] : folders) handed_over()[output_key(out)] = folder;
}

ExportStaging::ExportStaging(const std::string& out) : out_(out) {
    const size_t slash = out.rfind('/');
    folder_ = slash == std::string::npos ? "." : out.substr(0, slash == 0 ? 1 : slash);
    name_ = slash == std::string::npos ? out : out.substr(slash + 1);
    if (const auto given = handed_over().find(output_key(out)); given != handed_over().end()) {
        // What an earlier export of this job left there is no file of
        // this one.
        staging_ = given->second;
        empty_folder(staging_);
        return;
    }
    maker_ = getpid();
    // What exports killed in this folder left goes first: their folders
    // carry the exporting process's id.
    for (const std::string& stale : pellix::platform::stale_temporaries(folder_, kMarker))
        settle_stale(folder_, folder_ + "/" + stale);
    staging_ = pellix::platform::create_owned_temporary_folder(folder_ + "/" + kMarker);
}

ExportStaging::~ExportStaging() {
    if (staging_.empty() || !made_here()) return;
    std::error_code ignored;
    std::filesystem::remove_all(staging_, ignored);
}

bool ExportStaging::is_for(const std::string& out) const { return output_key(out) == output_key(out_); }

bool ExportStaging::made_here() const { return maker_ == getpid(); }

bool ExportStaging::publish(const Steps& steps) {
    if (!made_here()) return pellix::platform::publish_from_job(out_);
    std::vector<std::string> set;
    std::ostringstream list;
    list << name_ << '\n';
    for (const std::string& file : staged_files(staging_)) {
        if (!movable(staging_, file, name_)) continue;
        const std::string staged = staging_ + "/" + file;
        // Every file reaches the disk before the first takes its name: a
        // power cut during the moves must not leave the list naming an
        // empty page.
        if (!(steps.sync ? steps.sync(staged) : pellix::platform::sync_file(staged))) return false;
        set.push_back(file);
        list << file << '\n';
    }
    // One file takes its name in one step, and no older set's pages can
    // be left over (only SVG and HTML exports have pages of their own): a
    // kill leaves the old output or the new one, and the list would only
    // cost two syncs.
    const bool one_step = set.size() == 1 && svg_stem(name_).empty();
    const std::string list_path = staging_ + "/" + kList;
    if (!one_step && !pellix::platform::durable_write_file(list_path, list.str(), 0600, kListTemporary)) return false;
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
