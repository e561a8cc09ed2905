// A file known only to the network index is downloaded from the mirror (a
// server on 127.0.0.1 that this test runs), installed into the user's
// tree and found by the next search, and the document that needs it
// typesets. A download that breaks off, arrives damaged or does not meet
// its listed checksum installs nothing and says why; a No installs
// nothing and fetches nothing.
#include "apps/fetchy/tests/local_http_server.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tools/setup/mirror.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "build_paths.h"

namespace fs = std::filesystem;
using fetchy_test::Answer;

namespace {

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

const char kStyle[] =
    "\\ProvidesPackage{pellixdl}\n\\InputIfFileExists{pellixdl.cfg}{}{\\PackageError{pellixdl}{no cfg}{}}\n";
const char kConfig[] = "\\newcommand\\pellixdltext{Fetched from the mirror.}\n";
const char kStylePath[] = "tex/latex/pellixdl/pellixdl.sty";
const char kConfigPath[] = "tex/latex/pellixdl/pellixdl.cfg";
const char kWrongDigest[] = "sha-256=:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=:";

int answer_yes(const char*) { return 1; }
int answer_no(const char*) { return 0; }

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string sha256_of(const std::string& text) {
    fs::path scratch = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "scratch";
    write_file(scratch, text);
    return pellix::setup::FileSha256(scratch.string());
}

bool posted(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    for (int i = 0; i < n; ++i)
        if (std::string(texts[i]).find(text) != std::string::npos)
            return true;
    return false;
}

// The newest messages, oldest first: what a failed expectation shows.
std::string recent_messages() {
    const char* texts[60];
    int n = LKDGetMessages(texts, 60);
    std::string all;
    for (int i = n - 1; i >= 0; --i)
        all += std::string(texts[i]) + "\n";
    return all;
}

class SetupDownload : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "installation";
        home_tree_ = fs::path(std::getenv("HOME")) / "texmf";
        fs::create_directories(home_tree_);
        ASSERT_EQ(pellix::platform::run_command({"mktexlsr", home_tree_.string()}).exit_code, 0);
        write_file(root / "Update/ls-R.net", ":pellixdl:\n./tex/latex/pellixdl:\npellixdl.sty\npellixdl.cfg\n");
        write_file(root / "TEXMF.INI",
                   "[common]\nTEXMFHOME=$HOME/texmf\nTEXMF={$TEXMFHOME}\n"
                   "[LKD]\nls-R=$TEXMF\ntex=$TEXMF/tex//+.tex\nProgram=" +
                       fs::path(SETUP_PROGRAM).parent_path().string() + "\n[Setup]\nMirror=" +
                       server_.Url("/mirror") + "\n");
        setenv("PELLIX_TEXMF_INI", (root / "TEXMF.INI").c_str(), 1);
        LKDSetDownloadConfirmer(answer_yes);
        serve(kStylePath, fetchy_test::Body(kStyle));
        serve(kConfigPath, fetchy_test::Body(kConfig));
        serve("SHA256SUMS", fetchy_test::Body(sha256_of(kStyle) + "  " + kStylePath + "\n" + sha256_of(kConfig) +
                                              "  " + kConfigPath + "\n"));
        // The test uses the store as the program that needs the file does.
        ASSERT_NE(LKDMsgInfo(), nullptr);
    }

    void serve(const std::string& path, Answer answer) { server_.Serve("/mirror/pellixdl/" + path, answer); }

    // Nothing of the package in the tree: no file, no folder of it, no
    // staging folder left behind, and the database as mktexlsr wrote it.
    void expect_tree_untouched() {
        for (const auto& entry : fs::directory_iterator(home_tree_))
            EXPECT_EQ(entry.path().filename(), "ls-R") << entry.path();
        EXPECT_EQ(read_file(home_tree_ / "ls-R").find("pellixdl"), std::string::npos);
    }

    fetchy_test::LocalHttpServer server_;
    fs::path home_tree_;
};

