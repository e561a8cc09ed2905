// A test program whose global environment cannot be set up.
#include <gtest/gtest.h>

namespace {

class BrokenFixture : public ::testing::Environment {
    void SetUp() override { FAIL() << "the fixture is broken"; }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new BrokenFixture);

TEST(BrokenFixture, WouldPass) { SUCCEED(); }

}  // namespace
