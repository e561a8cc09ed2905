// A hostile mirror sends a file without end, or one far larger than any
// package file: each fetched file stops at its size limit ([Setup]
// FileSizeLimit, tiny here), from a server on 127.0.0.1 and from a folder
// mirror alike, and a folder mirror's copy keeps the time limit too. A
// tree on a full disk installs nothing and the message says "disk full".
#include "platform/process.h"
#include "setup_world.h"

#include <fcntl.h>
#include <unistd.h>
#include "build_paths.h"

using namespace setup_test;

namespace {

class SetupSizeLimit : public SetupDownload {
protected:
    std::string more_settings() override { return "FileSizeLimit=4096\n"; }
};

struct Oversized {
    const char* name;
    Answer answer;
    friend void PrintTo(const Oversized& o, std::ostream* os) { *os << o.name; }
};

class SetupOversizedFile : public SetupSizeLimit, public ::testing::WithParamInterface<Oversized> {};

TEST_P(SetupOversizedFile, StopsAtTheSizeLimit) {
    serve(kConfigPath, GetParam().answer);
    auto run = run_setup();
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("larger than its size limit of 4096 bytes"), std::string::npos) << run.output;
    expect_tree_untouched();
}

INSTANTIATE_TEST_SUITE_P(
    Mirror, SetupOversizedFile,
    ::testing::Values(Oversized{"Announced", fetchy_test::Body(std::string(1 << 20, '%'))},
                      Oversized{"Unannounced", fetchy_test::Unsized(std::string(1 << 20, '%'))}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder mirror whose file is a sparse file of 3 GB: read whole, it
// would fill the tree's disk.
class SetupFolderMirrorLimits : public SetupDownload, public ::testing::WithParamInterface<const char*> {
protected:
    std::string mirror() override { return (test_root_ / "mirror-folder").string(); }
    std::string more_settings() override { return std::string(GetParam()) + "\n"; }
    void SetUp() override {
        SetupDownload::SetUp();
        const fs::path package = test_root_ / "mirror-folder/pellixdl";
        write_file(package / kStylePath, kStyle);
        write_file(package / kConfigPath, "");
        fs::resize_file(package / kConfigPath, 3LL << 30);
        write_file(package / "SHA256SUMS", sha256_of(kStyle) + "  " + kStylePath + "\n" + sha256_of(kConfig) + "  " +
                                               kConfigPath + "\n");
    }
};

TEST_P(SetupFolderMirrorLimits, StopTheCopyOfAHugeFile) {
    auto run = run_setup();
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("not copied whole ("), std::string::npos) << run.output;
    expect_tree_untouched();
}

// A millisecond for 3 GB: the copy cannot be done in time.
INSTANTIATE_TEST_SUITE_P(Setting, SetupFolderMirrorLimits,
                         ::testing::Values("FileSizeLimit=4096", "TransferTimeLimit=0.001"));

// The user's tree on a file system with 64 KB of room (a tmpfs mounted
// for the setup program alone, in a namespace of its own), and a package
// file larger than that.
TEST_F(SetupDownload, OnAFullDiskInstallsNothingAndSaysDiskFull) {
    auto probe = pellix::platform::run_command({"unshare", "-Urm", "true"});
    if (probe.exit_code != 0)
        GTEST_SKIP() << "no mount namespace for a small file system: " << probe.output;
    const std::string big(256 * 1024, '%');
    serve(kConfigPath, fetchy_test::Body(big));
    serve("SHA256SUMS", fetchy_test::Body(sha256_of(kStyle) + "  " + kStylePath + "\n" + sha256_of(big) + "  " +
                                          kConfigPath + "\n"));
    const char* mount_then_start =
        "mount -t tmpfs -o size=64k pellix-full \"$0\" || exit 71\n"
        "printf '%% ls-R -- filenames for this tree\\n' > \"$0/ls-R\"\n"
        "exec \"$@\"\n";
    auto run = pellix::platform::run_command({"unshare", "-Urm", "sh", "-c", mount_then_start, home_tree_.string(),
                                              SETUP_PROGRAM, "-d", request()},
                                             std::chrono::minutes(2));
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("disk full"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("nothing of package pellixdl"), std::string::npos) << run.output;
}

}  // namespace
