/*
 * Builds the private world the tests run in and reads back what happened there. The paths derive
 * from one root folder taken from the environment; SetUpWorld creates the folders, writes a
 * TEXMF.INI that points into them and makes it the active one through PELLIX_TEXMF_INI. Messages
 * are found by searching the stored texts for a part of them.
 */
#include "guidara_world.h"

#include "lokadis/lokadis.h"
#include "tests/gtest_main/case_world.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace guidara::testing {

// Run whole, each case starts in a world of its own, over a store that
// knows nothing of the cases before.
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

std::string TestRoot() { return std::getenv("PELLIX_TEST_ROOT"); }
std::string DocRoot() { return TestRoot() + "/texmf/doc"; }
std::string DownloadRoot() { return TestRoot() + "/var/doc"; }
std::string BinRoot() { return TestRoot() + "/bin"; }
std::string DocServer() { return "http://127.0.0.1:9/pellix-doc"; }
std::string UserIni() { return LKDINIFile(1); }

void MakeParentFolders(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
}

void WriteFile(const std::string& path, const std::string& text) {
    MakeParentFolders(path);
    // The temporary stream is closed at the end of this statement, so a program started next reads
    // the whole text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadFile(const std::string& path) {
    // A file that does not exist reads as an empty string, which lets callers poll for one that is
    // still to be written.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void SetUpWorld() {
    std::filesystem::create_directories(DocRoot());
    std::filesystem::create_directories(BinRoot());
    std::string ini = TestRoot() + "/texmf/TEXMF.INI";
    WriteFile(ini, "[common]\n"
                   "TEXMF=" + TestRoot() + "/texmf\n"
                   "VARTEX=" + TestRoot() + "/var\n"
                   "TEXBIN=" + BinRoot() + "\n"
                   "DOCSERVER=" + DocServer() + "\n"
                   "[LKD]\n"
                   "TeX system documentation=$TEXMF/doc//\n");
    setenv("PELLIX_TEXMF_INI", ini.c_str(), 1);
}

// Kind 0 is a message too; only -1 means that nothing was found.
bool MessageSeen(const std::string& text) { return MessageKind(text) >= 0; }

int MessageKind(const std::string& text) {
    std::vector<const char*> texts(LKD_MESSAGE_CAPACITY);
    int got = LKDGetMessages(texts.data(), LKD_MESSAGE_CAPACITY);
    for (int i = 0; i < got; ++i) {
        // The kind is the byte just before the text. It is read as unsigned, so that a value above
        // 127 cannot turn negative and pass for "none".
        const char* t = texts[static_cast<std::size_t>(i)];
        if (std::string(t).find(text) != std::string::npos)
            return static_cast<unsigned char>(t[-1]);
    }
    return -1;
}

}  // namespace guidara::testing
