// The content review's hostile documents opened in Scrivla, whose preview
// typesets and shows each as the file opens, no key pressed: each ends on
// its page (tests/content_attacks).
#include <gtest/gtest.h>

#include <string>

#include "lokadis/lokadis.h"
#include "tests/content_attacks/author_attacks.h"
#include "tests/gtest_main/case_world.h"
#include "build_paths.h"

namespace {

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

TEST(ScrivlaContentAttacks, EachFindingEndsOnItsPage) {
    content_attacks::Expect_Attacks_End_On_Their_Page(std::string(PELLIX_BINARY_DIR) + "/shell/scrivla",
                                                      content_attacks::Opens::tex, MAKLET_DIR);
}

}  // namespace
