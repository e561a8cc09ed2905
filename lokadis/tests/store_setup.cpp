/*
 * Writes INI files, builds the store over them and reads back the messages the library holds.
 * set_up_store() must write the files and set PELLIX_TEXMF_INI before it calls
 * set_up_store_again(), which initialises the store from them. PELLIX_TEST_ROOT and
 * XDG_CONFIG_HOME must be set where they are used, since a std::string cannot be built from a null
 * pointer.
 */
#include "store_setup.h"

#include "lokadis/attachment.h"
#include "lokadis/lokadis.h"
#include "lokadis/store_layout.h"
#include "tests/gtest_main/case_world.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace lokadis::testing {

// Run whole, each case still meets the library as a new process in a new
// world does: no store, no INI read, nothing cached or remembered.
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

std::string test_root() { return std::getenv("PELLIX_TEST_ROOT"); }

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string read_file(const std::string& path) {
    // A file that cannot be opened yields an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string user_ini_path() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix/texmf.ini"; }

std::string set_up_store(const std::string& common_ini, const std::string& user_ini) {
    std::string folder = test_root() + "/installation";
    mkdir(folder.c_str(), 0700);
    write_file(folder + "/TEXMF.INI", common_ini);
    setenv("PELLIX_TEXMF_INI", (folder + "/TEXMF.INI").c_str(), 1);
    // An empty user_ini writes nothing, so a user INI from an earlier call stays in place.
    if (!user_ini.empty()) {
        mkdir((std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix").c_str(), 0700);
        write_file(user_ini_path(), user_ini);
    }
    set_up_store_again();
    return folder;
}

void set_up_store_again() {
    LockedStore store;
    initialise(*store);
}

std::string newest_message() {
    const char* texts[1];
    return LKDGetMessages(texts, 1) == 1 ? texts[0] : "";
}

bool recent_message_holds(const std::string& text, int n) {
    std::vector<const char*> texts(static_cast<std::size_t>(n));
    int got = LKDGetMessages(texts.data(), n);
    // Fewer than n messages may exist, so entries from got onwards may still be null.
    for (int i = 0; i < got; ++i)
        if (std::string(texts[i]).find(text) != std::string::npos)
            return true;
    return false;
}

}  // namespace lokadis::testing
