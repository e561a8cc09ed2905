// Kernel start-up with a family table: each case starts a kernel of its
// own, so it runs in a fresh process (a death test that must exit 0).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "build_paths.h"

namespace {

std::vector<std::string> messages;
int remember(const char* text, const char* suffix) {
    messages.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 1;
}
bool posted(const std::string& text) {
    for (const std::string& m : messages)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

const char* no_extra_room(const char* section, const char* key) {
    return std::strcmp(section, "memory") == 0 && std::strcmp(key, "systemdict_extrasize") == 0 ? "0" : nullptr;
}

std::string folder;  // holds the test families' files
const char* find_file(const char* type, const char* name) {
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    for (std::string candidate : {std::string(PELLIX_TEXMF_DIR) + "/VM/" + name, folder + "/" + name,
                                  folder + "/" + name + ".vm"})
        if (access(candidate.c_str(), R_OK) == 0) return (path = candidate).c_str();
    return nullptr;
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

int vm_header_seen = -1;
int32_t test_vm_loader(const char*, const unsigned char*, int header) {
    vm_header_seen = header;
    return 0;
}

int32_t push_42_dispatch(int index, PSExecFrame* frame, PSObject* object) {
    if (index == 1) return PS_push_int(42) ? PS_error(PSE_stackoverflow, frame, object) : 0;
    return PS_error(PSE_unregistered, frame, object);
}

const PSOpName test_names[] = {{1, "testfamilyop"}, {2, "/TestFamilyFilter"}, {0, nullptr}};
const PSOpName second_names[] = {{1, "testfamilyop"}, {0, nullptr}};

// Fails the child with a message on stderr.
#define REQUIRE(condition)                                                  \
    do {                                                                    \
        if (!(condition)) {                                                 \
            std::fprintf(stderr, "failed: %s\n", #condition);               \
            std::exit(1);                                                   \
        }                                                                   \
    } while (0)

void start_with_families() {
    char pattern[] = "/tmp/ps-startup-XXXXXX";
    REQUIRE(mkdtemp(pattern));
    folder = pattern;
    write_file(folder + "/TestFamilyText.ps", "userdict /testfamilyran true put\n");
    write_file(folder + "/TestFamilyVM.vm", "not read by the test loader");
    PS_SetMessageHook(remember);
    PS_SetConfigLookup(no_extra_room);
    PS_SetFileSearch(find_file);
    PS_SetVMFileLoader(test_vm_loader);
    static PSOpFamily families[] = {
        {},
        {test_names, nullptr, push_42_dispatch, nullptr, nullptr, "TestFamilyText.ps"},
        {second_names, nullptr, push_42_dispatch, nullptr, nullptr, "/TestFamilyVM"},
        {},
    };
    REQUIRE(PS_Init("StartupTest", families, 0) == 1);
}

void families_child() {
    start_with_families();
    // Registration: a '/' name lands in filterdict under family * 256 + index.
    PSObject* filter = PS_lookup(PS_filterdict, PS_intern("TestFamilyFilter", 1));
    REQUIRE(filter && PS_typeof(*filter) == PS_OPERATOR);
    REQUIRE(filter->value.word == 256 + 2);
    // A name listed by two families names the later one's operator.
    PSObject* op = PS_lookup(PS_systemdict, PS_intern("testfamilyop", 1));
    REQUIRE(op && op->value.word == 2 * 256 + 1);
    // Files: the kernel's, then the text file, then the VM file with its header.
    REQUIRE(posted(std::string("Loading <VM> ") + PELLIX_TEXMF_DIR + "/VM/PSKernel.ps"));
    REQUIRE(posted("Loading <VM> " + folder + "/TestFamilyText.ps"));
    REQUIRE(vm_header_seen == 1);
    REQUIRE(PS_runstring("userdict /testfamilyran get testfamilyop") == 0);
    REQUIRE(PS_ocount == 2 && PS_ostack[1].value.integer == 42);
    // systemdict had room for the operator names alone (two families list
    // the same name, which leaves one spare row), so the kernel file's
    // definitions grew it once, to twice its size.
    int32_t names = 2;
    for (const PSOpName* row = PS_CoreOpNames; row->name; ++row) names += row->name[0] != '/';
    REQUIRE(posted("INFO: dictionary is extended for: "));
    REQUIRE(PS_systemdict->maxlength == names + std::max(PS_DICT_GROWTH, names));
    PSObject* dir = PS_lookup(PS_statusdict, PS_intern("StartUpDirectory", 1));
    REQUIRE(dir && PS_typeof(*dir) == PS_STRING);
    REQUIRE(std::string(dir->value.string, dir->length) == std::string(PELLIX_TEXMF_DIR) + "/VM/");
    // An index without a row, a family that does not exist and a core
    // operator without a handler are all "unregistered".
    for (uint32_t code : {1u * 256 + 7, 9u * 256 + 1, 98u}) {
        PS_ocount = 0;
        PSObject op = PS_make_operator(code);
        REQUIRE(PS_exec(&op, 1, nullptr) == PSE_unregistered);
    }
    std::filesystem::remove_all(folder);
    std::exit(0);
}

void missing_file_child() {
    PS_SetMessageHook(remember);
    PS_SetFileSearch(find_file);
    static PSOpFamily families[] = {
        {}, {test_names, nullptr, push_42_dispatch, nullptr, nullptr, "NoSuchFamilyFile"}, {}};
    REQUIRE(PS_Init("StartupTest", families, 0) == 0);
    REQUIRE(posted("ERROR: Can't locate: <VM>NoSuchFamilyFile"));
    REQUIRE(PS_Init("StartupTest", families, 0) == 0);
    std::exit(0);
}

void kernel_file_child() {
    PS_SetMessageHook(remember);
    PS_SetFileSearch(find_file);
    REQUIRE(PS_Init("StartupTest", nullptr, 0) == 1);
    REQUIRE(PS_known(PS_systemdict, PS_intern(".forceput", 1)) < 0);
    REQUIRE(PS_runstring("{ 1 0 idiv } stopped $error /errorname get") == 0);
    REQUIRE(PS_ocount == 4 && PS_ostack[2].value.word == 1);
    REQUIRE(PS_ostack[3].value.word == static_cast<uint32_t>(PSE_undefinedresult));
    std::exit(0);
}

TEST(KernelStartupDeathTest, FamiliesRegisterAndTheirFilesRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(families_child(), ::testing::ExitedWithCode(0), "");
}

TEST(KernelStartupDeathTest, AMissingFamilyFileFailsTheStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(missing_file_child(), ::testing::ExitedWithCode(0), "");
}

TEST(KernelStartupDeathTest, TheKernelFileLeavesNoForceputBehind) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(kernel_file_child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
