/*
 * Copies the text supplied by the input callbacks into a private temporary folder, where the child
 * can read it as ordinary files. A folder must have been created before anything can be served.
 * Each request then pulls the whole file, compares it with the text kept in memory and rewrites
 * the disk copy only on a difference. The result tells the caller whether the child's input
 * changed. A reset drops the folder and both name records together, so they can't describe
 * different states.
 */
#include "platform/orvane/orvane_mirror.h"

#include "platform/orvane/orvane_names.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvane {

namespace {

// TeX Live's own input buffer size: a line longer than this is cut by the
// callback, as the engine would cut it.
constexpr int LINE_ROOM = 200000;

bool write_file(const std::string& path, const std::string& text)
{
    // An ofstream creates no folders, so a name such as sub/one.tex needs its parent made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

// Compares whole components, so "..doc.tex" passes and "sub/../../doc.tex" fails at its second
// one. Any ".." is refused, even one that would stay inside, as in "sub/../doc.tex".
bool Name_Stays_Inside(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

Mirror::~Mirror() { reset(); }

bool Mirror::create(std::string* error)
{
    reset();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data())) {
        *error = "can't create a folder from " + pattern + ": " + std::strerror(errno);
        return false;
    }
    folder_ = path.data();
    return true;
}

void Mirror::reset()
{
    if (!folder_.empty()) {
        // The overload with an error code reports failure without throwing, which matters because
        // the destructor comes through here.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    folder_.clear();
    served_.clear();
    declined_.clear();
}

bool Mirror::serve(const std::string& name, const InputProcs& procs)
{
    if (!procs.open || !procs.line || folder_.empty() || !Name_Stays_Inside(name))
        return false;
    TeXFileRec file{};
    file.mode = TEXFILE_MODE_UNBOUND;
    file.name = Name_Record(name);
    if (procs.open(&file) != 1 || file.served != 1) {
        // A refusal is remembered until reset, even if the name is served later.
        declined_.insert(name);
        // A file no longer served (its buffer went away) is read from
        // disk again, not from a stale copy.
        if (served_.erase(name) == 0)
            return false;
        std::error_code ignored;
        std::filesystem::remove(folder_ + "/" + name, ignored);
        return true;
    }
    std::string text;
    std::vector<char> line(LINE_ROOM);
    // A negative length ends the file, while 0 is an empty line.
    for (int length; (length = procs.line(&file, line.data(), LINE_ROOM)) >= 0;) {
        text.append(line.data(), static_cast<size_t>(std::min(length, LINE_ROOM)));
        text += '\n';
    }
    if (procs.close)
        procs.close(&file);
    auto known = served_.find(name);
    // The lookup tells an empty file from an unknown one: a file served empty for the first time
    // still counts as a change.
    if (known != served_.end() && known->second == text)
        return false;
    served_[name] = text;
    write_file(folder_ + "/" + name, text);
    return true;
}

std::vector<std::string> Mirror::served_names() const
{
    std::vector<std::string> names;
    for (const auto& entry : served_)
        names.push_back(entry.first);
    return names;
}

}  // namespace orvane
