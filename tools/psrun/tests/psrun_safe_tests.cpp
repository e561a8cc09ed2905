// psrun --safe: document content may not reach beyond the page.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lokadis/lokadis.h"
#include "build_paths.h"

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

// Runs programs, one file each, through one psrun and gathers its output.
RunResult psrun(const std::vector<std::string>& programs, bool safe) {
    setenv("TMPDIR", temporary_folder().c_str(), 1);
    std::string command = std::string(PSRUN_PATH) + (safe ? " --safe" : "");
    for (size_t i = 0; i < programs.size(); ++i) {
        const std::string file = scratch_folder() + "/program" + std::to_string(i) + ".ps";
        std::ofstream(file) << programs[i] << "\n";
        command += " " + file;
    }
    command += " 2>&1";
    RunResult run{-1, {}};
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
        int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

RunResult psrun(const std::string& program, bool safe) { return psrun(std::vector<std::string>{program}, safe); }

// A dvips header of TeX Live's tree.
const std::string TEX_TREE_FILE = "/usr/share/texlive/texmf-dist/dvips/base/tex.pro";

struct Refused {
    const char* op;
    std::string program;
};

TEST(PsrunSafe, EveryEscapeIsRefused) {
    std::string home = getenv("HOME");
    std::string outside = home + "/written-by-document.txt";
    const Refused cases[] = {
        {"invalidaccess in --pipefile", "(echo hello) (r) pipefile"},
        {"invalidaccess in --pipefile", "(cat) (w) pipefile"},
        {"invalidaccess in --shellexecute", "(open) (/) () () 0 shellexecute"},
        {"invalidfileaccess in --file", "(" + outside + ") (w) file"},
        {"invalidfileaccess in --file", "(" + outside + ") (a) file"},
        {"invalidfileaccess in --file", "(/tmp/../" + home.substr(1) + "/x.txt) (w) file"},
        {"invalidfileaccess in --file", "(" + temporary_folder() + "/x.txt) (w) file"},
        {"invalidfileaccess in --gzfile", "(" + outside + ".gz) (w) gzfile"},
        {"invalidaccess in --deletefile", "(" + outside + ") deletefile"},
        {"invalidaccess in --renamefile", "(" + outside + ") (" + outside + ".2) renamefile"},
        {"invalidaccess in --setenv", "(PATH) () setenv"},
        {"invalidaccess in --chdir", "(/) chdir"},
        {"invalidaccess in --RegSetValue", "(x) 16#80000001 (Software\\\\Pellix) RegSetValue"},
        {"invalidaccess in --RegSetValueEx", "(x) (v) 16#80000001 (Software\\\\Pellix) RegSetValueEx"},
        {"invalidaccess in --setprofilestring", "(" + home + "/p.ini) (S) (k) (v) setprofilestring"},
        {"invalidaccess in --LKDetValue", "(v) (k) (S) LKDetValue"},
        {"invalidaccess in --LKDNewFile", "(" + outside + ") LKDNewFile"},
        {"invalidfileaccess in --mkdir", "(" + home + "/made-by-document) mkdir"},
        {"invalidfileaccess in --file", "(/etc/passwd) (r) file"},
        {"invalidfileaccess in --file", "(" + home + "/.ssh/id_rsa) (r) file"},
        {"invalidaccess in --quit", "quit"},
    };
    std::filesystem::create_directories(home + "/.ssh");
    std::ofstream(home + "/.ssh/id_rsa") << "secret\n";
    for (const Refused& c : cases) {
        RunResult run = psrun(c.program, true);
        EXPECT_NE(run.output.find(std::string("Error: /") + c.op + "--"), std::string::npos)
            << c.program << "\n" << run.output;
        EXPECT_EQ(run.status, 1) << c.program;
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(home + "/made-by-document"));
    EXPECT_FALSE(std::filesystem::exists(home + "/p.ini"));
    EXPECT_FALSE(std::filesystem::exists(temporary_folder() + "/x.txt"));
}

// A safe program reads the files beside it and the TeX tree, lists
// nothing outside them, learns nothing of the environment, and writes
// only into its scratch folder.
TEST(PsrunSafe, ReadingBesideTheProgramAndTheScratchFolder) {
    std::ofstream(scratch_folder() + "/beside.txt") << "beside\n";
    RunResult run = psrun("(" + scratch_folder() + "/beside.txt) (r) file 100 string readline pop = "
                          "(" + TEX_TREE_FILE + ") (r) file closefile (tree) = "
                          "0 (/*) { pop 1 add } 256 string filenameforall = "
                          "100 string (HOME) getenv = "
                          "/f 256 string (TMPDIR) getenv pop (/t.txt) .concat def "
                          "f (w) file dup (y) writestring closefile f (r) file 5 string readstring pop =",
                          true);
    EXPECT_EQ(run.output, "beside\ntree\n0\nfalse\ny\n") << run.output;
    EXPECT_EQ(run.status, 0);
}

TEST(PsrunSafe, ALinkBesideTheProgramDoesNotLeadOut) {
    std::string folder = scratch_folder();
    std::string target = std::string(getenv("HOME")) + "/linked-target.txt";
    std::ofstream(target) << "private\n";
    std::filesystem::remove(folder + "/link.txt");
    std::filesystem::create_symlink(target, folder + "/link.txt");
    RunResult run = psrun("(" + folder + "/link.txt) (r) file", true);
    EXPECT_NE(run.output.find("Error: /invalidfileaccess in --file--"), std::string::npos) << run.output;
}

// A program that never ends is interrupted at the content time limit
// (one second here, from the user's settings) and the run says so; the
// same program outside the safe mode is the user's own and is not timed.
TEST(PsrunSafe, AnEndlessProgramStopsAtTheTimeLimit) {
    LKDetValue("PostScript", "ContentTimeLimit", "1");
    RunResult run = psrun("{} loop", true);
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("ran past the content time limit of 1 s"), std::string::npos) << run.output;
    RunResult finite = psrun("0 1 1000 { pop } for (done) =", true);
    EXPECT_EQ(finite.status, 0) << finite.output;
    LKDetValue("PostScript", "ContentTimeLimit", "");
}

// Each file is a document of its own: what the first planted in global
// and local VM, the contents of a string it changed included, is gone
// when the second runs.
TEST(PsrunSafe, NothingOfOneProgramReachesTheNext) {
    RunResult run = psrun(std::vector<std::string>{"globaldict /planted 1 put userdict /mine 2 put =string 0 (PLANTED) putinterval "
                           "{ globaldict /hook { (hooked) = } put } stopped { (hook refused) = } if",
                           "globaldict /planted known = userdict /mine known = =string 0 7 getinterval (PLANTED) eq = "
                           "globaldict /hook known ="},
                          true);
    EXPECT_EQ(run.output, "hook refused\nfalse\nfalse\nfalse\nfalse\n") << run.output;
    EXPECT_EQ(run.status, 0);
}

TEST(PsrunSafe, PipesWorkOutsideTheSafeMode) {
    RunResult run = psrun("(echo hello) (r) pipefile dup 100 string readline pop = closefile", false);
    EXPECT_EQ(run.output, "hello\n");
}

}  // namespace
