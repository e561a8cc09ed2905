// The store lives while programs use it: programs that run together share
// it, the last one to end takes it along, and the next start builds it
// afresh from the installation it finds then. A start that cannot build it
// or meets a store of another version fails with the reason.
#include "helper_processes.h"
#include "lokadis/store.h"
#include "platform/shared_mapping.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace lokadis::testing;

namespace {

fs::path write_ini(const fs::path& folder, const std::string& value) {
    fs::create_directories(folder);
    fs::path ini = folder / "TEXMF.INI";
    std::ofstream(ini) << "[Probe]\nWhere=" << value << "\n";
    fs::permissions(folder, fs::perms::owner_all);
    return ini;
}

// This test process never attaches: the programs below are the only users.
class StoreLife : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path root = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "installations";
        first_ = write_ini(root / "first", "first");
        second_ = write_ini(root / "second", "second");
    }

    // A program that keeps the store attached until it is killed.
    pellix::platform::Process start_user(const fs::path& ini, const std::string& name) {
        setenv("PELLIX_TEXMF_INI", ini.c_str(), 1);
        auto user = start_helper({"register", name});
        EXPECT_TRUE(user);
        EXPECT_NE(read_line(*user), "") << "the program never attached";
        return std::move(*user);
    }

    static std::string value_with(const fs::path& ini) {
        return run_lkdtool({"value", "Probe", "Where"}, {"PELLIX_TEXMF_INI=" + ini.string()}).output;
    }

    fs::path first_, second_;
};

TEST_F(StoreLife, TheLastProgramToEndTakesTheStoreAlong) {
    auto a = start_user(first_, "A");
    auto b = start_user(first_, "B");
    EXPECT_EQ(value_with(second_), "first\n") << "programs that run together share one store";
    EXPECT_EQ(run_lkdtool({"post", "plain", "posted while they ran"}).exit_code, 0);
    a.kill();
    a.wait();
    EXPECT_EQ(value_with(second_), "first\n") << "one program still uses it";
    b.kill();
    b.wait();
    EXPECT_EQ(value_with(second_), "second\n") << "a fresh store over the installation found now";
    auto messages = run_lkdtool({"messages"}, {"PELLIX_TEXMF_INI=" + second_.string()});
    EXPECT_EQ(messages.output.find("posted while they ran"), std::string::npos) << messages.output;
}

TEST_F(StoreLife, AStoreOfAnotherVersionFailsTheStart) {
    auto user = start_user(first_, "A");
    {
        auto mapping = pellix::platform::SharedMapping::open("Pellix TeX 9 Cache Memory", 8000000);
        ASSERT_TRUE(mapping);
        static_cast<uint32_t*>(mapping->data())[lokadis::kVersion] = 10;
    }
    auto refused = run_lkdtool({"post", "plain", "hello"}, {"PELLIX_TEXMF_INI=" + first_.string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.output.find("Pellix Lokadis Error: There is already running incompatible version of LKD"),
              std::string::npos)
        << refused.output;
    user.kill();
    user.wait();
    EXPECT_EQ(value_with(first_), "first\n") << "nobody runs it any more: the next start builds its own";
}

TEST_F(StoreLife, AMissingTexmfIniFailsTheStart) {
    auto refused = run_lkdtool({"post", "plain", "hello"}, {"PELLIX_TEXMF_INI=" + (first_.parent_path() / "none/TEXMF.INI").string()});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.output.find("Pellix Lokadis Initialization Error: Can't locate TEXMF.INI file."),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(value_with(first_), "first\n") << "the failed start left nothing behind";
}

}  // namespace
