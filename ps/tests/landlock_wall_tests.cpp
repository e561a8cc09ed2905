// The second wall of the tools that run documents: once raised, the
// process reads only below its read folders and writes only below its
// write folders, whatever the interpreter itself would have allowed. The
// wall is raised in a child process, so that the test goes on unwalled.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kernel_fixture.h"
#include "ps/landlock_wall.h"

namespace {

bool opens(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

TEST(LandlockWall, ReadsAndWritesOnlyWithinItsReach) {
    const std::string home = std::getenv("HOME");
    const std::string document = home + "/walled/document", output = home + "/walled/output";
    const std::string decoy = home + "/walled/.ssh";
    for (const std::string& folder : {document, output, decoy}) std::filesystem::create_directories(folder);
    std::ofstream(document + "/page.ps") << "%!PS\n";
    std::ofstream(decoy + "/id_rsa") << "secret\n";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string why;
        if (!PS_RaiseLandlock(PSLandlockReach{{document}, {output}}, &why)) _exit(100);
        int failures = 0;
        failures |= opens(document + "/page.ps", O_RDONLY) ? 0 : 1;
        failures |= opens(output + "/page.png", O_WRONLY | O_CREAT) ? 0 : 2;
        failures |= opens(decoy + "/id_rsa", O_RDONLY) ? 4 : 0;
        failures |= opens(decoy + "/authorized_keys", O_WRONLY | O_CREAT) ? 8 : 0;
        failures |= opens(document + "/beside.txt", O_WRONLY | O_CREAT) ? 16 : 0;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "the kernel offers no Landlock";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(decoy + "/authorized_keys"));
    EXPECT_FALSE(std::filesystem::exists(document + "/beside.txt"));
    EXPECT_TRUE(std::filesystem::exists(output + "/page.png"));
}

// The reach a tool computes for its run, raised for real: the document's
// folder is read, never written (a log, an image or a font put beside a
// stranger's document), and the user's other files are not even read. The
// temporary folder is one of the run's own, as a user's shared /tmp
// would also hold the test's home.
class ToolWall : public pstest::Kernel {};

TEST_F(ToolWall, AToolReadsTheDocumentsFolderAndWritesNothingThere) {
    const std::string home = std::getenv("HOME");
    const std::string document = home + "/tool-wall/Documents", output = home + "/tool-wall/out";
    const std::string decoy = home + "/tool-wall/.ssh", temporary = home + "/tool-wall/tmp";
    for (const std::string& folder : {document, output, decoy, temporary}) std::filesystem::create_directories(folder);
    std::ofstream(document + "/paper.dvi") << "dvi";
    std::ofstream(decoy + "/id_rsa") << "secret\n";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", temporary.c_str(), 1);
        std::string why;
        if (!PS_RaiseLandlock(PS_LandlockReach({document + "/paper.dvi"}, output + "/paper.pdf"), &why)) _exit(100);
        int failures = 0;
        failures |= opens(document + "/paper.dvi", O_RDONLY) ? 0 : 1;
        failures |= opens(document + "/paper.log", O_WRONLY | O_CREAT) ? 2 : 0;
        failures |= opens(document + "/paper.dvi", O_WRONLY) ? 4 : 0;
        failures |= opens(decoy + "/id_rsa", O_RDONLY) ? 8 : 0;
        failures |= opens(temporary + "/scratch", O_WRONLY | O_CREAT) ? 0 : 16;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "the kernel offers no Landlock";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(document + "/paper.log"));
}

}  // namespace
