// The cache's stored forms without an interpreter: index entries read
// back from damaged bytes, the shared index walked after another writer
// broke it, the configured limits and the choice of pictures to drop.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "graphics/cache/cache_bitmap.h"
#include "graphics/cache/cache_entry.h"
#include "graphics/cache/cache_index.h"
#include "graphics/cache/little_endian.h"

namespace {

// An entry's length is 60 fixed bytes plus two strings, each with an end byte. The source here has
// 15 characters, so key "k" gives 60 + 16 + 2 = 78 bytes.
CacheEntry MakeEntry(const std::string& key, uint32_t size = 1000, uint16_t number = 0) {
    CacheEntry e;
    e.file_number = number;
    e.size = size;
    e.width = 80;
    e.height = 80;
    const int32_t corners[8] = {0, 80, 80, 80, 80, 0, 0, 0};
    std::memcpy(e.corners, corners, sizeof corners);
    e.source = "/doc/figure.eps";
    e.key = key;
    return e;
}

std::vector<uint8_t> Encoded(const CacheEntry& e) {
    std::vector<uint8_t> bytes(e.length());
    CacheEntry_Encode(e, bytes.data());
    return bytes;
}

// The time has its top bit set and one corner is negative, so a field read back with the wrong
// sign would show.
TEST(CacheEntry, RoundTripKeepsEveryField) {
    CacheEntry e = MakeEntry("k");
    e.time = 0x89abcdef;
    e.corners[3] = -7;
    const std::vector<uint8_t> bytes = Encoded(e);
    CacheEntry back;
    std::size_t length = 0;
    ASSERT_TRUE(CacheEntry_Decode(bytes.data(), bytes.size(), &back, &length));
    EXPECT_EQ(length, 62u + e.source.size() + 1);
    EXPECT_EQ(back.time, 0x89abcdefu);
    EXPECT_EQ(back.corners[3], -7);
    EXPECT_EQ(back.source, e.source);
    EXPECT_EQ(back.key, "k");
}

// One way to spoil an encoded entry; the name becomes the name of the test case.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
};

class DamagedEntry : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedEntry, IsRefused) {
    std::vector<uint8_t> bytes = Encoded(MakeEntry("key"));
    GetParam().apply(bytes);
    CacheEntry back;
    std::size_t length = 0;
    EXPECT_FALSE(CacheEntry_Decode(bytes.data(), bytes.size(), &back, &length));
}

// Each case breaks one rule. The smallest possible length is 62, the fixed part and two end bytes,
// so 61 is refused. SourceNotEnded overwrites everything from byte 60 except the last byte,
// leaving one string where two are needed. ThirdString ends "key" early as "ke", so the final end
// byte closes a third, empty string. Truncated cuts into the fixed part.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedEntry,
    ::testing::Values(Damage{"LengthBelowFixedPart", [](auto& b) { put_u16(b.data(), 61); }},
                      Damage{"LengthBeyondBytes", [](auto& b) { put_u16(b.data(), static_cast<uint16_t>(b.size() + 1)); }},
                      Damage{"KeyNotEnded", [](auto& b) { b.back() = 'x'; }},
                      Damage{"SourceNotEnded", [](auto& b) { std::memset(b.data() + 60, 'x', b.size() - 61); }},
                      Damage{"ThirdString", [](auto& b) { b[b.size() - 2] = 0; }},
                      Damage{"Truncated", [](auto& b) { b.resize(40); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The second corner's x is 80 as stored: 81 still matches, 82 does not. Key and source differ from
// the stored ones only in case.
TEST(CacheEntry, MatchAllowsOnePixelAndIgnoresCase) {
    const CacheEntry stored = MakeEntry("Key");
    CacheEntry request = MakeEntry("kEY");
    request.source = "/DOC/Figure.eps";
    EXPECT_TRUE(CacheEntry_Matches(stored, request));
    request.corners[2] += 1;
    EXPECT_TRUE(CacheEntry_Matches(stored, request));
    request.corners[2] += 1;
    EXPECT_FALSE(CacheEntry_Matches(stored, request));
}

struct LimitCase {
    const char* text;
    uint32_t files, bytes, index;
};

class ConfiguredLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ConfiguredLimits, AreClamped) {
    const LimitCase& c = GetParam();
    EXPECT_EQ(CacheLimit_Files(c.text), c.files);
    EXPECT_EQ(CacheLimit_Bytes(c.text), c.bytes);
    EXPECT_EQ(CacheLimit_IndexBytes(c.text), c.index);
}

// Missing or unreadable text gives the defaults, while numbers are clamped to each limit's own
// range: 8 to 1024 files, 8388608 to 2147483648 bytes, 8192 to 65536 bytes of index. So "100000"
// is too many files, too few bytes and too large an index at once. "9000000000" exceeds 32 bits
// and must clamp, not wrap round.
INSTANTIATE_TEST_SUITE_P(Cases, ConfiguredLimits,
                         ::testing::Values(LimitCase{nullptr, 128, 67108864, 32768},
                                           LimitCase{"junk", 128, 67108864, 32768},
                                           LimitCase{"100000", 1024, 8388608, 65536},
                                           LimitCase{"200000000", 1024, 200000000, 65536},
                                           LimitCase{"9000000000", 1024, 2147483648u, 65536},
                                           LimitCase{"-5", 8, 8388608, 8192},
                                           LimitCase{"20", 20, 8388608, 8192}));

// The area starts zeroed, like one nobody has initialised. It is declared before the index because
// the index is built on its address.
class SharedIndex : public ::testing::Test {
protected:
    static constexpr uint32_t CAPACITY = 1000;
    std::vector<uint8_t> area = std::vector<uint8_t>(CAPACITY + INDEX_OVERHEAD, 0);
    CacheIndex index{area.data(), CAPACITY};
};

TEST_F(SharedIndex, KeepsEntriesInOrderAndTheFolder) {
    index.initialise({8, 8388608}, "/cache");
    EXPECT_EQ(index.stored_capacity(), CAPACITY);
    ASSERT_TRUE(index.save({MakeEntry("a"), MakeEntry("b", 5, 1)}));
    // Starts as true, so the test also shows that a clean load clears the flag.
    bool damaged = true;
    const std::vector<CacheEntry> entries = index.load(&damaged);
    EXPECT_FALSE(damaged);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].key, "b");
    EXPECT_EQ(index.folder(), "/cache");
}

