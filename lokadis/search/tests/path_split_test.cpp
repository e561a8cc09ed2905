/*
 * Runs SplitPath on search paths that name real folders, because the filter looks at the disk.
 * Each test gets its own temporary root, creates the folders it needs with folder(), and compares
 * the elements that are kept; the first test also compares the trace lines, gathered through
 * recording_log().
 */
#include "lokadis/search/path_split.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace pellix::lokadis;

namespace {

class SplitPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string base = (fs::temp_directory_path() / "split-path-XXXXXX").string();
        ASSERT_NE(mkdtemp(base.data()), nullptr);
        root_ = base;
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string folder(const std::string& name) {
        fs::create_directories(root_ / name);
        return (root_ / name).string();
    }
    // The log holds a pointer to the fixture and appends to traces_, so it must not be used after
    // the test object is gone.
    SearchLog recording_log() {
        SearchLog log;
        log.trace = [this](std::string_view text) { traces_.emplace_back(text); };
        return log;
    }

    fs::path root_;
    std::vector<std::string> traces_;
};

TEST_F(SplitPathTest, FilterKeepsWhatASearchCanUse) {
    std::string a = folder("a"), b = folder("b"), c = folder("c");
    std::string ini = (root_ / "defs.ini").string();
    std::ofstream(ini) << "[x]\n";
    std::string r = root_.string();
    // The braces become two elements, b and c, that both keep the "//". The empty element between
    // ";;" disappears without a trace line.
    std::string path = a + ";" + r + "/{b,c}//;" + r + "/missing;.;./rel;:pkg:;!!" + a + ";" + ini + ";" +
                       r + "/missing//";
    EXPECT_EQ(SplitPath(path, recording_log()),
              (std::vector<std::string>{a, b + "//", c + "//", ":pkg:", "!!" + a, ini}));
    // Order matters here, as the traces follow the path from left to right. ":pkg:" is kept but
    // not traced, and "!!" and "//" stay in the message although the folder on disk has neither.
    EXPECT_EQ(traces_, (std::vector<std::string>{
                           "Accept directory: " + a,
                           "Accept directory: " + b + "//",
                           "Accept directory: " + c + "//",
                           "Pass absent directory: " + r + "/missing",
                           "WARNING: pass relative directory: .",
                           "WARNING: pass relative directory: ./rel",
                           "Accept directory: !!" + a,
                           "Accept directory: " + ini,
                           "Pass absent directory: " + r + "/missing//",
                       }));
}

TEST_F(SplitPathTest, SemicolonInsideBracesDoesNotSplit) {
    // The semicolon belongs to the folder name "y;z"; splitting before the braces are expanded
    // would tear it apart.
    std::string x = folder("x"), yz = folder("y;z");
    EXPECT_EQ(SplitPath(root_.string() + "/{x,y;z}"), (std::vector<std::string>{x, yz}));
}

TEST_F(SplitPathTest, KeepsTheFirst64ThatPass) {
    std::string path;
    std::vector<std::string> present;
    for (int i = 0; i < 80; ++i) {
        std::string name = "d" + std::to_string(i);
        path += (root_ / name).string() + ";";
        if (i % 10 != 0)  // every tenth is never created
            present.push_back(folder(name));
    }
    // Of 80 elements 72 exist. The limit counts only those that pass, so the last one kept is d71;
    // counting absent folders as well would stop at d63.
    present.resize(kMaxPathElements);
    EXPECT_EQ(SplitPath(path), present);
}

}  // namespace
