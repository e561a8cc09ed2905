// UTF-8 conversion, deleting and renaming with a retry question, and the
// private INI file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filter_test_support.h"
#include "ps/file_retry.h"
#include "ps/private_ini.h"
#include "ps/utf8.h"

using namespace pstest;

namespace {

struct Utf8Case {
    std::string bytes;
    std::vector<uint16_t> units;
};

TEST(Utf8, ToUnicode) {
    const Utf8Case cases[] = {
        {"abc", {'a', 'b', 'c'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0xF600}},  // U+1F600 keeps its low 16 bits
        {"a\xE2\x82", {'a', 0xE2, 0x82}},  // cut short: single bytes
    };
    for (const Utf8Case& c : cases) {
        std::vector<uint16_t> out(16, 0xFFFF);
        int n = UTF8_ToUnicode(reinterpret_cast<const unsigned char*>(c.bytes.data()), static_cast<int>(c.bytes.size()),
                               out.data(), 16);
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + n), c.units) << c.bytes;
        EXPECT_EQ(out[static_cast<size_t>(n)], 0);
    }
    uint16_t small[3];
    EXPECT_EQ(UTF8_ToUnicode(reinterpret_cast<const unsigned char*>("abcdef"), 6, small, 3), 2);
    EXPECT_EQ(small[2], 0);
}

TEST(Utf8, FromUnicode) {
    const uint16_t euro[] = {0x20AC};
    char out[8] = "xxxxxxx";
    EXPECT_EQ(UTF8_FromUnicode(euro, 1, out, 3), 0);  // no room for the NUL
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(UTF8_FromUnicode(euro, 1, out, 4), 3);
    EXPECT_EQ(std::string(out), "\xE2\x82\xAC");
    const uint16_t mixed[] = {'a', 0xE9, 0x7FF, 0x800};
    // 0x800 needs three bytes and the NUL: only nine would hold them.
    EXPECT_EQ(UTF8_FromUnicode(mixed, 4, out, 8), 5);
    EXPECT_EQ(std::string(out), "a\xC3\xA9\xDF\xBF");
}

class FileRetry : public Streams {};

int questions = 0;
bool say_yes_once(const char* message, const char* caption) {
    EXPECT_STREQ(caption, "Pellix TeX File Writing Problem");
    EXPECT_NE(std::string(message).find("Do you want retry ?"), std::string::npos);
    return ++questions == 1;
}

TEST_F(FileRetry, RenameReplacesAndDeclinesCleanly) {
    std::string folder = TempFolder("retry");
    std::ofstream(folder + "/a") << "new";
    std::ofstream(folder + "/b") << "old";
    EXPECT_EQ(RenameFileRetry((folder + "/a").c_str(), (folder + "/b").c_str()), 1);
    std::ifstream in(folder + "/b");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    EXPECT_EQ(RenameFileRetry((folder + "/missing").c_str(), (folder + "/b").c_str()), 0);
    // No question installed: a failure is answered "no" and posted.
    MessageCapture messages;
    EXPECT_EQ(RenameFileRetry((folder + "/b").c_str(), (folder + "/nofolder/b").c_str()), 0);
    EXPECT_EQ(DeleteFileRetry((folder + "/missing").c_str()), 0);
    EXPECT_EQ(messages.lines().size(), 2u);
    // An installed question is asked again after "yes".
    questions = 0;
    PSRetryQuestion previous = PS_SetRetryQuestion(say_yes_once);
    EXPECT_EQ(DeleteFileRetry((folder + "/missing").c_str()), 0);
    EXPECT_EQ(questions, 2);
    PS_SetRetryQuestion(previous);
    EXPECT_EQ(DeleteFileRetry((folder + "/b").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/b"));
}

TEST_F(FileRetry, PrivateIniFileIsSearchedUpward) {
    std::string root = TempFolder("privateini");
    std::filesystem::create_directories(root + "/bin/sub");
    std::filesystem::create_directories(root + "/Pellix/tool");
    std::ofstream(root + "/Pellix/tool/tool.ini") << "[x]\n";
    char answer[512];
    MessageCapture messages;
    EXPECT_STREQ(PS_FindPrivateINIFile((root + "/bin/sub/tool.exe").c_str(), answer, sizeof answer),
                 (root + "/Pellix/tool/tool.ini").c_str());
    EXPECT_TRUE(messages.contains("Check INI File: " + root + "/bin/sub/tool.ini"));
    EXPECT_TRUE(messages.contains("Private INI file: " + root + "/Pellix/tool/tool.ini"));
    std::ofstream(root + "/bin/tool.ini") << "[x]\n";
    EXPECT_STREQ(PS_FindPrivateINIFile((root + "/bin/sub/tool").c_str(), answer, sizeof answer),
                 (root + "/bin/tool.ini").c_str());
    // None found: no file at all, never the bare name, which would be read
    // from the current folder (where an "other.ini" waits).
    std::ofstream("other.ini") << "[x]\n";
    EXPECT_STREQ(PS_FindPrivateINIFile("/nonexistent-pellix/x/other.bin", answer, sizeof answer), "");
    std::filesystem::remove("other.ini");
    // A file that others may write is passed over, and said so.
    std::filesystem::permissions(root + "/bin/tool.ini", std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    EXPECT_STREQ(PS_FindPrivateINIFile((root + "/bin/sub/tool").c_str(), answer, sizeof answer),
                 (root + "/Pellix/tool/tool.ini").c_str());
    EXPECT_TRUE(messages.contains("WARNING: The INI file is writable by others, passed over: " + root + "/bin/tool.ini"));
}

}  // namespace
