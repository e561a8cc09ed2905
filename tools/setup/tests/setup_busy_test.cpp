// A mirror that drips one byte a second: each transfer and each request
// end at their time limits (settings, tiny here), and the setup program
// serves the next request afterwards. A request that comes while another
// is served is answered at once that the server is busy, so the program
// that sent it asks the user to retry or cancel.
#include "lokadis/lokadis.h"
#include "setup_world.h"

#include <chrono>

using namespace setup_test;

namespace {

struct Limit {
    const char* name;
    const char* setting;
};

class SetupTimeLimit : public SetupDownload, public ::testing::WithParamInterface<Limit> {
protected:
    std::string more_settings() override { return std::string(GetParam().setting) + "\n"; }
};

TEST_P(SetupTimeLimit, EndsADrippingTransfer) {
    serve(kConfigPath, dripping());
    auto run = run_setup();
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("timed out"), std::string::npos) << run.output;
    expect_tree_untouched();
}

INSTANTIATE_TEST_SUITE_P(Setting, SetupTimeLimit,
                         ::testing::Values(Limit{"PerTransfer", "TransferTimeLimit=0.2"},
                                           Limit{"PerRequest", "RequestTimeLimit=0.2"}),
                         [](const auto& info) { return std::string(info.param.name); });

class SetupServing : public SetupDownload {
protected:
    // Long enough for the request that follows, which fetches at once.
    std::string more_settings() override { return "RequestTimeLimit=5\n"; }
};

TEST_F(SetupServing, ADrippingRequestEndsAndTheNextIsServed) {
    auto server = start_server();
    ASSERT_TRUE(server);
    serve(kConfigPath, dripping());
    RawRequest slow("-w 0 -d " + request());
    ASSERT_TRUE(slow.connected());
    std::string answer = slow.answer();
    EXPECT_NE(answer.find("timed out"), std::string::npos) << answer;
    EXPECT_NE(answer.find("DONE\n"), std::string::npos) << answer;

    serve(kConfigPath, fetchy_test::Body(kConfig));
    const char* found = LKDearch("tex", "pellixdl.sty");
    server->kill();
    server->wait();
    ASSERT_NE(found, nullptr) << recent_messages();
    EXPECT_EQ(fs::path(found), home_tree_ / kStylePath);
}

std::vector<std::string> asked;
int cancel(const char* text, const char* caption) {
    asked.push_back(std::string(caption) + "|" + text);
    return 0;
}
// Should the server not answer at once, the test fails after half a
// minute instead of waiting for the dripping file.
int waits_left = 300;
int keep_waiting_a_while(int) { return --waits_left > 0; }

TEST_F(SetupDownload, ASecondRequestWhileTheFirstDownloadsAsksToRetryOrCancel) {
    auto server = start_busy_server();
    ASSERT_TRUE(server);

    LKDSetSetupCallbacks(keep_waiting_a_while, cancel);
    EXPECT_EQ(LKDearch("tex", "pellixdl.sty"), nullptr);
    LKDSetSetupCallbacks(nullptr, nullptr);
    server->kill();
    server->wait();
    ASSERT_EQ(asked.size(), 1u) << recent_messages();

    EXPECT_EQ(asked[0],
              "Pellix TeX Downloading problem|Download Server isn't ready...\nYou can retry or cancel operation ...");
}

}  // namespace
