// The second wall of the tools that run documents: once raised, the
// process reads only below its read folders and writes only below its
// write folders, whatever the interpreter itself would have allowed. The
// wall is raised in a child process, so that the test goes on unwalled.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/landlock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

// The reach a tool computes for its job, raised for real. The document's
// folder is read, never written (a log, an image or a font put beside a
// stranger's document); the job writes into the folder made for its
// output and nowhere beside it (a file named like a sibling of the
// output), not in the home and not in the temporary folder outside its
// own; of the PATH folders it reads only those where font making finds its
// programs, and the user's other files not at all. The temporary folder is
// one of the run's own, as a user's shared /tmp would also hold the test's
// home.
class ToolWall : public pstest::Kernel {};

TEST_F(ToolWall, AJobReadsTheDocumentsFolderAndWritesOnlyItsOwnFolders) {
    const std::string home = std::getenv("HOME"), root = home + "/tool-wall";
    const std::string document = root + "/Documents", output = root + "/out", staging = output + "/.export-1-abcdef";
    const std::string decoy = root + "/.ssh", temporary = root + "/tmp", own = temporary + "/pellix-job-1-abcdef";
    const std::string maker = root + "/texbin", other = root + "/bin";
    for (const std::string& folder : {document, staging, decoy, own, maker, other})
        std::filesystem::create_directories(folder);
    std::ofstream(document + "/paper.dvi") << "dvi";
    std::ofstream(decoy + "/id_rsa") << "secret\n";
    std::ofstream(other + "/notes") << "a program's folder that no font making uses\n";
    std::ofstream(maker + "/mktexpk") << "#!/bin/sh\n";
    std::filesystem::permissions(maker + "/mktexpk", std::filesystem::perms::owner_all);

    struct Case {
        const char* what;
        std::string path;
        int flags;
        bool allowed;
    } cases[] = {
        {"the document", document + "/paper.dvi", O_RDONLY, true},
        {"a log beside the document", document + "/paper.log", O_WRONLY | O_CREAT, false},
        {"the document written", document + "/paper.dvi", O_WRONLY, false},
        {"the user's key", decoy + "/id_rsa", O_RDONLY, false},
        {"the output in its staging folder", staging + "/paper.pdf", O_WRONLY | O_CREAT, true},
        {"the output in its folder", output + "/paper.pdf", O_WRONLY | O_CREAT, false},
        {"a sibling of the output", output + "/paper-notes.pdf", O_WRONLY | O_CREAT, false},
        {"a file in the home", home + "/.bashrc", O_WRONLY | O_CREAT | O_APPEND, false},
        {"the job's own temporary folder", own + "/scratch", O_WRONLY | O_CREAT, true},
        {"the temporary folder outside the job's", temporary + "/scratch", O_WRONLY | O_CREAT, false},
        {"the PATH folder of font making", maker + "/mktexpk", O_RDONLY, true},
        {"another PATH folder", other + "/notes", O_RDONLY, false},
    };
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(answer[0]);
        setenv("TMPDIR", own.c_str(), 1);
        setenv("PATH", (other + ":" + maker + ":/usr/bin:/bin").c_str(), 1);
        std::string why;
        if (!PS_RaiseLandlock(PS_LandlockReach({document + "/paper.dvi"}, {staging}), &why)) _exit(100);
        std::string wrong;
        for (const Case& c : cases)
            if (opens(c.path, c.flags) != c.allowed) wrong += std::string(c.what) + (c.allowed ? ": refused\n" : ": opened\n");
        if (write(answer[1], wrong.data(), wrong.size()) != static_cast<ssize_t>(wrong.size())) _exit(101);
        _exit(0);
    }
    close(answer[1]);
    std::string wrong;
    char buffer[512];
    for (ssize_t n; (n = read(answer[0], buffer, sizeof buffer)) > 0;) wrong.append(buffer, n);
    close(answer[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "the kernel offers no Landlock";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(wrong, "");
    for (const std::string& made : {document + "/paper.log", output + "/paper.pdf", output + "/paper-notes.pdf",
                                    temporary + "/scratch"})
        EXPECT_FALSE(std::filesystem::exists(made)) << made;
}

// A TCP port the test listens on before the wall: the walled process
// neither reaches it nor binds a port of its own.
TEST(LandlockWall, RefusesTCPConnectAndBind) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 4) _exit(100);
        std::string why;
        if (!PS_RaiseLandlock(PSLandlockReach{{}, {}}, &why)) _exit(101);
        int failures = 0;
        const int out = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        failures |= connect(out, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 1 : 0;
        const int own = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        failures |= bind(own, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 ? 2 : 0;
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(listener);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "the kernel's Landlock handles no network";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: connected, 2: bound, 101: no wall";
}

}  // namespace
