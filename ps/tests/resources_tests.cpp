// The resource category directory.
#include "kernel_fixture.h"

#include "ps/resources.h"

namespace {

using pstest::Kernel;

// Calls PS_InitResources twice with PS_AllocMode at 0 and checks that both calls give one global
// dictionary, entered in systemdict, and that the mode is still 0 afterwards.
TEST_F(Kernel, CategoryDirectoryIsMadeOnceGlobalAndKeepsTheMode) {
    PS_AllocMode = 0;
    PSDict* first = PS_InitResources();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PS_InitResources(), first);
    EXPECT_EQ(PS_AllocMode, 0);
    EXPECT_TRUE(first->flags & PS_DICT_GLOBAL);
    EXPECT_EQ(first->maxlength, 64);
    PSObject* entry = PS_lookup(PS_systemdict, PS_intern("CategoryDirectory", 1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value.dict, first);
    EXPECT_EQ(PS_ResourceNames().Category, PS_intern("Category", 1));
}

}  // namespace
