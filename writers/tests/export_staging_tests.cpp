// An export's files take their names only as a whole set: a set that
// replaces a longer one leaves none of the older pages, and an export
// killed while its files move in is finished by the next export into
// that folder.
#include "writers/export_staging.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/walled_job.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

class ExportStagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(testing::TempDir()) / ("staging-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string out(const std::string& name) const { return (folder_ / name).string(); }

    void put(const std::string& folder, const Files& files) const {
        for (const auto& [name, text] : files) std::ofstream(fs::path(folder) / name, std::ios::binary) << text;
    }

    Files in_folder() const {
        Files found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            found[entry.path().filename().string()] = entry.is_directory() ? "<folder>" : text.str();
        }
        return found;
    }

    fs::path folder_;
};

// An export of three pages over one of five: pages 4 and 5 of the older
// export go with it, its images too; files of other names stay.
TEST_F(ExportStagingTest, ASetReplacesALongerOneWhole) {
    const Files older{{"doc.svg", "old 1"},      {"doc_p1.svg", "old 2"}, {"doc_p2.svg", "old 3"},
                      {"doc_p3.svg", "old 4"},   {"doc_p4.svg", "old 5"}, {"doc_x7.png", "old image"}};
    const Files others{{"doc_p3.svg.txt", "notes"}, {"other_p3.svg", "another export"}, {"doc_pages.svg", "mine"}};
    put(folder_.string(), older);
    put(folder_.string(), others);
    const Files newer{{"doc.svg", "new 1"}, {"doc_p1.svg", "new 2"}, {"doc_p2.svg", "new 3"}, {"doc_x1.png", "image"}};
    ExportStaging staging(out("doc.svg"));
    ASSERT_TRUE(staging.ready());
    put(fs::path(staging.path()).parent_path().string(), newer);
    ASSERT_TRUE(staging.publish());
    Files expected = newer;
    expected.insert(others.begin(), others.end());
    EXPECT_EQ(in_folder(), expected);
}

// Every file of the set reaches the disk before the first takes its
// name, so that a power cut during the moves cannot leave an empty page
// in place of an older one; a file that cannot be synced fails the
// export before anything moved.
TEST_F(ExportStagingTest, EveryFileIsSyncedBeforeTheFirstMove) {
    const Files older{{"doc.svg", "old 1"}, {"doc_p1.svg", "old 2"}};
    put(folder_.string(), older);
    for (const bool sync_fails : {true, false}) {
        SCOPED_TRACE(sync_fails ? "a sync fails" : "all synced");
        ExportStaging staging(out("doc.svg"));
        put(fs::path(staging.path()).parent_path().string(), {{"doc.svg", "new 1"}, {"doc_p1.svg", "new 2"}});
        std::vector<std::string> calls;
        ExportStaging::Steps steps;
        steps.sync = [&](const std::string& file) {
            calls.push_back("sync " + fs::path(file).filename().string());
            if (sync_fails) errno = EIO;
            return !sync_fails;
        };
        steps.move = [&](const std::string& from, const std::string& to) {
            calls.push_back("move " + fs::path(to).filename().string());
            return std::rename(from.c_str(), to.c_str()) == 0;
        };
        if (sync_fails) {
            EXPECT_FALSE(staging.publish(steps));
            EXPECT_EQ(errno, EIO);
            EXPECT_EQ(calls.size(), 1u);
            Files now = in_folder();
            std::erase_if(now, [](const auto& entry) { return entry.first.starts_with(".export-"); });
            EXPECT_EQ(now, older);
            continue;
        }
        ASSERT_TRUE(staging.publish(steps));
        ASSERT_EQ(calls.size(), 4u);
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(calls[i].starts_with("sync ")) << calls[i];
        for (int i = 2; i < 4; ++i) EXPECT_TRUE(calls[i].starts_with("move ")) << calls[i];
    }
}

// The single file of a PDF export leaves alone files that look like an
// SVG export's pages.
TEST_F(ExportStagingTest, APdfExportRemovesNothingElse) {
    const Files pages{{"doc_p1.svg", "page 2"}, {"doc.pdf", "old"}};
    put(folder_.string(), pages);
    ExportStaging staging(out("doc.pdf"));
    put(fs::path(staging.path()).parent_path().string(), {{"doc.pdf", "new"}});
    ASSERT_TRUE(staging.publish());
    EXPECT_EQ(in_folder(), (Files{{"doc_p1.svg", "page 2"}, {"doc.pdf", "new"}}));
}