// Only the first of three entries survives: the length of the second is what leads to the third,
// so the third is lost although its own bytes are sound.
TEST_F(SharedIndex, DamageKeepsTheSoundEntriesInFront) {
    index.initialise({8, 8388608}, "/cache");
    ASSERT_TRUE(index.save({MakeEntry("a"), MakeEntry("b"), MakeEntry("c")}));
    const std::size_t second = INDEX_ENTRIES_AT + MakeEntry("a").length();
    put_u16(area.data() + second, 3);  // an impossible length
    bool damaged = false;
    EXPECT_EQ(index.load(&damaged).size(), 1u);
    EXPECT_TRUE(damaged);

    // The second entry is still broken here, so the count stays at 1; the point is that a used
    // size beyond the area does not lead the walk out of it.
    put_u32(area.data() + 4, 0xffffffff);  // used beyond the area
    EXPECT_EQ(index.load(&damaged).size(), 1u);
    EXPECT_TRUE(damaged);
}

// Each entry takes 60 + 16 + 44 = 120 bytes, so twenty need 2400 where the capacity is 1000.
TEST_F(SharedIndex, RefusesEntriesBeyondItsCapacity) {
    std::vector<CacheEntry> many(20, MakeEntry("a key long enough to fill the index quickly"));
    EXPECT_FALSE(index.save(many));
}

// Eight pictures already fill the limit of 8, so the last one, k7, must go to give the new one a
// place. Its number 7 is then the lowest one free.
TEST(Evict, FileLimitKeepsRoomForTheNewPicture) {
    std::vector<CacheEntry> entries;
    for (uint16_t i = 0; i < 8; ++i) entries.push_back(MakeEntry("k" + std::to_string(i), 1000, i));
    const std::vector<CacheEntry> removed = CacheEntries_Evict(entries, {8, 8388608}, 32484, 1000, 70);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].key, "k7");
    EXPECT_EQ(entries.size(), 7u);
    EXPECT_EQ(CacheEntries_FreeNumber(entries), 7);
}

// The new file and "a" make 8000000 bytes, within 8388608; "b" would make 12000000. "c" goes as
// well, although its 100 bytes would fit, because everything behind the first picture that does
// not fit is dropped.
TEST(Evict, SizeLimitCountsTheNewFile) {
    std::vector<CacheEntry> entries = {MakeEntry("a", 4000000, 0), MakeEntry("b", 4000000, 1),
                                       MakeEntry("c", 100, 2)};
    const std::vector<CacheEntry> removed = CacheEntries_Evict(entries, {128, 8388608}, 32484, 4000000, 70);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "a");
    EXPECT_EQ(removed.size(), 2u);
}

// In 32 bits 0xfffffff0 + 0x20 would wrap round to 0x10 and seem to fit, so the old picture would
// wrongly stay.
TEST(Evict, HugeSizesDoNotWrapRound) {
    std::vector<CacheEntry> entries = {MakeEntry("a", 0xfffffff0u, 0)};
    CacheEntries_Evict(entries, {128, 2147483648u}, 32484, 0x20, 70);
    EXPECT_TRUE(entries.empty());
}

TEST(CacheFile, WrittenPictureReadsBackAndDamageIsNamed) {
    const std::string path = std::string(std::getenv("HOME")) + "/image0.bmp";
    CacheBitmap bitmap;
    bitmap.width = 3;
    bitmap.height = 2;
    bitmap.bits.assign(static_cast<std::size_t>(CacheBitmap::row_bytes(3)) * 2, 0);
    bitmap.bits[0] = 0xff;
    const CacheEntry entry = MakeEntry("k");
    // MakeEntry states 80 x 80, so the copy that goes into the file is given the bitmap's own 3 x
    // 2.
    CacheEntry sized = entry;
    sized.width = 3;
    sized.height = 2;
    const std::vector<uint8_t> bytes = Encoded(sized);
    bool created = false;
    ASSERT_TRUE(CacheFile_Write(path, bytes.data(), bytes.size(), bitmap, &created));
    CacheBitmap back;
    ASSERT_EQ(CacheFile_ReadPixels(path, &back), PixelReadResult::ok);
    EXPECT_EQ(back.bits, bitmap.bits);
    CacheEntry read;
    bool cannot_open = false;
    EXPECT_EQ(CacheFile_ReadEntry(path, &read, &cannot_open), nullptr);
    EXPECT_EQ(read.key, "k");

    // A width far beyond any picture is damage, not a request for memory.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    uint8_t width[4];
    put_u32(width, 0x7fffffff);
    // Byte 18 is where a BMP file holds its width: after the 14-byte file header and the 4-byte
    // size of the info header.
    std::fseek(f, 18, SEEK_SET);
    std::fwrite(width, 1, 4, f);
    std::fclose(f);
    EXPECT_EQ(CacheFile_ReadPixels(path, &back), PixelReadResult::invalid_format);
    EXPECT_STREQ(CacheFile_ReadEntry(path, &read, &cannot_open), "Invalid Image Cache File format");
}

}  // namespace
