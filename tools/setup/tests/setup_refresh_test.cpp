// Fetchy's "update now" road, end to end: the update check asks the server,
// counts the installed packages the index has newer (what the installation
// lists and what setup recorded in the user's tree), and on the user's yes
// starts the suite's setup program, found as every program finds another,
// in its update mode; setup installs each newer package through all its
// checks and records its revision, or keeps the installed one.
#include "apps/fetchy/downloader.h"
#include "apps/fetchy/launch_setup.h"
#include "apps/fetchy/package_index.h"
#include "apps/fetchy/tests/recording_ui.h"
#include "lokadis/lokadis.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "setup_world.h"

#include <chrono>
#include <thread>
#include "build_paths.h"

using namespace setup_test;

namespace {

const char kNewStyle[] = "\\ProvidesPackage{pellixdl}[2]\n";
const char kServerReply[] = "<pellix><xref><revision>7</revision></xref></pellix>";

std::string index_at(int revision) {
    return "%revision=7\n:pellixdl:1.5:pkg:" + std::to_string(revision) +
           ":\n./tex/latex/pellixdl:\npellixdl.sty\npellixdl.cfg\n";
}

std::string recorded(const fs::path& tree, const char* key = "pellixdl.qvz") {
    return pellix::platform::ini_value((tree / fetchy::kInstalledRecordName).string(), "Installed", key)
        .value_or("(none)");
}

class SetupRefresh : public SetupDownload {
protected:
    std::string index_text() override { return index_at(1); }

    void SetUp() override {
        SetupDownload::SetUp();
        session_ = fetchy::InternetSession::Open(nullptr);
        ASSERT_TRUE(session_);
        server_.Serve("/xref", fetchy_test::Body(kServerReply));
    }

    // The mirror offers revision 2 of the style; its checksum list says
    // what `listed_style` hashes to.
    void offer_revision_2(const std::string& listed_style) {
        write_file(index_, index_at(2));
        serve(kStylePath, fetchy_test::Body(kNewStyle));
        serve("SHA256SUMS", fetchy_test::Body(sha256_of(listed_style) + "  " + kStylePath + "\n" +
                                              sha256_of(kConfig) + "  " + kConfigPath + "\n"));
    }

    fs::path installation() const { return index_.parent_path().parent_path(); }

    // Fetchy's settings: the setup INI as Fetchy finds it in its folder.
    fetchy::UpdateSettings fetchy_settings() const {
        fetchy::UpdateSettings settings;
        settings.setup_ini = fetchy::LoadUpdateSettings(installation().string()).setup_ini;
        settings.index_path = index_.string();
        settings.installed_record = (home_tree_ / fetchy::kInstalledRecordName).string();
        return settings;
    }

    // Fetchy's update step as the program runs it (-U, the user says yes)
    // and then what the setup program it started says at its end.
    std::string update_through_fetchy() {
        const int before = posted_count("Updated ");
        fetchy::FetchyOptions options;
        options.url = server_.Url("/xref");
        options.output_file.clear();
        options.update_mode = true;
        ui_.answer_yes = true;
        std::atomic<bool> cancel{false};
        fetchy::Downloader downloader(options, *session_, ui_, cancel, fetchy_settings(),
                                      [] { return std::string(LKDSuiteProgram(fetchy::kSetupProgramName)); });
        EXPECT_EQ(downloader.DownloadThread(), fetchy::kResultSucceeded);
        if (ui_.questions.empty())
            return "(no question)";
        // Started on its own: its last line tells that it has ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (posted_count("Updated ") == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return recent_messages();
    }