// The list of the set, which lets the next export finish moves a kill
// interrupted, is written only where a kill could leave a mixture: a set
// of one file that no older pages can outlive takes its name in one step,
// with no list and its two syncs.
TEST_F(ExportStagingTest, OnlyASetThatMovesInMoreThanOneStepKeepsAList) {
    const struct {
        const char* output;
        std::vector<std::string> files;
        bool listed;
    } cases[] = {
        {"doc.pdf", {"doc.pdf"}, false},
        {"page-%d.png", {"page-1.png"}, false},
        {"doc.svg", {"doc.svg"}, true},
        {"doc.svg", {"doc.svg", "doc_p1.svg"}, true},
        {"page-%d.png", {"page-1.png", "page-2.png"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + ", " + std::to_string(c.files.size()) + " files");
        ExportStaging staging(out(c.output));
        const std::string folder = staging.folder();
        for (const std::string& file : c.files) put(folder, {{file, "new " + file}});
        std::vector<bool> listed;
        ExportStaging::Steps steps;
        steps.move = [&](const std::string& from, const std::string& to) {
            listed.push_back(fs::exists(fs::path(folder) / ".moving"));
            return std::rename(from.c_str(), to.c_str()) == 0;
        };
        ASSERT_TRUE(staging.publish(steps));
        EXPECT_EQ(listed, std::vector<bool>(c.files.size(), c.listed));
        for (const std::string& file : c.files) EXPECT_EQ(in_folder()[file], "new " + file);
    }
}

// Killed after two of four files moved in (kill -9 of the process): the
// folder holds a mixture until the next export into it, which first
// finishes the set from the staging folder's list, older surplus page
// gone.
TEST_F(ExportStagingTest, AnExportKilledWhileMovingIsFinishedByTheNext) {
    put(folder_.string(), {{"doc.html", "old outline"}, {"doc.svg", "old 1"}, {"doc_p1.svg", "old 2"},
                           {"doc_p2.svg", "old 3"}, {"doc_p3.svg", "old 4"}});
    const Files newer{{"doc.html", "new outline"}, {"doc.svg", "new 1"}, {"doc_p1.svg", "new 2"}, {"doc_p2.svg", "new 3"}};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ExportStaging staging(out("doc.html"));
        put(fs::path(staging.path()).parent_path().string(), newer);
        int moved = 0;
        ExportStaging::Steps steps;
        steps.move = [&](const std::string& from, const std::string& to) {
            if (moved++ == 2) kill(getpid(), SIGKILL);
            return std::rename(from.c_str(), to.c_str()) == 0;
        };
        staging.publish(steps);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the export was not killed half-way";
    int newer_files = 0;
    for (const auto& [name, text] : in_folder()) newer_files += text.starts_with("new");
    ASSERT_EQ(newer_files, 2) << "the kill came elsewhere than half-way";

    const ExportStaging next(out("doc.html"));
    Files expected = newer;
    const Files now = in_folder();
    // The next export's own staging folder is there while it runs.
    for (const auto& [name, text] : now)
        if (name.starts_with(".export-")) expected[name] = text;
    EXPECT_EQ(now, expected);
}

// A move that fails (an I/O error) fails the export; the files not moved
// stay listed for the next export, which puts the whole set in.
TEST_F(ExportStagingTest, AFailedMoveIsFinishedByTheNextExport) {
    put(folder_.string(), {{"doc.svg", "old 1"}, {"doc_p1.svg", "old 2"}});
    const Files newer{{"doc.svg", "new 1"}, {"doc_p1.svg", "new 2"}};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ExportStaging staging(out("doc.svg"));
        put(fs::path(staging.path()).parent_path().string(), newer);
        int moved = 0;
        ExportStaging::Steps steps;
        steps.move = [&](const std::string& from, const std::string& to) {
            if (moved++ == 1) {
                errno = EIO;
                return false;
            }
            return std::rename(from.c_str(), to.c_str()) == 0;
        };
        const bool published = staging.publish(steps);
        _exit(!published && errno == EIO ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed move was taken for success";

    const ExportStaging next(out("doc.svg"));
    Files now = in_folder();
    std::erase_if(now, [](const auto& entry) { return entry.first.starts_with(".export-"); });
    EXPECT_EQ(now, newer);
}

// A folder of a stranger (an archive) holds what looks like a killed
// export's staging folder: a list naming a file outside the folder, and a
// link to another folder of the user's. The next export moves nothing
// out of the folder and nothing in from the link's target.
TEST_F(ExportStagingTest, AStrangersStagingFolderMovesNothing) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);

    const fs::path inner = folder_ / "paper";
    const fs::path elsewhere = folder_ / "private";
    fs::create_directories(inner);
    fs::create_directories(elsewhere);
    const fs::path listed = inner / (".export-" + dead + "-aaaaaa");
    fs::create_directories(listed);
    put(listed.string(), {{".moving", "doc.svg\n../escaped.txt\n"}, {"doc.svg", "planted"}});
    put(inner.string(), {{"escaped.txt", "stays in the paper's folder"}});
    put(elsewhere.string(), {{".moving", "doc.svg\nkey.txt\n"}, {"key.txt", "secret"}});
    fs::create_directory_symlink(elsewhere, inner / (".export-" + dead + "-bbbbbb"));

    const ExportStaging next((inner / "doc.svg").string());
    EXPECT_FALSE(fs::exists(folder_ / "escaped.txt"));
    EXPECT_TRUE(fs::exists(inner / "escaped.txt"));
    EXPECT_FALSE(fs::exists(inner / "key.txt"));
    EXPECT_TRUE(fs::exists(elsewhere / "key.txt"));
    EXPECT_FALSE(fs::exists(inner / "doc.svg")) << "a list with a name out of the folder is not followed at all";
}

