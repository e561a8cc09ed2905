// A file known only to the network index is downloaded from the mirror (a
// server on 127.0.0.1 that this test runs, or a folder), installed into
// the user's tree and found by the next search, and the document that
// needs it typesets. A download that breaks off, arrives damaged, does
// not meet its listed checksum or cannot be checked installs nothing and
// says why; a No installs nothing and fetches nothing. Names from a
// hostile index or mirror never reach a file outside the tree.
#include "apps/fetchy/tests/local_http_server.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tools/setup/mirror.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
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
    pellix::setup::Descriptor scratch(memfd_create("sha256", MFD_CLOEXEC));
    EXPECT_EQ(write(scratch.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return pellix::setup::FileSha256(scratch.get());
}

int posted_count(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY), count = 0;
    for (int i = 0; i < n; ++i)
        count += std::string(texts[i]).find(text) != std::string::npos;
    return count;
}

bool posted(const std::string& text) { return posted_count(text) > 0; }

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
        test_root_ = std::getenv("PELLIX_TEST_ROOT");
        const fs::path root = test_root_ / "installation";
        index_ = root / "Update/ls-R.net";
        home_tree_ = fs::path(std::getenv("HOME")) / "texmf";
        fs::create_directories(home_tree_);
        ASSERT_EQ(pellix::platform::run_command({"mktexlsr", home_tree_.string()}).exit_code, 0);
        write_file(index_, ":pellixdl:\n./tex/latex/pellixdl:\npellixdl.sty\npellixdl.cfg\n");
        write_file(root / "TEXMF.INI",
                   "[common]\nTEXMFHOME=$HOME/texmf\nTEXMF={$TEXMFHOME}\n"
                   "[LKD]\nls-R=$TEXMF\ntex=$TEXMF/tex//+.tex\nProgram=" +
                       fs::path(SETUP_PROGRAM).parent_path().string() + "\n[Setup]\nMirror=" + mirror() + "\n" +
                       more_settings());
        setenv("PELLIX_TEXMF_INI", (root / "TEXMF.INI").c_str(), 1);
        LKDSetDownloadConfirmer(answer_yes);
        serve(kStylePath, fetchy_test::Body(kStyle));
        serve(kConfigPath, fetchy_test::Body(kConfig));
        serve("SHA256SUMS", fetchy_test::Body(sha256_of(kStyle) + "  " + kStylePath + "\n" + sha256_of(kConfig) +
                                              "  " + kConfigPath + "\n"));
        // The test uses the store as the program that needs the file does.
        ASSERT_NE(LKDMsgInfo(), nullptr);
    }

    virtual std::string mirror() { return server_.Url("/mirror"); }
    virtual std::string more_settings() { return ""; }

    void serve(const std::string& path, Answer answer) { server_.Serve("/mirror/pellixdl/" + path, answer); }

    // Nothing of the package in the tree: no file, no folder of it, no
    // staging folder left behind, and the database as mktexlsr wrote it.
    void expect_tree_untouched() {
        for (const auto& entry : fs::directory_iterator(home_tree_))
            EXPECT_EQ(entry.path().filename(), "ls-R") << entry.path();
        EXPECT_EQ(read_file(home_tree_ / "ls-R").find("pellixdl"), std::string::npos);
    }

    fetchy_test::LocalHttpServer server_;
    fs::path test_root_, index_, home_tree_;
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
    std::string reason;  // what the messages say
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
                      BadDownload{"Missing", kConfigPath, fetchy_test::Status(404, "gone"), "not fetched"},
                      BadDownload{"NoChecksumList", "SHA256SUMS", fetchy_test::Status(500, "busy"),
                                  "nothing is installed unchecked: no checksum list"},
                      BadDownload{"UnlistedFile", "SHA256SUMS",
                                  fetchy_test::Body(sha256_of(kStyle) + "  " + kStylePath + "\n"),
                                  "not in the checksum list: " + std::string(kConfigPath)},
                      BadDownload{"ChecksumListNamesAWayOut", "SHA256SUMS",
                                  fetchy_test::Body(sha256_of(kStyle) + "  ../../.bashrc\n"),
                                  "the checksum list names a path outside the package: ../../.bashrc"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder beside the tree with a file the user cares about: what a
// hostile index or mirror aims at.
class SetupConfinement : public SetupDownload {
protected:
    void SetUp() override {
        outside_ = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "outside";
        write_file(outside_ / "precious.txt", kPrecious);
        SetupDownload::SetUp();
    }

    // The package "evil" as the index names it: evil.sty and more.
    void write_index(const std::string& more) {
        write_file(index_, ":evil:\n./tex/latex/evil:\nevil.sty\n" + more);
    }

    // Each path outside with its content ("" for a folder).
    std::map<fs::path, std::string> outside_now() {
        std::map<fs::path, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(outside_))
            entries[entry.path()] = entry.is_directory() ? "" : read_file(entry.path());
        return entries;
    }

    static constexpr char kPrecious[] = "original\n";
    static constexpr char kEvil[] = "\\ProvidesPackage{evil}\n";
    fs::path outside_;
};

