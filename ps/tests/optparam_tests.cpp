// The registry of integer and string parameters.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "ps/optparam.h"

using namespace pstest;

namespace {

TEST(PsOptParam, RegisteredVariablesAreFoundByName) {
    MessageCapture messages;
    static int32_t auto_save = 5, first = 1, second = 2;
    int count = PS_RegisterOptParam("AutoSaveTest", &auto_save);
    EXPECT_GT(count, 0);
    EXPECT_TRUE(messages.contains("INFO: Registering integer AutoSaveTest"));
    PS_RegisterOptParam("TwiceTest", &first);
    PS_RegisterOptParam("TwiceTest", &second);
    int row = PS_findoptparam(PS_intern("AutoSaveTest", 1));
    ASSERT_LT(row, PS_findoptparam(PS_intern("no-such-parameter", 1)));
    EXPECT_EQ(PS_optparam(row)->variable, &auto_save);
    EXPECT_EQ(*PS_optparam(row)->variable, 5);
    EXPECT_EQ(PS_optparam(PS_findoptparam(PS_intern("TwiceTest", 1)))->variable, &first);
}

TEST(PsOptParam, StringParametersKeepTheirBufferAndType) {
    MessageCapture messages;
    static char folder[16] = "start";
    ASSERT_GT(PS_RegisterStringParam("FolderTest", folder, sizeof folder), 0);
    EXPECT_TRUE(messages.contains("INFO: Registering string FolderTest"));
    const PSOptParam* row = PS_optparam(PS_findoptparam(PS_intern("FolderTest", 1)));
    EXPECT_EQ(row->type, PS_OPTPARAM_STRING);
    EXPECT_EQ(row->text, folder);
    EXPECT_EQ(row->text_size, 16);
    EXPECT_EQ(row->variable, nullptr);
    EXPECT_EQ(PS_RegisterStringParam("NoRoom", folder, 0), 0);
}

// Fills the table and tries one more; ends the process with 0 when the
// last was refused with the message, else with 1 and the reason.
[[noreturn]] void fill_the_table() {
    MessageCapture messages;
    static int32_t value;
    // The table keeps the name pointers: the texts must neither move nor go.
    static std::vector<std::string> names;
    names.reserve(PS_MAX_OPTPARAMS);
    int count = 0;
    for (int i = 0; count < PS_MAX_OPTPARAMS; ++i) {
        names.push_back("Filler" + std::to_string(i));
        count = PS_RegisterOptParam(names.back().c_str(), &value);
        if (count <= 0) {
            std::fprintf(stderr, "%s was refused\n", names.back().c_str());
            std::exit(1);
        }
    }
    const bool refused = PS_RegisterOptParam("OneTooMany", &value) == 0;
    const bool said = messages.contains("ERROR: Too many optparams, can't register integer OneTooMany");
    std::fprintf(stderr, "%s%s", refused ? "" : "OneTooMany was registered\n", said ? "" : "no message said so\n");
    std::exit(refused && said ? 0 : 1);
}

// A full table stays full: it is filled in a process of its own, so that
// the cases after this one can still register.
TEST(PsOptParam, TableHoldsTenTwentyFour) {
    EXPECT_EXIT(fill_the_table(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