// Only the files of the output's set move in, and only regular ones:
// whatever else the staging folder holds (a name the writer never makes,
// put there by a job that went wrong, or a link) goes with the folder.
TEST_F(ExportStagingTest, OnlyTheSetsRegularFilesMoveIn) {
    struct Case {
        const char* output;
        std::vector<std::string> staged, moved;
    } cases[] = {
        {"doc.pdf", {"doc.pdf", ".bashrc", "doc-notes.pdf", "doc.pdf_Pages"}, {"doc.pdf"}},
        {"doc.html",
         {"doc.html", "doc.svg", "doc_p2.svg", "doc_x1.png", "doc_toc.html", "index.html", "doc_p2.svg.sh"},
         {"doc.html", "doc.svg", "doc_p2.svg", "doc_x1.png", "doc_toc.html"}},
        {"page-%d.png", {"page-1.png", "page-12.png", "page-x.png", "page-.png", ".profile"},
         {"page-1.png", "page-12.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ExportStaging staging(out(c.output));
        ASSERT_TRUE(staging.ready());
        for (const std::string& name : c.staged) put(staging.folder(), {{name, name}});
        ASSERT_TRUE(staging.publish());
        Files expected;
        for (const std::string& name : c.moved) expected[name] = name;
        EXPECT_EQ(in_folder(), expected);
    }
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    put(folder_.string(), {{"secret.txt", "secret"}});
    ExportStaging staging(out("doc.pdf"));
    ASSERT_TRUE(staging.ready());
    fs::create_symlink(folder_ / "secret.txt", fs::path(staging.folder()) / "doc.pdf");
    ASSERT_TRUE(staging.publish());
    EXPECT_EQ(in_folder(), (Files{{"secret.txt", "secret"}})) << "a link moved in as the output";
}

// A job behind the wall writes into the staging folder its parent made,
// and its publish asks the parent, which moves the file in; a staging the
// job makes of the same output (however spelt) takes the handed-over
// folder. A job that fails leaves the older file, and no folder stays.
TEST_F(ExportStagingTest, AJobsFilesArePutInPlaceByItsParent) {
    const char* const temporary = std::getenv("TMPDIR");
    const std::string before = temporary ? temporary : "";
    setenv("TMPDIR", folder_.c_str(), 1);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the job fails" : "the job succeeds");
        put(folder_.string(), {{"doc.pdf", "older"}});
        int code = 0;
        {
            ExportStaging staging(out("doc.pdf"));
            ASSERT_TRUE(staging.ready());
            code = pellix::platform::fork_job(
                [&](const std::string& asked) { return staging.is_for(asked) && staging.publish(); });
            if (code == pellix::platform::kInJob) {
                ExportStaging::HandOver({{folder_.string() + "/./doc.pdf", staging.folder()}});
                ExportStaging again(out("doc.pdf"));
                std::ofstream(again.path()) << "newer";
                if (fails) _exit(1);
                _exit(again.folder() == staging.folder() && again.publish() ? 0 : 2);
            }
        }
        EXPECT_EQ(code, fails ? 1 : 0);
        EXPECT_EQ(in_folder(), (Files{{"doc.pdf", fails ? "older" : "newer"}}));
    }
    if (temporary) setenv("TMPDIR", before.c_str(), 1);
    else unsetenv("TMPDIR");
}

}  // namespace
