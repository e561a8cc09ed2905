// The decrypting stream under VM files.
#include <fstream>
#include <vector>

#include "filter_test_support.h"
#include "ps/vmload.h"

using namespace pstest;

namespace {

class VMLoadTest : public Streams {};

TEST_F(VMLoadTest, DecryptingStreamDeliversWholeBlocks) {
    // 100 bytes: 12 full blocks and a thirteenth of two words padded with
    // zeros; the stream gives all 104 bytes back.
    pellix::ps::IdeaKey key = {0x1234, 2, 3, 4, 5, 6, 7, 0xFFFF};
    std::vector<uint16_t> words(52, 0);
    // Packs the bytes 1 to 100 low byte first: i = 0 and 1 give the word 0x0201.
    for (int i = 0; i < 100; ++i) words[static_cast<size_t>(i / 2)] |= static_cast<uint16_t>((i + 1) << (8 * (i % 2)));
    std::vector<unsigned char> enciphered(104);
    pellix::ps::IDEA_Encrypt(words.data(), enciphered.data(), key, 50);
    std::string path = TempFolder("xxx") + "/data.bin";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before PS_file opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(enciphered.data()), 104);

    int file;
    ASSERT_EQ(PS_file(path.c_str(), "rb", &file), 0);
    int decrypt = XXXDecode(PS_fileptr(file), key);
    ASSERT_GE(decrypt, 0);
    // The source is noted as index plus one, together with its generation, so that closing the
    // decrypting stream closes the file below it too; the last check relies on this.
    PS_fileptr(decrypt)->source_to_close = file + 1;
    PS_fileptr(decrypt)->source_generation = PS_fileptr(file)->generation;
    std::string plain = ReadAll(PS_fileptr(decrypt));
    ASSERT_EQ(plain.size(), 104u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(static_cast<unsigned char>(plain[static_cast<size_t>(i)]), i + 1);
    EXPECT_EQ(plain.substr(100), std::string(4, '\0'));
    EXPECT_EQ(PS_closefile(decrypt), 0);
    EXPECT_FALSE(PS_stream_open(PS_fileptr(file)));
}

TEST_F(VMLoadTest, KeyFollowsTheName) {
    unsigned char a[16], b[16];
    VM_KeyForName("PSKernel", a);
    VM_KeyForName("PSKernel2", b);
    EXPECT_EQ(a[0], 'P' ^ 0x5A);
    // The name has eight letters, so byte 8 starts again at 'P', while the mask has grown by 13
    // for each byte. "PSKernel2" has its '2' at that place, so the two keys part there.
    EXPECT_EQ(a[8], 'P' ^ (0x5A + 13 * 8));
    EXPECT_NE(std::vector<unsigned char>(a, a + 16), std::vector<unsigned char>(b, b + 16));
    // Words low byte first: the pair 0x34 0x12 is 0x1234.
    unsigned char pair[16] = {0x34, 0x12};
    EXPECT_EQ(VM_IdeaKey(pair)[0], 0x1234);
}

TEST_F(VMLoadTest, MissingFileIsUndefinedfilename) {
    unsigned char key[16] = {};
    EXPECT_EQ(VMLoad("/nonexistent/pellix/x.vm", key, 1), PSE_undefinedfilename);
    // A failed load must not keep a stream slot occupied.
    EXPECT_EQ(OpenSlots(), 0);
}

}  // namespace