TEST_F(SetupDownload, AMissingPackageIsFetchedInstalledFoundAndTypesets) {
    const char* found = LKDearch("tex", "pellixdl.sty");
    ASSERT_NE(found, nullptr) << recent_messages();
    EXPECT_EQ(fs::path(found), home_tree_ / kStylePath);
    EXPECT_EQ(read_file(home_tree_ / kConfigPath), kConfig);
    EXPECT_NE(read_file(home_tree_ / "ls-R").find("pellixdl.cfg"), std::string::npos) << "the database lists it";
    EXPECT_TRUE(posted("Setup: Installed package pellixdl from " + server_.Url("/mirror")));

    const fs::path document = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "doc" / "uses.tex";
    write_file(document, "\\documentclass{article}\n\\usepackage{pellixdl}\n\\begin{document}\n\\pellixdltext\n"
                         "\\end{document}\n");
    pellix::platform::ProcessOptions options;
    options.working_dir = document.parent_path().string();
    auto latex = pellix::platform::run_command({"latex", "-interaction=nonstopmode", "-halt-on-error", "uses.tex"},
                                               std::chrono::minutes(2), options);
    EXPECT_EQ(latex.exit_code, 0) << latex.output;
    EXPECT_TRUE(fs::exists(document.parent_path() / "uses.dvi"));
}

struct BadDownload {
    const char* name;
    const char* file;  // which file goes wrong
    Answer answer;
    const char* reason;  // what the messages say
    friend void PrintTo(const BadDownload& b, std::ostream* os) { *os << b.name; }
};

class SetupDownloadFailure : public SetupDownload, public ::testing::WithParamInterface<BadDownload> {};

TEST_P(SetupDownloadFailure, InstallsNothingAndSaysWhy) {
    const BadDownload& bad = GetParam();
    serve(bad.file, bad.answer);
    EXPECT_EQ(LKDearch("tex", "pellixdl.sty"), nullptr);
    expect_tree_untouched();
    EXPECT_TRUE(posted(bad.reason)) << bad.reason << "\n" << recent_messages();
    EXPECT_TRUE(posted("nothing of package pellixdl from " + server_.Url("/mirror") + " was installed"));
}

Answer with_digest(const std::string& body, const char* digest) {
    Answer answer = fetchy_test::Body(body);
    answer.headers.push_back(std::string("Repr-Digest: ") + digest);
    return answer;
}

INSTANTIATE_TEST_SUITE_P(
    Mirror, SetupDownloadFailure,
    ::testing::Values(BadDownload{"Truncated", kConfigPath, fetchy_test::Truncated(kConfig, 4096), "broken off"},
                      BadDownload{"Damaged", kConfigPath, with_digest(kConfig, kWrongDigest), "damaged on the way"},
                      BadDownload{"WrongChecksum", kStylePath, fetchy_test::Body(std::string(kStyle) + "%\n"),
                                  "checksum mismatch"},
                      BadDownload{"Missing", kConfigPath, fetchy_test::Status(404, "gone"), "not fetched"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SetupDownload, NoFetchesNothing) {
    LKDSetDownloadConfirmer(answer_no);
    EXPECT_EQ(LKDearch("tex", "pellixdl.sty"), nullptr);
    EXPECT_TRUE(server_.Requests().empty());
    expect_tree_untouched();
}

// A setup program that runs already serves the request over its socket;
// a second one does not take the socket from it.
TEST_F(SetupDownload, ARunningSetupProgramServesTheRequest) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    auto setup = pellix::platform::Process::start({SETUP_PROGRAM, "--serve"}, options);
    ASSERT_TRUE(setup);
    std::string line;
    char c;
    while (read(setup->output_fd(), &c, 1) == 1 && c != '\n')
        line += c;
    ASSERT_EQ(line, "serving");
    auto second = pellix::platform::run_command({SETUP_PROGRAM, "--serve"}, std::chrono::minutes(1));
    EXPECT_EQ(second.exit_code, 1) << second.output;
    EXPECT_TRUE(posted("another setup program serves the requests already"));
    const char* found = LKDearch("tex", "pellixdl.sty");
    setup->kill();
    setup->wait();
    ASSERT_NE(found, nullptr) << recent_messages();
    EXPECT_EQ(fs::path(found), home_tree_ / kStylePath);
    EXPECT_TRUE(posted("Setup: Fetching " + std::string(kConfigPath)));
    EXPECT_FALSE(posted("Running ")) << "no second setup program was started";
}

}  // namespace
