// The store is a file that outlives its programs; a store set up from an
// installation that has since gone must not keep answering from it.
#include "helper_processes.h"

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

TEST(Installation, AStoreOfARemovedInstallationIsSetUpAgain) {
    const fs::path root = fs::path(std::getenv("PELLIX_TEST_ROOT")) / "installations";
    const fs::path first = write_ini(root / "first", "first");
    const fs::path second = write_ini(root / "second", "second");

    auto r = run_lkdtool({"value", "Probe", "Where"}, {"PELLIX_TEXMF_INI=" + first.string()});
    EXPECT_EQ(r.output, "first\n");

    // Another installation while the first still exists: the store stays
    // the first one's, as all programs of a session share it.
    r = run_lkdtool({"value", "Probe", "Where"}, {"PELLIX_TEXMF_INI=" + second.string()});
    EXPECT_EQ(r.output, "first\n");

    fs::remove_all(root / "first");
    r = run_lkdtool({"value", "Probe", "Where"}, {"PELLIX_TEXMF_INI=" + second.string()});
    EXPECT_NE(r.output.find("second\n"), std::string::npos) << r.output;
}

}  // namespace
