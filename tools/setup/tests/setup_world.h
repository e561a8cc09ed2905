// The world of the setup program's tests: an installation whose network
// index offers the package "pellixdl", a mirror (a server on 127.0.0.1
// that the test runs, or a folder), the user's tree with its ls-R, and
// the store that a program needing the package uses.
#pragma once

#include "apps/fetchy/tests/local_http_server.h"
#include "platform/process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace setup_test {

namespace fs = std::filesystem;
using fetchy_test::Answer;

extern const char kStyle[];
extern const char kConfig[];
extern const char kStylePath[];
extern const char kConfigPath[];

void write_file(const fs::path& path, const std::string& text);
std::string read_file(const fs::path& path);
std::string sha256_of(const std::string& text);
// How many posted messages hold text.
int posted_count(const std::string& text);
bool posted(const std::string& text);
// The newest messages, oldest first: what a failed expectation shows.
std::string recent_messages();
// Each path under folder with its content ("" for a folder).
std::map<fs::path, std::string> contents(const fs::path& folder);

// A thousand seconds of a file, a byte at a time.
Answer dripping();

// A request sent to the serving setup program by hand, as another
// program sends it.
class RawRequest {
public:
    explicit RawRequest(const std::string& line);
    ~RawRequest();
    RawRequest(const RawRequest&) = delete;
    RawRequest& operator=(const RawRequest&) = delete;
    bool connected() const { return connected_; }

    // The answer up to "DONE"; what came when the server ends or a
    // minute passes without a byte (a server that never ends the request).
    std::string answer();

private:
    int fd_ = -1;
    bool connected_ = false;
};

class SetupDownload : public ::testing::Test {
protected:
    void SetUp() override;

    // The network index, written before the store is built (a process
    // looks at the databases again only every half second).
    virtual std::string index_text() { return ":pellixdl:\n./tex/latex/pellixdl:\npellixdl.sty\npellixdl.cfg\n"; }
    virtual std::string mirror() { return server_.Url("/mirror"); }
    virtual std::string more_settings() { return ""; }
    // The installation's folder under the test's root.
    virtual std::string installation_folder() { return "installation"; }

    void serve(const std::string& path, Answer answer) { server_.Serve("/mirror/pellixdl/" + path, answer); }

    // Nothing of the package in the tree: no file, no folder of it, no
    // staging folder left behind, and the database as mktexlsr wrote it.
    void expect_tree_untouched();

    // The request for pellixdl, as Lokadis sends it ("-d" and this).
    std::string request() const { return index_.string() + "+pellixdl"; }
    // The setup program run for the request.
    pellix::platform::RunResult run_setup();
    // The setup program serving requests, once it says it serves; what
    // every start does first is done by then.
    std::optional<pellix::platform::Process> start_server();
    // The setup program serving a request, sent as another program sends
    // it, whose download drips: busy from its return on.
    std::optional<pellix::platform::Process> start_busy_server();
    // Waits until the mirror is asked for the package's file relative, or
    // program ends.
    void wait_for_request(const std::string& relative, pellix::platform::Process& program);
    // The staging folders in the tree.
    std::vector<fs::path> staging_folders();

    fetchy_test::LocalHttpServer server_;
    fs::path test_root_, index_, home_tree_;
    std::optional<RawRequest> busy_request_;
};

}  // namespace setup_test
