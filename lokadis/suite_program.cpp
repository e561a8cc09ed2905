/*
 * Turns a program's bare name into a path: the program folder is tried first, then LKDearch, and a
 * hit is kept for the process until forget_suite_programs. An empty name, one with a slash or one
 * not found comes back unchanged.
 */
#include "lokadis/suite_program.h"

#include "lokadis/lokadis.h"
#include "lokadis/search_modes.h"

#include <map>
#include <mutex>
#include <unistd.h>

namespace lokadis {
namespace {

struct Found {
    std::mutex lock;
    std::map<std::string, std::string> paths;
};

Found& found() {
    static Found kept;
    return kept;
}

}  // namespace

std::string suite_program_path(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    Found& kept = found();
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (auto it = kept.paths.find(name); it != kept.paths.end())
            return it->second;
    }
    std::string path = program_folder() + "/" + name;
    if (access(path.c_str(), X_OK) != 0) {
        const char* listed = LKDearch("Program", name.c_str());
        if (!listed || access(listed, X_OK) != 0)
            return name;
        path = listed;
    }
    // The lock is not held during the search, so two threads may both search for one name; the
    // later result stays.
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.paths[name] = path;
    return path;
}

void forget_suite_programs() {
    std::lock_guard<std::mutex> guard(found().lock);
    found().paths.clear();
}

}  // namespace lokadis

using namespace lokadis;

extern "C" LKD_API const char* LKDSuiteProgram(const char* name) {
    // The returned pointer stays valid until the same thread's next call.
    thread_local std::string path;
    path = suite_program_path(name ? name : "");
    return path.c_str();
}
