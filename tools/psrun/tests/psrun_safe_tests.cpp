// psrun --safe: document content may not reach beyond the page.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct RunResult {
    int status;
    std::string output;
};

std::string scratch_folder() {
    const char* root = getenv("PELLIX_TEST_ROOT");
    std::string folder = std::string(root ? root : "/tmp") + "/psrun-safe";
    std::filesystem::create_directories(folder);
    return folder;
}

// The temporary folder that psrun is given: a folder of its own, since the
// test's home lies inside the system's temporary folder.
std::string temporary_folder() {
    std::string folder = scratch_folder() + "/tmp";
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs one program through psrun and gathers its output.
RunResult psrun(const std::string& program, bool safe) {
    setenv("TMPDIR", temporary_folder().c_str(), 1);
    std::string file = scratch_folder() + "/program.ps";
    std::ofstream(file) << program << "\n";
    std::string command = std::string(PSRUN_PATH) + (safe ? " --safe " : " ") + file + " 2>&1";
    RunResult run{-1, {}};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
        int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

struct Refused {
    const char* op;
    std::string program;
};

TEST(PsrunSafe, EveryEscapeRaisesInvalidaccess) {
    std::string home = getenv("HOME");
    std::string outside = home + "/written-by-document.txt";
    const Refused cases[] = {
        {"pipefile", "(echo hello) (r) pipefile"},
        {"pipefile", "(cat) (w) pipefile"},
        {"shellexecute", "(open) (/) () () 0 shellexecute"},
        {"file", "(" + outside + ") (w) file"},
        {"file", "(" + outside + ") (a) file"},
        {"file", "(/tmp/../" + home.substr(1) + "/x.txt) (w) file"},
        {"gzfile", "(" + outside + ".gz) (w) gzfile"},
        {"deletefile", "(" + outside + ") deletefile"},
        {"renamefile", "(" + outside + ") (" + outside + ".2) renamefile"},
        {"setenv", "(PATH) () setenv"},
        {"RegSetValue", "(x) 16#80000001 (Software\\\\Pellix) RegSetValue"},
        {"RegSetValueEx", "(x) (v) 16#80000001 (Software\\\\Pellix) RegSetValueEx"},
        {"setprofilestring", "(" + home + "/p.ini) (S) (k) (v) setprofilestring"},
        {"LKDetValue", "(v) (k) (S) LKDetValue"},
        {"LKDNewFile", "(" + outside + ") LKDNewFile"},
        {"mkdir", "(" + home + "/made-by-document) mkdir"},
        {"quit", "quit"},
    };
    for (const Refused& c : cases) {
        RunResult run = psrun(c.program, true);
        EXPECT_NE(run.output.find(std::string("Error: /invalidaccess in --") + c.op + "--"), std::string::npos)
            << c.program << "\n" << run.output;
        EXPECT_EQ(run.status, 1) << c.program;
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(home + "/made-by-document"));
    EXPECT_FALSE(std::filesystem::exists(home + "/p.ini"));
}

TEST(PsrunSafe, ReadingAndTemporaryFilesStayAllowed) {
    std::string tmp = temporary_folder() + "/doc-temp.txt";
    RunResult run = psrun("/f (" + tmp + ") (w) file def f (x) writestring f closefile "
                    "(" + tmp + ") (r) file 5 string readstring pop = "
                    "quit (not reached) =",
                    false);
    EXPECT_EQ(run.output, "x\n");
    EXPECT_EQ(run.status, 0);
    run = psrun("/f (" + tmp + ") (w) file def f (y) writestring f closefile "
                "(" + tmp + ") (r) file 5 string readstring pop =",
                true);
    EXPECT_EQ(run.output, "y\n");
}

TEST(PsrunSafe, ALinkInTheTemporaryFolderDoesNotLeadOut) {
    std::string folder = temporary_folder();
    std::string target = std::string(getenv("HOME")) + "/linked-target.txt";
    std::filesystem::remove(folder + "/link.txt");
    std::filesystem::create_symlink(target, folder + "/link.txt");
    RunResult run = psrun("(" + folder + "/link.txt) (w) file", true);
    EXPECT_NE(run.output.find("Error: /invalidaccess in --file--"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(PsrunSafe, PipesWorkOutsideTheSafeMode) {
    RunResult run = psrun("(echo hello) (r) pipefile dup 100 string readline pop = closefile", false);
    EXPECT_EQ(run.output, "hello\n");
}

}  // namespace
