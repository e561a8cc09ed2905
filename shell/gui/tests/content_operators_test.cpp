// Scrivla's families as the program registers them: document content (a
// special, a header, a figure) runs none of the program's own operators.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/content_kit/denied_operators.h"

namespace {

TEST(ScrivlaFamilies, ContentIsRefusedEveryOperatorOutsideTheReviewedList) {
    const pellix::testing::DeniedOperators denied = pellix::testing::RunDeniedOperatorsAsContent();
    EXPECT_TRUE(denied.failures.empty()) << ::testing::PrintToString(denied.failures);
    for (const char* name : {"wxget", "wxunzip", "loadbuffer", "savebuffer", "renamebuffer", "insertfile",
                             "setoptparam", "getprofilestring", "RegQueryValue", "FindExecutable", "getcwd",
                             "shellexecute", "tex.start", "dvi.export", "GeneratePDF", "converttoTTF",
                             "PDFWrite.SaveObject", "setpagesize", "readwriteaccess", "dynamicaldict"})
        EXPECT_NE(std::find(denied.names.begin(), denied.names.end(), name), denied.names.end()) << name;
}

}  // namespace
