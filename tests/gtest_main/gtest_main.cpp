// The main of every test program. A global test environment whose set-up
// fails makes googletest mark every test "skipped", and CTest counts a
// skipped test as neither passed nor failed: a broken fixture would hide a
// whole program's tests. Here such a run ends at once with a failure.
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

class FailedSetUpEndsTheRun : public ::testing::EmptyTestEventListener {
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& unit_test) override {
        if (!unit_test.ad_hoc_test_result().Failed()) return;
        std::fprintf(stderr, "The test environment could not be set up: no test was run.\n");
        std::fflush(nullptr);
        _exit(1);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailedSetUpEndsTheRun);
    return RUN_ALL_TESTS();
}