    std::unique_ptr<fetchy::InternetSession> session_;
    fetchy_test::RecordingUi ui_;
};

TEST_F(SetupRefresh, AnInstallRecordsTheIndexRevision) {
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    EXPECT_EQ(recorded(home_tree_), "1.5,1");
}

struct RefreshCase {
    const char* name;
    bool sound_mirror;        // the checksum list matches what is served
    const char* installed;    // [Installed] of the setup INI; nullptr: setup -d installs revision 1 first
    const char* ini_name;     // the setup INI's spelling in the installation
    const char* style_after;  // the tree's style file after the update
    const char* record_after;
    const char* said;
};

class SetupRefreshCases : public SetupRefresh, public testing::WithParamInterface<RefreshCase> {};

TEST_P(SetupRefreshCases, UpdateNowInstallsTheNewerRevisionOrKeepsTheOld) {
    const RefreshCase& c = GetParam();
    if (c.installed)
        write_file(installation() / c.ini_name, std::string("[Installed]\n") + c.installed);
    else
        ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    offer_revision_2(c.sound_mirror ? kNewStyle : "a style nobody sent\n");

    const std::string messages = update_through_fetchy();
    ASSERT_EQ(ui_.questions.size(), 1u);
    EXPECT_NE(ui_.questions[0].text.find("Do you want to update them now ?"), std::string::npos);
    EXPECT_TRUE(ui_.boxes.empty()) << ui_.boxes[0].text;
    EXPECT_NE(messages.find(c.said), std::string::npos) << messages;
    EXPECT_EQ(read_file(home_tree_ / kStylePath), c.style_after) << messages;
    EXPECT_EQ(recorded(home_tree_), c.record_after);
    EXPECT_TRUE(staging_folders().empty());
    // Fetchy's next check counts what is still older.
    EXPECT_EQ(fetchy::CountOutdatedPackages(fetchy_settings()), c.sound_mirror ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Mirrors, SetupRefreshCases,
    testing::Values(
        RefreshCase{"SetupInstalledIt", true, nullptr, "Setup.INI", kNewStyle, "1.5,2", "Updated 1 of 1 packages"},
        RefreshCase{"TheInstallationListsIt", true, "pellixdl.qvz=1.0,1\n", "Setup.INI", kNewStyle, "1.5,2",
                    "Updated 1 of 1 packages"},
        // Written by an installer that spells it as Windows lets it: Fetchy
        // and setup read the same list.
        RefreshCase{"TheInstallationListsItInCapitals", true, "pellixdl.qvz=1.0,1\n", "SETUP.INI", kNewStyle,
                    "1.5,2", "Updated 1 of 1 packages"},
        RefreshCase{"AHostileMirrorKeepsTheOld", false, nullptr, "Setup.INI", kStyle, "1.5,1",
                    "Updated 0 of 1 packages"}),
    [](const testing::TestParamInfo<RefreshCase>& info) { return info.param.name; });

TEST_F(SetupRefresh, NothingToUpdateWhenUpToDate) {
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    // The check asks nothing: the index is the server's and no package older.
    EXPECT_EQ(update_through_fetchy(), "(no question)");
    EXPECT_TRUE(ui_.boxes.empty());
    // Started by hand, setup says so and changes nothing.
    const auto before = contents(home_tree_);
    const auto run = pellix::platform::run_command({SETUP_PROGRAM, "-update"}, std::chrono::minutes(2));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Nothing to update"), std::string::npos) << run.output;
    EXPECT_EQ(contents(home_tree_), before);
}

// Beside a setup program that serves, an update or a one-shot install
// refuses and says why; once the server ends (killed here) the next runs.
TEST_F(SetupRefresh, ASecondSetupProgramRefusesWhileOneHasTheTree) {
    auto server = start_server();
    ASSERT_TRUE(server);
    const std::vector<std::vector<std::string>> seconds = {{SETUP_PROGRAM, "-update"},
                                                           {SETUP_PROGRAM, "-d", request()}};
    for (const auto& second : seconds) {
        const auto run = pellix::platform::run_command(second, std::chrono::minutes(2));
        EXPECT_EQ(run.exit_code, 1) << second[1] << ": " << run.output;
        EXPECT_NE(run.output.find("another setup program is installing into " + home_tree_.string()),
                  std::string::npos)
            << second[1] << ": " << run.output;
    }
    EXPECT_TRUE(server_.Requests().empty()) << "the refused install fetched nothing";
    server->kill();
    server->wait();
    const auto after = pellix::platform::run_command({SETUP_PROGRAM, "-update"}, std::chrono::minutes(2));
    EXPECT_EQ(after.exit_code, 0) << after.output;
    EXPECT_NE(after.output.find("Nothing to update"), std::string::npos) << after.output;
}

TEST_F(SetupRefresh, APackageMayNotBringTheRecord) {
    write_file(index_, index_at(1) + "./:\n" + fetchy::kInstalledRecordName + "\n");
    const std::string planted = "[Installed]\namsmath.qvz=1,999\n";
    serve(fetchy::kInstalledRecordName, fetchy_test::Body(planted));
    serve("SHA256SUMS", fetchy_test::Body(sha256_of(kStyle) + "  " + kStylePath + "\n" + sha256_of(kConfig) + "  " +
                                          kConfigPath + "\n" + sha256_of(planted) + "  " +
                                          fetchy::kInstalledRecordName + "\n"));
    ASSERT_EQ(run_setup().exit_code, 0) << recent_messages();
    EXPECT_EQ(recorded(home_tree_), "1.5,1");
    EXPECT_EQ(recorded(home_tree_, "amsmath.qvz"), "(none)");
}

}  // namespace
