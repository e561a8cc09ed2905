// Dictionaries, keys and the dictionary stack.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "ps/save.h"
#include "ps/vm.h"

using namespace pstest;

namespace {

// Checks dictionaries at two levels: by calling the C functions directly, and by running small
// programs through Execute and comparing the operand stack as text. Entries go in with PS_def,
// which returns 1, or 0 when refused, and come back through PS_lookup, which returns null for an
// absent key. The larger tests keep a std::map beside the dictionary and demand agreement while
// entries move. Allocation mode and the dictionary stack are shared state: a test that switches
// the mode sets it to 0 again, and PS_begin is answered by PS_end or a stack reset.
class PsDict : public Kernel {};

TEST_F(PsDict, LocalDictionaryGrowsAtItsSixtyFifthKey) {
    MessageCapture messages;
    PSDict* d = PS_newdict(64);
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(PS_def(d, PS_intkey(i), I(i)), 1);
    EXPECT_TRUE(messages.lines().empty());
    ASSERT_EQ(PS_def(d, PS_intern("key65", 1), I(65)), 1);
    EXPECT_TRUE(messages.contains("INFO: dictionary is extended for: key65"));
    EXPECT_EQ(d->maxlength, 128);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(PS_lookup(d, PS_intkey(i))->value.integer, i);
}

TEST_F(PsDict, ALargeDictionaryFillsInMemoryInProportionToItsSize) {
    // Growing by a fixed step would copy the entries some 600 times over.
    PSDict* d = PS_newdict(1);
    ASSERT_NE(d, nullptr);
    const uint64_t before = VM_Used(&PS_LocalVM);
    constexpr int keys = 40000;
    for (int i = 0; i < keys; ++i) ASSERT_EQ(PS_def(d, PS_intkey(i), I(i)), 1) << i;
    // The bound is 160000 entries. Were every array of a doubling from 1 to 65536 slots still
    // counted as used, they would come to 131071 entries and pass; adding 64 slots at a time would
    // take some 625 arrays and fail.
    EXPECT_LT(VM_Used(&PS_LocalVM) - before, uint64_t{4} * keys * sizeof(PSDictEntry));
    EXPECT_EQ(d->length, keys);
    for (int i = 0; i < keys; i += 997) EXPECT_EQ(PS_lookup(d, PS_intkey(i))->value.integer, i);
}

// Large dictionaries filled in the orders programs use, with lookups,
// new values and removals between the insertions: every step agrees with
// a plain map, and forall gives the keys in order.
struct FillOrder {
    const char* name;
    int keys;
    int32_t (*key_at)(int i, int keys);
};

const FillOrder FILL_ORDERS[] = {
    {"ascending", 6000, [](int i, int) { return int32_t{i}; }},
    {"descending", 6000, [](int i, int keys) { return int32_t{keys - i}; }},
    {"scattered", 7000, [](int i, int) { return static_cast<int32_t>((i * 7919u) % 10007u); }},
    {"both ends", 5000, [](int i, int) { return int32_t{i % 2 ? i : -i}; }},
    // A full-period generator modulo 2^14: no two neighbours close.
    {"random", 9000, [](int i, int) {
         // Restarts from 1 and takes i % 64 + 1 steps, so no state is kept between calls. For i =
         // 0, 4085 + 12345 = 16430, which masks to 46; i = 64 gives 46 again, and its block offset
         // makes the key 16430.
         uint32_t x = 1;
         for (int n = 0; n <= i % 64; ++n) x = (x * 4085u + 12345u) & 16383u;
         return static_cast<int32_t>((x + static_cast<uint32_t>(i / 64) * 16384u) % 1000003u);
     }},
};

TEST_F(PsDict, LargeDictionariesFilledOutOfOrderKeepTheirEntriesAndOrder) {
    for (const FillOrder& order : FILL_ORDERS) {
        SCOPED_TRACE(order.name);
        PSDict* d = PS_newdict(10);
        // The model takes the same insertions, changes and removals as the dictionary; being
        // ordered by signed key, it also gives the order expected of forall.
        std::map<int32_t, int32_t> model;
        for (int i = 0; i < order.keys; ++i) {
            const int32_t k = order.key_at(i, order.keys);
            ASSERT_EQ(PS_def(d, PS_intkey(k), I(i)), 1);
            model[k] = i;
            if (i % 3 == 0) {  // a key defined earlier gets a new value
                // The index i / 2 is at most i, so this key has been inserted before. If a removal
                // has taken it since, PS_def puts it back, and the model does the same.
                const int32_t earlier = order.key_at(i / 2, order.keys);
                ASSERT_EQ(PS_def(d, PS_intkey(earlier), I(-i)), 1);
                model[earlier] = -i;
            }
            if (i % 500 == 250) {  // and one goes
                const int32_t gone = order.key_at(i / 3, order.keys);
                EXPECT_EQ(PS_undef(d, PS_intkey(gone)), model.erase(gone) ? 0 : PSE_undefined);
            }
            // The remainder is at most i, so the probe names a key inserted by now. As i is -1
            // modulo i + 1, it comes to i - 30 from i = 30 on: for i = 100, 3100 % 101 = 70.
            const int32_t probe = order.key_at((i * 31) % (i + 1), order.keys);
            const PSObject* found = PS_lookup(d, PS_intkey(probe));
            ASSERT_EQ(found != nullptr, model.count(probe) == 1) << i;
            if (found) {
                ASSERT_EQ(found->value.integer, model[probe]) << i;
            }
            ASSERT_EQ(PS_lookup(d, PS_intkey(-20000)), nullptr);
        }
        EXPECT_EQ(d->length, static_cast<int32_t>(model.size()));
        for (const auto& [k, v] : model) ASSERT_EQ(PS_lookup(d, PS_intkey(k))->value.integer, v) << k;
        ASSERT_EQ(Execute({PS_dictobject(d), Proc({X("pop")}), X("forall")}), 0);
        std::string expected;
        for (const auto& entry : model) expected += (expected.empty() ? "" : " ") + std::to_string(entry.first);
        EXPECT_EQ(Stack(), expected);
        Execute({X("clear")});
    }
}

TEST_F(PsDict, RestoreTakesBackKeysAddedOutOfOrderAfterTheSave) {
    PSDict* d = PS_newdict(3000);
    for (int k = 0; k < 3000; k += 2) PS_def(d, PS_intkey(k), I(k));
    const int level = PS_save();
    ASSERT_GE(level, 0);
    for (int k = 2999; k > 0; k -= 2) PS_def(d, PS_intkey(k), I(k));
    // Key 10 exists before the save, so the restore has to bring back its old value as well as
    // remove the odd keys.
    PS_def(d, PS_intkey(10), I(-1));
    ASSERT_EQ(d->length, 3000);
    ASSERT_EQ(PS_restore(level, 0), 0);
    EXPECT_EQ(d->length, 1500);
    for (int k = 0; k < 3000; ++k) {
        const PSObject* found = PS_lookup(d, PS_intkey(k));
        ASSERT_EQ(found != nullptr, k % 2 == 0) << k;
        if (found) {
            EXPECT_EQ(found->value.integer, k);
        }
    }
}

// A large dictionary that grows after the save: the restore gives back
// its earlier entry array with the keys as they were, and keys put after
// the restore, in random order, are found again.
TEST_F(PsDict, RestoreOfALargeDictionaryThatGrewAfterTheSave) {
    // 65521 is prime and i stays far below it, so different indices give different keys, and the
    // product stays below 2^32 for i up to 9000. The index alone therefore tells whether a key
    // should be present.
    auto scattered = [](int i) { return static_cast<int32_t>((static_cast<uint32_t>(i) * 40503u) % 65521u); };
    PSDict* d = PS_newdict(1100);
    std::map<int32_t, int32_t> model;
    for (int i = 0; i < 1100; ++i) {
        ASSERT_EQ(PS_def(d, PS_intkey(scattered(i)), I(i)), 1);
        model[scattered(i)] = i;
    }
    const int level = PS_save();
    ASSERT_GE(level, 0);
    for (int i = 1100; i < 6000; ++i) ASSERT_EQ(PS_def(d, PS_intkey(scattered(i)), I(i)), 1);
    // 1100 keys fill the capacity asked for, so the next one has to enlarge it. Without this
    // growth the restore below would have no earlier array to go back to.
    ASSERT_GT(d->maxlength, 1100);
    ASSERT_EQ(PS_restore(level, 0), 0);
    EXPECT_EQ(d->length, 1100);
    for (int i = 0; i < 6000; ++i) ASSERT_EQ(PS_lookup(d, PS_intkey(scattered(i))) != nullptr, i < 1100) << i;
    for (int i = 6000; i < 9000; ++i) {
        ASSERT_EQ(PS_def(d, PS_intkey(scattered(i)), I(i)), 1);
        model[scattered(i)] = i;
        // For these i, i * 7 modulo i + 1 is i - 6. The probes at i = 6000 to 6005 thus use
        // indices 5994 to 5999, whose keys the restore removed and which must be missed; from 6006
        // on they use keys just added.
        const int32_t probe = scattered(i * 7 % (i + 1));
        const PSObject* found = PS_lookup(d, PS_intkey(probe));
        ASSERT_EQ(found != nullptr, model.count(probe) == 1) << i;
        if (found) {
            ASSERT_EQ(found->value.integer, model[probe]) << i;
        }
    }
    EXPECT_EQ(d->length, static_cast<int32_t>(model.size()));
    for (const auto& [k, v] : model) ASSERT_EQ(PS_lookup(d, PS_intkey(k))->value.integer, v) << k;
}

// A large dictionary filled in random order and then read with "get":
// after many reads with no new key its pending tail is merged (each read
// then searches the sorted part alone), every value staying where it was.
TEST_F(PsDict, ReadsOfAFilledDictionaryMergeItsTail) {
    auto scattered = [](int i) { return static_cast<int32_t>((static_cast<uint32_t>(i) * 40503u) % 65521u); };
    PSDict* d = PS_newdict(10);
    for (int i = 0; i < 6000; ++i) ASSERT_EQ(PS_def(d, PS_intkey(scattered(i)), I(i)), 1);
    // The merge checked below means something only if the fill left a tail.
    ASSERT_GT(d->pending, 0);
    for (int i = 0; i < 1100; ++i) {
        const int k = (i * 37) % 6000;
        ASSERT_EQ(Execute({PS_dictobject(d), PS_make_int(scattered(k)), X("get")}), 0);
        ASSERT_EQ(Stack(), std::to_string(k)) << i;
        Execute({X("clear")});
    }
    EXPECT_EQ(d->pending, 0);
    for (int i = 6000; i < 8000; ++i) ASSERT_EQ(PS_def(d, PS_intkey(scattered(i)), I(i)), 1);
    for (int i = 0; i < 8000; i += 7) ASSERT_EQ(PS_lookup(d, PS_intkey(scattered(i)))->value.integer, i) << i;
}

// Remembered lookups through the stack follow what moves entries in a
// dictionary on the stack, and are kept while one elsewhere fills up.
TEST_F(PsDict, LookupsThroughTheStackFollowEntriesThatMove) {
    // The remainders are distinct for i below 10007, so each index has its own name, out of order:
    // 0, 7919, 5831 for the first three.
    auto name = [](int i) { return PSKey{PS_intern(("lookup-" + std::to_string((i * 7919) % 10007)).c_str(), 1)}; };
    auto load = [](PSKey key) {
        // PS_load writes the value over the name object it is given, hence a fresh object per
        // call. INT32_MIN marks a miss, as no value stored here equals it.
        PSObject o = PS_make_name(static_cast<int32_t>(key), true);
        return PS_load(&o) ? o.value.integer : INT32_MIN;
    };
    PSDict* on_stack = PS_newdict(10);
    PSDict* elsewhere = PS_newdict(10);
    ASSERT_EQ(PS_def(PS_userdict, name(5000), I(-1)), 1);
    ASSERT_EQ(PS_begin(on_stack), 0);
    for (int i = 0; i < 4000; ++i) {
        ASSERT_EQ(PS_def(elsewhere, name(i), I(-i)), 1);
        // Only at i = 0 is the name still undefined here; the same load after the definition below
        // must then find it.
        ASSERT_EQ(load(name(i / 2)), i / 2 < i ? i / 2 : INT32_MIN) << i;
        ASSERT_EQ(PS_def(on_stack, name(i), I(i)), 1);
        ASSERT_EQ(load(name(i / 2)), i / 2) << i;
        ASSERT_EQ(load(name(5000)), i < 5000 ? -1 : 5000) << i;
    }
    // The name was found in userdict up to now. Defining it higher on the stack must replace that
    // result, and PS_end must bring it back.
    ASSERT_EQ(PS_def(on_stack, name(5000), I(5000)), 1);
    EXPECT_EQ(load(name(5000)), 5000);
    PS_end();
    EXPECT_EQ(load(name(5000)), -1);
}

TEST_F(PsDict, GlobalDictionaryRefusesItsSixtyFifthKey) {
    MessageCapture messages;
    // PS_newdict goes by the mode in force when it is called. With the mode back at 0 the
    // dictionary stays global, and so refuses to grow.
    PS_AllocMode = 1;
    PSDict* d = PS_newdict(64);
    PS_AllocMode = 0;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(PS_def(d, PS_intkey(i), I(i)), 1);
    EXPECT_EQ(PS_def(d, PS_intern("key65", 1), I(65)), 0);
    EXPECT_TRUE(messages.contains("ERROR: Dictionary overflow when define: key65"));
}

TEST_F(PsDict, DefIntoFullGlobaldictRaisesDictfull) {
    MessageCapture quiet;
    PS_AllocMode = 1;
    PSDict* full = PS_newdict(1);
    PS_AllocMode = 0;
    PS_def(full, PS_intern("one", 1), I(1));
    ASSERT_EQ(PS_begin(full), 0);
    EXPECT_EQ(Execute({L("two"), I(2), X("def")}), PSE_dictfull);
    EXPECT_EQ(Stack(), "/two 2");
    PS_end();
}

// A global dictionary survives a restore of local memory, so a local string stored in it could be
// left pointing at nothing.
TEST_F(PsDict, DefIntoGlobalDictionaryRefusesLocalValues) {
    ASSERT_EQ(PS_begin(PS_globaldict), 0);
    EXPECT_EQ(Execute({L("s"), S("local"), X("def")}), PSE_invalidaccess);
    PS_end();
}

TEST_F(PsDict, StringAndNameKeysAddressTheSameEntry) {
    PSDict* d = PS_newdict(4);
    bool ok;
    PS_def(d, PS_objectkey(S("same"), 1, &ok), I(1));
    PS_def(d, PS_intern("same", 1), I(2));
    EXPECT_EQ(d->length, 1);
    EXPECT_EQ(PS_lookup(d, PS_objectkey(S("same"), -1, &ok))->value.integer, 2);
}

TEST_F(PsDict, LongStringKeysCompareWhole) {
    PSDict* d = PS_newdict(4);
    std::string a(200, 'k'), b(200, 'k');
    b[150] = 'x';  // differs after the first 127 bytes
    bool ok;
    PS_def(d, PS_objectkey(S(a), 1, &ok), I(1));
    PS_def(d, PS_objectkey(S(b), 1, &ok), I(2));
    EXPECT_EQ(d->length, 2);
}

TEST_F(PsDict, IntegerKeysKeepAllThirtyTwoBits) {
    PSDict* d = PS_newdict(8);
    // The last key is -2147483643, which differs from 5 in the top bit alone, as INT32_MIN does
    // from 0. Keys that lost that bit would merge, and the length would fall below 6.
    const int32_t keys[] = {5, -5, 0, INT32_MIN, INT32_MAX, 5 - 2147483647 - 1};
    for (int32_t k : keys) PS_def(d, PS_intkey(k), I(k));
    EXPECT_EQ(d->length, 6);
    for (int32_t k : keys) {
        ASSERT_NE(PS_lookup(d, PS_intkey(k)), nullptr) << k;
        EXPECT_EQ(PS_lookup(d, PS_intkey(k))->value.integer, k);
        EXPECT_EQ(PS_key_int(PS_intkey(k)), k);
    }
    // Integer keys sort before every name.
    PS_def(d, PS_intern("A", 1), I(0));
    EXPECT_TRUE(PS_key_is_int(d->entries[0].key));
    EXPECT_FALSE(PS_key_is_int(d->entries[d->length - 1].key));
}

TEST_F(PsDict, EmptyNameIsNeverFound) {
    PS_def(PS_userdict, 0, I(1));
    PSObject empty = PS_make_name(0, true);
    EXPECT_EQ(PS_load(&empty), 0);
    PS_undef(PS_userdict, 0);
}

TEST_F(PsDict, LoadSearchesFromTheTop) {
    PSDict* d = PS_newdict(4);
    int32_t key = PS_intern("shadowed", 1);
    PS_def(PS_userdict, key, I(1));
    PS_def(d, key, I(2));
    PS_begin(d);
    PSObject name = PS_make_name(key, true);
    EXPECT_EQ(PS_load(&name), key);
    EXPECT_EQ(name.value.integer, 2);
    EXPECT_EQ(PS_where(key), d);
    PS_end();
    EXPECT_EQ(PS_where(key), PS_userdict);
    PS_undef(PS_userdict, key);
}

TEST_F(PsDict, UndefRemovesAndReportsAbsence) {
    PSDict* d = PS_newdict(4);
    PS_def(d, 7, I(7));
    PS_def(d, 9, I(9));
    EXPECT_EQ(PS_undef(d, 7), 0);
    EXPECT_EQ(PS_undef(d, 7), PSE_undefined);
    EXPECT_EQ(d->length, 1);
    EXPECT_EQ(PS_lookup(d, 9)->value.integer, 9);
}

TEST_F(PsDict, DictionaryStackHoldsThirtyTwo) {
    while (PS_dictcount < PS_DICTSTACK_SIZE) ASSERT_EQ(PS_begin(PS_userdict), 0);
    EXPECT_EQ(PS_begin(PS_userdict), PSE_dictstackoverflow);
    EXPECT_EQ(Execute({PS_dictobject(PS_userdict), X("begin")}), PSE_dictstackoverflow);
    // Resetting leaves three permanent dictionaries, which end may not remove.
    PS_ResetStacks();
    EXPECT_EQ(Execute({X("end")}), PSE_dictstackunderflow);
    EXPECT_EQ(PS_dictcount, 3);
}

TEST_F(PsDict, KnownOfMissingDictionaryIsReported) {
    MessageCapture messages;
    EXPECT_LT(PS_known(nullptr, 1), 0);
    EXPECT_TRUE(messages.contains("PS_known: NULL dictionary address"));
}

TEST_F(PsDict, FindvalueMatchesByTypeAndValue) {
    PSDict* d = PS_newdict(4);
    PSObject s = S("abc");
    PS_def(d, 1, I(3));
    PS_def(d, 2, s);
    // The result is the entry's position, not its key: s sits under key 2 at position 1, and -1
    // means no match.
    EXPECT_EQ(PS_findvalue(d, s), 1);
    EXPECT_EQ(PS_findvalue(d, I(3)), 0);
    EXPECT_EQ(PS_findvalue(d, S("abc")), -1);  // another string with the same bytes
}

TEST_F(PsDict, StoresInsideASaveLevelAreRecordedForUndo) {
    PSDict* d = PS_newdict(4);
    PS_def(d, 1, I(1));
    ASSERT_GE(VM_Save(&PS_LocalVM), 0);
    // Empties the list so that the count covers this test's stores alone.
    PS_LocalVM.levels[PS_SaveLevel()].undo = nullptr;
    PS_def(d, 1, I(2));  // old value recorded
    PS_def(d, 1, I(3));  // already stored at this level: nothing more
    PS_def(d, 2, I(4));  // new key: a "delete" record
    int records = 0;
    bool saw_delete = false;
    for (PSUndoRecord* r = PS_LocalVM.levels[PS_SaveLevel()].undo; r; r = r->next) {
        ++records;
        saw_delete |= PS_typeof(r->old) == PS_DELETE;
    }
    VM_Restore(&PS_LocalVM, PS_SaveLevel() - 1);
    EXPECT_EQ(records, 2);
    EXPECT_TRUE(saw_delete);
}

TEST_F(PsDict, DynamicDictionaryIsGlobalAndFreedWithItsBlocks) {
    PSDict* d = PS_newdynadict(2);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags, PS_DICT_DYNAMIC | PS_DICT_GLOBAL);
    // With global mode on and PS_DynaContext set, PS_alloc links the block into this dictionary,
    // its header just before the returned address.
    PS_AllocMode = 1;
    PS_DynaContext = d;
    void* block = PS_alloc(10, 10);
    PS_DynaContext = nullptr;
    PS_AllocMode = 0;
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(d->blocks + 1, block);
    size_t before = pellix::xalloc_blocks();
    PS_freedict(d);
    // The block and the entries go; the header stays as a tombstone that
    // objects still pointing at it can recognise.
    EXPECT_EQ(pellix::xalloc_blocks(), before - 2);
    EXPECT_TRUE(PS_dictfreed(d));
    EXPECT_EQ(d->length, 0);
    EXPECT_EQ(d->entries, nullptr);
}

}  // namespace
