// A file known only to the network index is downloaded from the mirror (a
// server on 127.0.0.1 that this test runs, or a folder), installed into
// the user's tree and found by the next search, and the document that
// needs it typesets. A download that breaks off, arrives damaged, does
// not meet its listed checksum or cannot be checked installs nothing and
// says why; a No installs nothing and fetches nothing. Names from a
// hostile index or mirror never reach a file outside the tree.
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "setup_world.h"
#include "tests/gtest_main/case_world.h"

#include <cstdlib>
#include <unistd.h>
#include "build_paths.h"

using namespace setup_test;

namespace {

const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

const char kWrongDigest[] = "sha-256=:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=:";

int answer_no(const char*) { return 0; }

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

const char kNamesNone[] = "nothing is installed unchecked: the checksum list names none of its files";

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
                      BadDownload{"EmptyChecksumList", "SHA256SUMS", fetchy_test::Body(""), kNamesNone},
                      BadDownload{"ErrorPageAsChecksumList", "SHA256SUMS",
                                  fetchy_test::Body("<html><body>Mirror maintenance</body></html>\n"), kNamesNone},
                      BadDownload{"ChecksumListInBsdFormat", "SHA256SUMS",
                                  fetchy_test::Body("SHA256 (" + std::string(kStylePath) + ") = " + sha256_of(kStyle) +
                                                    "\nSHA256 (" + kConfigPath + ") = " + sha256_of(kConfig) + "\n"),
                                  kNamesNone},
                      BadDownload{"ChecksumListNamesAWayOut", "SHA256SUMS",
                                  fetchy_test::Body(sha256_of(kStyle) + "  ../../.bashrc\n"),
                                  "the checksum list names a path outside the package: ../../.bashrc"}),
    [](const auto& info) { return std::string(info.param.name); });

// With InstallUnchecked=yes a list that names none of the files is
// passed over with a warning, and the package installs unchecked.
class SetupUncheckedAllowed : public SetupDownload {
protected:
    std::string more_settings() override { return "InstallUnchecked=yes\n"; }
};

TEST_F(SetupUncheckedAllowed, InstallsWithAWarningWhenTheListNamesNoneOfTheFiles) {
    serve("SHA256SUMS", fetchy_test::Body("<html><body>Mirror maintenance</body></html>\n"));
    const char* found = LKDearch("tex", "pellixdl.sty");
    ASSERT_NE(found, nullptr) << recent_messages();
    EXPECT_TRUE(posted("Setup: WARNING: installed unchecked ([Setup] InstallUnchecked): the checksum list names none"))
        << recent_messages();
}

// A package that brings a file database for the tree's root would replace
// the list of every file the tree holds: that file is passed over, and
// the tree's database keeps what it listed.
class SetupPackageWithADatabase : public SetupDownload {
protected:
    std::string index_text() override { return SetupDownload::index_text() + "./:\nls-R\n"; }
};

TEST_F(SetupPackageWithADatabase, ItsLsRIsPassedOver) {
    const std::string database = read_file(home_tree_ / "ls-R");
    const std::string planted = "% ls-R -- filenames for this tree\n./:\nnothing-else\n";
    serve("ls-R", fetchy_test::Body(planted));
    serve("SHA256SUMS", fetchy_test::Body(sha256_of(kStyle) + "  " + kStylePath + "\n" + sha256_of(kConfig) + "  " +
                                          kConfigPath + "\n" + sha256_of(planted) + "  ls-R\n"));
    ASSERT_NE(LKDearch("tex", "pellixdl.sty"), nullptr) << recent_messages();
    const std::string after = read_file(home_tree_ / "ls-R");
    EXPECT_EQ(after.substr(0, database.size()), database);
    EXPECT_EQ(after.find("nothing-else"), std::string::npos);
    EXPECT_TRUE(posted("Setup: WARNING: unsafe path in the index, passed over: ls-R")) << recent_messages();
}

// The request line a program sends to the serving setup program holds the
// index's path: an installation folder with a blank in its name stays one
// argument.
class SetupInstallationWithABlank : public SetupDownload {
protected:
    std::string installation_folder() override { return "Pellix TeX"; }
};

TEST_F(SetupInstallationWithABlank, TheServingSetupProgramInstalls) {
    auto setup = start_server();
    ASSERT_TRUE(setup);
    const char* found = LKDearch("tex", "pellixdl.sty");
    setup->kill();
    setup->wait();
    ASSERT_NE(found, nullptr) << recent_messages();
    EXPECT_EQ(fs::path(found), home_tree_ / kStylePath);
    EXPECT_FALSE(posted("not a setup request")) << recent_messages();
}

// A folder beside the tree with a file the user cares about: what a
// hostile index or mirror aims at.
class SetupConfinement : public SetupDownload {
protected:
    void SetUp() override {
        outside_ = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "outside";
        write_file(outside_ / "precious.txt", kPrecious);
        SetupDownload::SetUp();
    }

    // The package "evil": evil.sty, and names that lead out of the
    // package (an absolute path after "./", "..").
    std::string index_text() override {
        const std::string out = outside_.string();
        return std::string(kEvilIndex) + "./" + "/" + out + ":\nprecious.txt\n./../../outside:\nprecious.txt\n" +
               "./tex/../../../outside:\nprecious.txt\n.//" + out.substr(1) + ":\nprecious.txt\n";
    }

    static constexpr char kEvilIndex[] = ":evil:\n./tex/latex/evil:\nevil.sty\n";
    static constexpr char kPrecious[] = "original\n";
    static constexpr char kEvil[] = "\\ProvidesPackage{evil}\n";
    fs::path outside_;
};

// The index names files by directory lines; those that lead out of the
// package are passed over, and the package's own files are installed.
TEST_F(SetupConfinement, IndexNamesOutsideThePackageArePassedOver) {
    const std::string out = outside_.string();
    const auto before = contents(outside_);
    server_.Serve("/mirror/evil/tex/latex/evil/evil.sty", fetchy_test::Body(kEvil));
    server_.Serve("/mirror/evil/SHA256SUMS", fetchy_test::Body(sha256_of(kEvil) + "  tex/latex/evil/evil.sty\n"));
    for (const std::string& path : {"/mirror/evil//" + out + "/precious.txt", "/mirror/evil/" + out + "/precious.txt",
                                    "/mirror/evil/" + out.substr(1) + "/precious.txt"})
        server_.Serve(path, fetchy_test::Body("replaced\n"));

    const char* found = LKDearch("tex", "evil.sty");
    ASSERT_NE(found, nullptr) << recent_messages();
    EXPECT_EQ(fs::path(found), home_tree_ / "tex/latex/evil/evil.sty");
    EXPECT_EQ(contents(outside_), before);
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

    std::string index_text() override { return kEvilIndex; }

    void SetUp() override {
        SetupConfinement::SetUp();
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
    const auto before = contents(outside_);
    EXPECT_EQ(LKDearch("tex", "evil.sty"), nullptr);
    EXPECT_FALSE(fs::exists(home_tree_ / "tex/latex/evil/evil.sty"));
    EXPECT_TRUE(posted(GetParam().reason)) << recent_messages();
    EXPECT_TRUE(posted("Setup: ERROR: nothing of package evil from /"));
    EXPECT_EQ(contents(outside_), before);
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
