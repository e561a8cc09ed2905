// Dictionaries, keys and the dictionary stack.
#include <string>

#include "kernel_fixture.h"
#include "ps/vm.h"

using namespace pstest;

namespace {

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
    EXPECT_LT(VM_Used(&PS_LocalVM) - before, uint64_t{4} * keys * sizeof(PSDictEntry));
    EXPECT_EQ(d->length, keys);
    for (int i = 0; i < keys; i += 997) EXPECT_EQ(PS_lookup(d, PS_intkey(i))->value.integer, i);
}

TEST_F(PsDict, GlobalDictionaryRefusesItsSixtyFifthKey) {
    MessageCapture messages;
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
    EXPECT_EQ(PS_findvalue(d, s), 1);
    EXPECT_EQ(PS_findvalue(d, I(3)), 0);
    EXPECT_EQ(PS_findvalue(d, S("abc")), -1);  // another string with the same bytes
}

TEST_F(PsDict, StoresInsideASaveLevelAreRecordedForUndo) {
    PSDict* d = PS_newdict(4);
    PS_def(d, 1, I(1));
    ASSERT_GE(VM_Save(&PS_LocalVM), 0);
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
