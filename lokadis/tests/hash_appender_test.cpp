// Many names put into one hash at once keep the store as one name at a
// time leaves it: the same nodes in the same chains, in the same order.
#include "lokadis/store_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace lokadis;

constexpr std::size_t kSize = 1 << 16;

// A store of its own in memory: the arena from 16, no pools.
struct MemoryStore {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(kSize);
    Store store{bytes.data(), kSize};
    LKDOffset hash = 0;
    MemoryStore() {
        store.set_word(kArenaTop, 16);
        store.set_word(kPoolBottom, store.arena_end() - 1);
        hash = NewHash(store, 7);
    }
};

std::vector<uint32_t> values_of(MemoryStore& m, const char* name) {
    std::vector<uint32_t> values;
    hash_each(m.store, m.hash, name, true, [&](NodeView& n) {
        values.push_back(n.words[1]);
        return true;
    });
    return values;
}

// Chains that held names before (an earlier database), a name listed in
// many folders, names that share a bucket, and one that is new.
TEST(HashAppender, FillsTheStoreAsInsertingEachNameDoes) {
    MemoryStore one_by_one, appended;
    for (MemoryStore* m : {&one_by_one, &appended}) {
        HashInsert(m->store, m->hash, "README", 1);
        HashInsert(m->store, m->hash, "cmr10.tfm", 2);
    }
    std::vector<std::pair<std::string, uint32_t>> names;
    for (uint32_t folder = 10; folder < 60; ++folder) {
        names.emplace_back("README", folder);
        names.emplace_back("f" + std::to_string(folder) + ".sty", folder);
    }
    names.emplace_back("cmr10.tfm", 99);
    names.emplace_back("new.tfm", 100);
    HashAppender appender(appended.store, appended.hash);
    for (const auto& [name, value] : names) {
        HashInsert(one_by_one.store, one_by_one.hash, name.c_str(), value);
        appender.insert(name.c_str(), value);
    }
    EXPECT_EQ(one_by_one.bytes, appended.bytes);
    const std::vector<uint32_t> readme = values_of(appended, "README");
    ASSERT_EQ(readme.size(), 51u);
    EXPECT_EQ(readme.front(), 1u);
    EXPECT_EQ(readme.back(), 59u);
    EXPECT_EQ(values_of(appended, "cmr10.tfm"), (std::vector<uint32_t>{2, 99}));
}

// A full arena takes no name, as one insert into a full arena takes none.
TEST(HashAppender, AFullArenaTakesNothing) {
    MemoryStore m;
    m.store.set_word(kPoolBottom, m.store.word(kArenaTop) + 8);
    const std::vector<unsigned char> before = m.bytes;
    HashAppender appender(m.store, m.hash);
    appender.insert("README", 1);
    EXPECT_EQ(m.bytes, before);
    EXPECT_TRUE(values_of(m, "README").empty());
}

}  // namespace
