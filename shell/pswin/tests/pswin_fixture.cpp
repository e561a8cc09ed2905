/*
 * Starts one interpreter for the whole test program and gives each test a fresh state around it.
 * The global environment installs the file search and message hooks and then loads the kernel;
 * after that each SetUp makes a folder, puts its bin first on PATH and clears the stacks and the
 * captured messages. Run feeds text to the interpreter, while Stack and Posted read back what it
 * left in the operand stack and the message list. Interpreter state other than the stacks carries
 * over from test to test.
 */
#include "pswin_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/pswin/pswin_family.h"
#include "build_paths.h"

namespace {

// Filled by capture() and searched by Posted(); SetUp empties it, so a test sees only its own
// messages.
std::vector<std::string> messages;

int capture(const char* text, const char* suffix) {
    messages.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 1;
}

// The result points into a static string and holds only until the next call; types other than "VM"
// are reported as not found.
const char* texmf_files(const char* type, const char* name) {
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

class Interpreter : public ::testing::Environment {
public:
    void SetUp() override {
        // Static, so the table outlives SetUp; the family under test sits at index 1 between two
        // empty entries.
        static PSOpFamily table[3] = {PSOpFamily{}, PSWin_Family, PSOpFamily{}};
        // Both hooks go in before PS_Init, so that files are looked up and messages captured while
        // it loads.
        PS_SetFileSearch(texmf_files);
        PS_SetMessageHook(capture);
        ASSERT_EQ(PS_Init("PSWinTest", table, 1), 1) << "the kernel or the family file did not load";
    }
};
// Registered during static initialization, before main runs the tests; googletest takes ownership
// of the object.
const auto* environment = ::testing::AddGlobalTestEnvironment(new Interpreter);

}  // namespace

void PSWinTest::SetUp() {
    // PELLIX_TEST_ROOT must be set, since a null pointer cannot become a string. The folder
    // carries the test's name without its suite, so equal names in two suites would share it.
    folder_ = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    bin_ = folder_ + "/bin";
    std::filesystem::create_directories(bin_);
    old_path_ = std::getenv("PATH");
    setenv("PATH", (bin_ + ":" + old_path_).c_str(), 1);
    PS_ResetStacks();
    messages.clear();
}

void PSWinTest::TearDown() { setenv("PATH", old_path_.c_str(), 1); }

int32_t PSWinTest::Run(const std::string& text) { return PS_runstring(text.c_str()); }

std::string PSWinTest::Stack() const {
    std::string text;
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        if (!text.empty()) text += ' ';
        if (PS_typeof(o) == PS_INTEGER) text += std::to_string(o.value.integer);
        else if (PS_typeof(o) == PS_STRING) text += "(" + std::string(o.value.string, o.length) + ")";
        else if (PS_typeof(o) == PS_BOOLEAN) text += o.value.word ? "true" : "false";
        else text += "-?-";
    }
    return text;
}

bool PSWinTest::Posted(const std::string& text) const {
    for (const std::string& line : messages)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string PSWinTest::WriteProgram(const std::string& name, const std::string& body) {
    const std::string path = bin_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0700);
    return path;
}

std::vector<std::string> PSWinTest::WaitForLines(const std::string& path, size_t lines) {
    std::vector<std::string> found;
    // Generous: a busy machine may take long to start a detached program.
    for (int tries = 0; tries < 3000; ++tries) {
        // Each try reads the file afresh from its start, so lines are not counted twice.
        found.clear();
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) found.push_back(line);
        if (found.size() >= lines) break;
        // 3000 tries of 10 ms give about 30 seconds; after that the lines found so far are
        // returned, perhaps too few.
        usleep(10000);
    }
    return found;
}
