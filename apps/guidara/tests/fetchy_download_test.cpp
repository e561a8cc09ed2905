// A missing document fetched by the real Fetchy from a web server on this
// machine: the command line Guidara builds and the file it waits for meet
// Fetchy's side of the contract.
#include "apps/guidara/open_document.h"
#include "guidara_world.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "build_paths.h"

namespace guidara {
namespace {

using testing::TestRoot;

std::vector<std::string> opened;

// A web server over folder on a free port of 127.0.0.1; the port, or 0.
int ServeFolder(std::optional<pellix::platform::Process>& server, const std::string& folder) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    server = pellix::platform::Process::start(
        {"/usr/bin/python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder}, options);
    if (!server)
        return 0;
    // "Serving HTTP on 127.0.0.1 port NNNNN (...)"
    std::string line;
    char c;
    while (line.find(") ...") == std::string::npos && read(server->output_fd(), &c, 1) == 1)
        line += c;
    std::size_t at = line.find(" port ");
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 6);
}

TEST(FetchyDownload, MissingDocumentArrivesThroughFetchyAndOpens) {
    testing::SetUpWorld();
    std::string pdf = "%PDF-1.5\n" + std::string(40000, 'x') + "\nstartxref\n9\n%%EOF\n";
    testing::WriteFile(TestRoot() + "/www/pellix-doc/latex/far away.pdf", pdf);
    std::optional<pellix::platform::Process> server;
    int port = ServeFolder(server, TestRoot() + "/www");
    ASSERT_GT(port, 0);
    // The server's address goes into the installation's DOCSERVER.
    std::string ini = TestRoot() + "/texmf/TEXMF.INI";
    std::string text = testing::ReadFile(ini);
    text.replace(text.find(testing::DocServer()), testing::DocServer().size(),
                 "http://127.0.0.1:" + std::to_string(port) + "/pellix-doc");
    testing::WriteFile(ini, text);

    OpenContext context;
    context.fetchy = FETCHY_PROGRAM;
    context.window = LKDWindowHandle(0);
    context.launcher = DocumentLauncher{[](const std::string&) { return 2; },
                                        [](const std::string& file, const std::string& parameters) {
                                            opened.push_back(file + "#" + parameters);
                                            return 42;
                                        },
                                        [](const std::string&, const std::string&) {},
                                        [](const std::string&) { return std::string(); },
                                        [](const std::string&) { return 2; }};
    EXPECT_EQ(OpenDocument(context, "latex/far away.pdf#page=2"), 1);
    std::string local = testing::DownloadRoot() + "/latex/far away.pdf";
    EXPECT_TRUE(testing::ReadFile(local) == pdf);
    EXPECT_EQ(opened, std::vector<std::string>{local + "#page=2"});
}

}  // namespace
}  // namespace guidara
