/*
 * A googletest listener that resets the process before each case. At program start it records the
 * environment, the working folder and the root folder; before each case it puts the first two back
 * and then makes a numbered folder tree and points the variables at it. The restore must come
 * first, or it would overwrite the new case's variables with the recorded ones.
 */
#include "case_world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace pellix::testing {
namespace {

using Variable = std::pair<std::string, std::string>;

// Copies the strings, so callers may change the environment while walking the result. The split is
// at the first "=", which leaves later ones in the value.
std::vector<Variable> current_environment() {
    std::vector<Variable> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

// _exit does not flush stdio, so the output is flushed by hand first.
[[noreturn]] void give_up(const std::string& why) {
    std::fprintf(stderr, "A test case could not get a world of its own: %s\n", why.c_str());
    std::fflush(nullptr);
    _exit(1);
}

// mkdir also fails on a folder that already exists, so a case cannot start in a used one.
void make_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0)
        give_up("cannot make " + path);
}

class CaseWorld : public ::testing::EmptyTestEventListener {
public:
    explicit CaseWorld(void (*leave)()) : leave_(leave) {}

private:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        start_environment_ = current_environment();
        const char* root = std::getenv("PELLIX_TEST_ROOT");
        if (!root || !*root)
            give_up("PELLIX_TEST_ROOT is not set; run the program under tests/isolate.sh");
        program_root_ = root;
        char folder[4096];
        if (!getcwd(folder, sizeof folder))
            give_up("the working folder has no name");
        start_folder_ = folder;
    }

    void OnTestStart(const ::testing::TestInfo&) override {
        if (leave_)
            leave_();
        restore_environment();
        if (chdir(start_folder_.c_str()) != 0)
            give_up("cannot return to " + start_folder_);
        enter_new_world();
    }

    // Variables added since the start are removed first; then the recorded ones are set with
    // overwrite, which brings back those changed or unset.
    void restore_environment() const {
        for (const Variable& now : current_environment()) {
            bool kept = false;
            for (const Variable& then : start_environment_)
                kept = kept || then.first == now.first;
            if (!kept)
                unsetenv(now.first.c_str());
        }
        for (const Variable& then : start_environment_)
            setenv(then.first.c_str(), then.second.c_str(), 1);
    }

    void enter_new_world() {
        // Built from the recorded root, not from PELLIX_TEST_ROOT as it stands, so the folders lie
        // side by side as case1, case2 and so on instead of nesting.
        const std::string root = program_root_ + "/case" + std::to_string(++cases_);
        // The empty name comes first because it makes the case's root, which the others need as
        // their parent.
        for (const char* folder : {"", "/home", "/config", "/data", "/cache", "/run"})
            make_folder(root + folder);
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        // Only named here: the pellix folder itself is not created.
        setenv("PELLIX_RUNTIME_DIR", (root + "/run/pellix").c_str(), 1);
        setenv("PELLIX_TEST_ROOT", root.c_str(), 1);
    }

    // May be null; OnTestStart checks before calling.
    void (*leave_)();
    std::vector<Variable> start_environment_;
    std::string program_root_;
    std::string start_folder_;
    int cases_ = 0;
};

}  // namespace

bool GiveEachCaseItsOwnWorld(void (*leave)()) {
    // Later calls add no second listener, and their leave is ignored. googletest owns the appended
    // listener.
    static bool given = false;
    if (!given)
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWorld(leave));
    given = true;
    return true;
}

}  // namespace pellix::testing
