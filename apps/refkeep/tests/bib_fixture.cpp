/*
 * Gives a test an empty folder of its own and a freshly started parser, and takes both away
 * afterwards. Load goes through a real file because the loader takes a path; a null result is only
 * recorded as a failure there, and the test runs on.
 */
#include "apps/refkeep/tests/bib_fixture.h"

#include <fstream>
#include <sstream>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/tests/report_recorder.h"
#include "apps/refkeep/value_rules.h"

void BibTest::SetUp()
{
    StartBibParser();
    ReportedMessages().clear();
    BackupMode = 1;
    dir_ = std::filesystem::temp_directory_path() /
           ("refkeep-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A broken-off run whose process id comes round again may have left files here.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void BibTest::TearDown()
{
    // Without the owner's rights on the folder, remove_all could not empty it.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
    StopBibParser();
}

std::string BibTest::WriteFile(const std::string& name, const std::string& text)
{
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string BibTest::ReadFile(const std::string& path) { return ReadFileText(path); }

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::unique_ptr<BibFile> BibTest::Load(const std::string& text, const std::string& name)
{
    auto file = LoadBibFile(WriteFile(name, text));
    EXPECT_TRUE(file != nullptr);
    return file;
}

