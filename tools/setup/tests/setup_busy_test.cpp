// A mirror that drips one byte a second: each transfer and each request
// end at their time limits (settings, tiny here), and the setup program
// serves the next request afterwards. A request that comes while another
// is served is answered at once that the server is busy, so the program
// that sent it asks the user to retry or cancel.
#include "lokadis/lokadis.h"
#include "platform/runtime_dir.h"
#include "setup_world.h"

#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace setup_test;

namespace {

// A thousand seconds of configuration file, a byte at a time.
Answer dripping() { return fetchy_test::Slow(std::string(100000, '%'), 1, std::chrono::milliseconds(10)); }

// A request sent to the serving setup program by hand, as another
// program sends it.
class RawRequest {
public:
    explicit RawRequest(const std::string& line) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = pellix::platform::runtime_path("setup", ".sock");
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     send(fd_, (line + "\n").data(), line.size() + 1, MSG_NOSIGNAL) == static_cast<ssize_t>(line.size() + 1);
    }
    ~RawRequest() { close(fd_); }
    bool connected() const { return connected_; }

    // The answer up to "DONE"; what came when the server ends or a
    // minute passes without a byte (a server that never ends the request).
    std::string answer() {
        std::string text;
        char c;
        pollfd p{fd_, POLLIN, 0};
        while (text.find("DONE\n") == std::string::npos && poll(&p, 1, 60000) == 1 && read(fd_, &c, 1) == 1)
            text += c;
        return text;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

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
    auto server = start_server();
    ASSERT_TRUE(server);
    serve(kConfigPath, dripping());
    RawRequest first("-w 0 -d " + request());
    ASSERT_TRUE(first.connected());
    wait_for_request(kConfigPath, *server);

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