// The index names files by directory lines; those that lead out of the
// package (an absolute path after "./", "..") are passed over, and the
// package's own files are installed.
TEST_F(SetupConfinement, IndexNamesOutsideThePackageArePassedOver) {
    const std::string out = outside_.string();
    write_index("./" + std::string("/") + out + ":\nprecious.txt\n./../../outside:\nprecious.txt\n" +
                "./tex/../../../outside:\nprecious.txt\n.//" + out.substr(1) + ":\nprecious.txt\n");
    const auto before = outside_now();
    server_.Serve("/mirror/evil/tex/latex/evil/evil.sty", fetchy_test::Body(kEvil));
    server_.Serve("/mirror/evil/SHA256SUMS", fetchy_test::Body(sha256_of(kEvil) + "  tex/latex/evil/evil.sty\n"));
    for (const std::string& path : {"/mirror/evil//" + out + "/precious.txt", "/mirror/evil/" + out + "/precious.txt",
                                    "/mirror/evil/" + out.substr(1) + "/precious.txt"})
        server_.Serve(path, fetchy_test::Body("replaced\n"));

    const char* found = LKDearch("tex", "evil.sty");
    ASSERT_NE(found, nullptr) << recent_messages();
    EXPECT_EQ(fs::path(found), home_tree_ / "tex/latex/evil/evil.sty");
    EXPECT_EQ(outside_now(), before);
    // The two names that lead out from the package's own folder: the ".."
    // folders are hidden ones, which no database reads.
    EXPECT_EQ(posted_count("Setup: WARNING: unsafe path in the index, passed over: /"), 2) << recent_messages();
}

// A mirror that is a folder, with a link that leads out of it or out of
// the tree.
class SetupFolderMirror : public SetupConfinement {
protected:
    std::string mirror() override { return (test_root_ / "mirror-folder").string(); }
    fs::path package() { return test_root_ / "mirror-folder/evil"; }

    void SetUp() override {
        SetupConfinement::SetUp();
        write_index("");
        write_file(package() / "SHA256SUMS", sha256_of(kPrecious) + "  tex/latex/evil/evil.sty\n");
    }
};

struct OutwardLink {
    const char* name;
    void (*plant)(const fs::path& package, const fs::path& outside, const fs::path& tree);
    const char* reason;
    friend void PrintTo(const OutwardLink& l, std::ostream* os) { *os << l.name; }
};

class SetupOutwardLink : public SetupFolderMirror, public ::testing::WithParamInterface<OutwardLink> {
public:
    using SetupFolderMirror::kPrecious;
};

TEST_P(SetupOutwardLink, IsNotFollowed) {
    GetParam().plant(package(), outside_, home_tree_);
    const auto before = outside_now();
    EXPECT_EQ(LKDearch("tex", "evil.sty"), nullptr);
    EXPECT_FALSE(fs::exists(home_tree_ / "tex/latex/evil/evil.sty"));
    EXPECT_TRUE(posted(GetParam().reason)) << recent_messages();
    EXPECT_TRUE(posted("Setup: ERROR: nothing of package evil from /"));
    EXPECT_EQ(outside_now(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Mirror, SetupOutwardLink,
    ::testing::Values(
        OutwardLink{"FileOnTheMirror",
                    [](const fs::path& package, const fs::path& outside, const fs::path&) {
                        fs::create_directories(package / "tex/latex/evil");
                        fs::create_symlink(outside / "precious.txt", package / "tex/latex/evil/evil.sty");
                    },
                    "not a plain file on the mirror"},
        OutwardLink{"FolderOnTheMirror",
                    [](const fs::path& package, const fs::path& outside, const fs::path&) {
                        write_file(outside / "latex/evil/evil.sty", SetupOutwardLink::kPrecious);
                        fs::create_symlink(outside, package / "tex");
                    },
                    "not a plain file on the mirror"},
        OutwardLink{"FolderInTheTree",
                    [](const fs::path& package, const fs::path& outside, const fs::path& tree) {
                        write_file(package / "tex/latex/evil/evil.sty", SetupOutwardLink::kPrecious);
                        fs::create_directories(outside / "elsewhere");
                        fs::create_symlink(outside / "elsewhere", tree / "tex");
                    },
                    "can't install"}),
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
