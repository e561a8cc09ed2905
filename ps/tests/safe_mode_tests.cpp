// The safe mode around document content, and quit in a GUI program.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "filter_test_support.h"
#include "ps/optparam.h"
#include "ps/safe_mode.h"
#include "ps/safe_roots.h"
#include "ps/save.h"

using namespace pstest;

namespace {

class SafeMode : public Streams {
protected:
    void SetUp() override {
        Streams::SetUp();
        PS_ocount = 0;
    }
    // What running text left: "ok", or the error's name.
    static std::string Outcome(const std::string& text) {
        PS_ocount = 0;
        int32_t error = RunText(text);
        return error ? PS_namestring(error) : "ok";
    }
};

TEST_F(SafeMode, DocumentScopesNestAndEnd) {
    int outer = PS_BeginDocument();
    int inner = PS_BeginDocument();
    EXPECT_EQ(RunText("(echo x) (r) pipefile"), PSE_invalidaccess);
    PS_EndDocument(inner);
    PS_ocount = 0;
    EXPECT_EQ(RunText("(PELLIX_SAFE_T) (1) setenv"), PSE_invalidaccess);
    PS_EndDocument(outer);
    PS_ocount = 0;
    EXPECT_EQ(RunText("(PELLIX_SAFE_T) (1) setenv"), 0);
    EXPECT_FALSE(PS_SafeMode());
}

// A document reads its own folder and nothing of the user's or the
// system's beyond it; what it may not read it cannot list or test either.
TEST_F(SafeMode, ReadingStaysInTheDocumentsFolder) {
    const std::string root = TempFolder("safe-read");
    const std::string folder = root + "/document", home = root + "/home";
    std::filesystem::create_directories(folder + "/figures");
    std::filesystem::create_directories(home + "/.ssh");
    std::ofstream(folder + "/beside.eps") << "%!PS\n";
    std::ofstream(folder + "/figures/below.eps") << "%!PS\n";
    std::ofstream(home + "/.ssh/id_rsa") << "secret\n";
    std::filesystem::create_symlink(home + "/.ssh/id_rsa", folder + "/key-link");
    // A sibling whose name begins with the document folder's is not in it.
    std::filesystem::create_directories(folder + "-private");
    std::ofstream(folder + "-private/key") << "secret\n";
    PS_SafeSetDocumentFolder(folder);
    struct Case {
        std::string text;
        const char* outcome;
    } cases[] = {
        {"(" + folder + "/beside.eps) (r) file closefile", "ok"},
        {"(" + folder + "/figures/below.eps) (r) file closefile", "ok"},
        {"(/etc/passwd) (r) file", "invalidfileaccess"},
        {"(" + folder + "-private/key) (r) file", "invalidfileaccess"},
        {"(" + home + "/.ssh/id_rsa) (r) file", "invalidfileaccess"},
        {"(" + folder + "/../home/.ssh/id_rsa) (r) file", "invalidfileaccess"},
        {"(" + folder + "/key-link) (r) file", "invalidfileaccess"},
        {"(" + home + "/.ssh/id_rsa) (r) gzfile", "invalidfileaccess"},
        {"(" + home + "/.ssh/id_rsa) run", "invalidfileaccess"},
        {"(/etc/passwd) status { (seen) } { (unseen) } ifelse (unseen) eq { } { stop } ifelse", "ok"},
        {"(/etc) fileisdir { stop } if", "ok"},
        {"0 (/*) { pop 1 add } 256 string filenameforall 0 eq { } { stop } ifelse", "ok"},
        {"0 (" + folder + "/*) { pop 1 add } 256 string filenameforall 3 eq { } { stop } ifelse", "ok"},
        {"100 string (HOME) getenv { stop } if", "ok"},
        {"(/) chdir", "invalidaccess"},
    };
    const int scope = PS_BeginDocument();
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
    PS_EndDocument(scope);
    // The program itself reads what it likes.
    EXPECT_EQ(Outcome("(" + home + "/.ssh/id_rsa) (r) file closefile"), "ok");
    PS_SafeSetDocumentFolder("");
}

// Writing: only into the scratch folder the document gets, which goes
// with the document.
TEST_F(SafeMode, WritingOnlyIntoTheScratchFolder) {
    const std::string root = TempFolder("safe-write");
    const std::string runtime = std::getenv("PELLIX_RUNTIME_DIR");
    std::filesystem::create_directories(runtime);
    PS_SafeSetDocumentFolder(root);
    const int scope = PS_BeginDocument();
    const std::string scratch = PS_SafeScratchFolder();
    ASSERT_FALSE(scratch.empty());
    // A name of this run's own in the shared /tmp: a file a broken build
    // wrote there before must not pass for this run's.
    const std::string shared_tmp = "/tmp/pellix-safe-x-" + std::to_string(getpid());
    std::filesystem::remove(shared_tmp);
    struct Case {
        std::string text;
        const char* outcome;
    } cases[] = {
        {"(" + root + "/beside.txt) (w) file", "invalidfileaccess"},
        {"(" + shared_tmp + ") (w) file", "invalidfileaccess"},
        {"(" + runtime + "/Pellix_TeX_9_Cache_Memory.map) (w) file", "invalidfileaccess"},
        {"(" + scratch + "/../escaped.txt) (w) file", "invalidfileaccess"},
        {"(" + root + "/made) mkdir", "invalidfileaccess"},
        {"256 string (TMPDIR) getenv pop (/part.txt) .concat (w) file "
         "dup (figure) writestring closefile",
         "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
    EXPECT_FALSE(std::filesystem::exists(root + "/beside.txt"));
    EXPECT_FALSE(std::filesystem::exists(shared_tmp));
    std::filesystem::remove(shared_tmp);
    struct stat info;
    ASSERT_EQ(stat(scratch.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(scratch + "/part.txt"));
    PS_EndDocument(scope);
    EXPECT_FALSE(std::filesystem::exists(scratch));
    PS_SafeSetDocumentFolder("");
}

// Global VM is the document's sandbox: what content makes there works
// for the rest of the document (pgf keeps its pattern procedures in
// globaldict across its save and restore), while the program's global
// strings, arrays and dictionary headers take nothing, and every global
// change the document made is gone when it ends.
TEST_F(SafeMode, GlobalVMIsTheDocumentsSandbox) {
    ASSERT_EQ(Outcome("true setglobal /GlobalText (abc) def /GlobalArray [1 2] def false setglobal "
                      "/ReadOnlyText (abc) readonly def"),
              "ok");
    const int scope = PS_BeginDocument();
    EXPECT_EQ(Outcome("save true setglobal globaldict begin /pgfpat { 1 2 add } bind def end restore "
                      "pgfpat 3 ne { stop } if currentglobal { stop } if"),
              "ok");
    EXPECT_EQ(Outcome("true setglobal /Mine [1 (ab) << /k 1 >>] def Mine 0 5 put Mine 1 get 0 88 put "
                      "Mine 2 get /k 2 put Mine readonly pop false setglobal "
                      "Mine 0 get 5 ne Mine 1 get (Xb) ne or { stop } if"),
              "ok");
    struct Case {
        const char* text;
        const char* outcome;
    } cases[] = {
        {"globaldict /exec /deletefile load put", "invalidaccess"},
        {"globaldict begin /exec 1 def", "invalidaccess"},
        {"globaldict /exec undef", "invalidaccess"},
        {"globaldict /mine /deletefile load put", "ok"},
        {"globaldict /mine2 /exec cvx put", "ok"},
        {"globaldict /pgfdelta 5 put", "ok"},
        {"true setglobal << /mine3 7 >> globaldict copy pop", "ok"},
        {"false setglobal globaldict /local (x) put", "invalidaccess"},
        {"GlobalText 0 88 put", "invalidaccess"},
        {"GlobalText 1 (X) putinterval", "invalidaccess"},
        {"99 GlobalText cvs", "invalidaccess"},
        {"(xy) GlobalText copy", "invalidaccess"},
        {"GlobalText 4330 type1decrypt", "invalidaccess"},
        {"GlobalArray 0 5 put", "invalidaccess"},
        {"[ 9 ] GlobalArray copy", "invalidaccess"},
        {"7 8 GlobalArray astore", "invalidaccess"},
        {"ReadOnlyText readwriteaccess", "invalidaccess"},
        {"99 ReadOnlyText cvs", "invalidaccess"},
        {"globaldict readonly", "invalidaccess"},
        {"globaldict noaccess", "invalidaccess"},
        {"1 dynamicaldict", "invalidaccess"},
    };
    for (const Case& c : cases) EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
    EXPECT_EQ(Outcome("globaldict /pgfdelta get 5 ne { stop } if"), "ok");
    EXPECT_EQ(Outcome("globaldict /pgfdelta undef"), "ok");
    PS_EndDocument(scope);
    PS_ResetStacks();
    EXPECT_EQ(Outcome("currentglobal { stop } if"), "ok");
    EXPECT_EQ(Outcome("[ /pgfpat /mine /mine2 /mine3 /pgfdelta ] { globaldict exch known { stop } if } forall "
                      "GlobalText (abc) ne GlobalArray 0 get 1 ne or { stop } if globaldict wcheck not { stop } if"),
              "ok");
}

// Strings over the program's own memory that content can reach (the
// kernel's texts in statusdict, a setting's text that a program's
// procedure fetched with getoptparam) are read-only and in no VM: content
// can neither write into them nor store them where only global values go.
char handed_text[16] = "setting";
const bool handed_registered = PS_RegisterStringParam("PellixHandedText", handed_text, sizeof handed_text) > 0;

TEST_F(SafeMode, HandedOutStringsAreReadOnlyAndNotGlobal) {
    ASSERT_TRUE(handed_registered);
    ASSERT_EQ(Outcome("/HandedText /PellixHandedText getoptparam def"), "ok");
    const int scope = PS_BeginDocument();
    for (const char* string : {"statusdict /product get", "statusdict /progname get", "HandedText"}) {
        const std::string text = string;
        EXPECT_EQ(Outcome(text + " dup wcheck exch gcheck or { stop } if"), "ok") << text;
        EXPECT_EQ(Outcome(text + " 0 88 put"), "invalidaccess") << text;
        EXPECT_EQ(Outcome("globaldict /planted " + text + " put"), "invalidaccess") << text;
    }
    PS_EndDocument(scope);
    EXPECT_EQ(Outcome("globaldict /planted known { stop } if HandedText (setting) ne { stop } if"), "ok");
}

// The program loads a page's fonts into global VM, where they outlive
// the page's restore, before the document's content runs; once content
// ran, a load has no privilege left: content cannot hide code or values
// in it that outlive the page.
TEST_F(SafeMode, ResourcesLoadWithPrivilegeOnlyBeforeContent) {
    const std::string folder = TempFolder("safe-resource");
    std::ofstream(folder + "/font.pfa") << "%!PS\n";
    PS_SafeSetDocumentFolder(folder);
    const int level = PS_save();
    ASSERT_GE(level, 0);
    const int scope = PS_BeginDocument();
    EXPECT_TRUE(PS_ResourceLoadAllowed());
    PSResourceLoad load = PS_BeginResourceLoad();
    EXPECT_EQ(Outcome("globaldict /Loaded 1 dict dup /BuildChar { 1 } put put currentglobal not { stop } if"),
              "ok");
    // Only the installation's files load with privileges.
    EXPECT_EQ(Outcome("(" + folder + "/font.pfa) (r) file"), "invalidfileaccess");
    PS_EndResourceLoad(load);
    EXPECT_EQ(Outcome("(" + folder + "/font.pfa) (r) file closefile"), "ok");
    const int content = PS_BeginContent();
    EXPECT_EQ(Outcome("/Hook { true setglobal globaldict /Planted [ 2 ] cvx put false setglobal } def"), "ok");
    PS_EndContent(content);
    EXPECT_FALSE(PS_ResourceLoadAllowed());
    load = PS_BeginResourceLoad();
    EXPECT_EQ(Outcome("Hook"), "ok");
    EXPECT_EQ(Outcome("globaldict /Planted2 1 put"), "ok");
    PS_EndResourceLoad(load);
    PS_EndDocument(scope);
    PS_ResetStacks();
    ASSERT_EQ(PS_restore(level, 1), 0);
    EXPECT_EQ(Outcome("globaldict /Loaded get /BuildChar get exec 1 ne { stop } if"), "ok");
    EXPECT_EQ(Outcome("globaldict /Planted known globaldict /Planted2 known or { stop } if"), "ok");
    EXPECT_EQ(Outcome("globaldict /Loaded undef"), "ok");
    // A new document may load with privileges again.
    const int next = PS_BeginDocument();
    EXPECT_TRUE(PS_ResourceLoadAllowed());
    PS_EndDocument(next);
    PS_SafeSetDocumentFolder("");
}

// Content that runs past its limit is interrupted, through stopped, and
// later content of the page is interrupted at once; the program's own
// code on the page goes on.
TEST_F(SafeMode, ContentStopsAtTheTimeLimit) {
    PS_SetContentTimeLimit(0.2);
    const int scope = PS_BeginDocument();
    PS_ResetContentTime();
    int content = PS_BeginContent();
    EXPECT_EQ(Outcome("{ { {} loop } stopped pop } loop"), "interrupt");
    PS_EndContent(content);
    EXPECT_TRUE(PS_ContentTimedOut());
    EXPECT_EQ(Outcome("1 2 add"), "ok");
    content = PS_BeginContent();
    EXPECT_EQ(Outcome("{ 1 } exec"), "interrupt");
    PS_EndContent(content);
    PS_ResetContentTime();
    EXPECT_FALSE(PS_ContentTimedOut());
    PS_EndDocument(scope);
    PS_SetContentTimeLimit(10);
}

// The limit holds for the page's content as a whole: many stretches of
// content (one special each), each well under the limit, are stopped once
// together they reach it. The clocks are moved on rather than waited for.
TEST_F(SafeMode, ContentTimeAddsUpOverThePage) {
    PS_SetContentTimeLimit(1);
    const int scope = PS_BeginDocument();
    PS_ResetContentTime();
    int content = PS_BeginContent();
    PS_SetAsideTime(-0.6);
    EXPECT_EQ(PS_ContentTimeCheckNow(), 0);
    PS_EndContent(content);
    content = PS_BeginContent();
    PS_SetAsideTime(-0.6);
    EXPECT_EQ(PS_ContentTimeCheckNow(), PSE_interrupt);
    PS_EndContent(content);
    EXPECT_TRUE(PS_ContentTimedOut());
    PS_EndDocument(scope);
    PS_SetContentTimeLimit(10);
}

// A resource loading for a page (a font the program loads) has the
// content time limit too: a loop in it is stopped like content's, and the
// program's own code goes on afterwards.
TEST_F(SafeMode, ResourceLoadingStopsAtTheTimeLimit) {
    PS_SetContentTimeLimit(0.2);
    const int scope = PS_BeginDocument();
    PS_ResetContentTime();
    const PSResourceLoad load = PS_BeginResourceLoad();
    EXPECT_EQ(Outcome("{ { {} loop } stopped pop } loop"), "interrupt");
    PS_EndResourceLoad(load);
    EXPECT_TRUE(PS_ContentTimedOut());
    EXPECT_EQ(Outcome("1 2 add"), "ok");
    PS_EndDocument(scope);
    PS_SetContentTimeLimit(10);
}

// A font the program loads for a page runs on a clock of its own: a loop
// in it is stopped at the limit and said so, while the page's clock stood
// still; the next font gets its whole limit, and a make's time (a few
// makes a font) is not counted against it.
TEST_F(SafeMode, FontsLoadOnClocksOfTheirOwn) {
    PS_SetContentTimeLimit(0.2);
    const int scope = PS_BeginDocument();
    PS_ResetContentTime();
    PSOwnClock page = PS_BeginOwnClock();
    PSResourceLoad load = PS_BeginResourceLoad();
    EXPECT_EQ(Outcome("{ { {} loop } stopped pop } loop"), "interrupt");
    PS_EndResourceLoad(load);
    EXPECT_TRUE(PS_EndOwnClock(page));
    EXPECT_FALSE(PS_ContentTimedOut());
    page = PS_BeginOwnClock();
    load = PS_BeginResourceLoad();
    PS_MakeTook(1.0);
    PS_SetAsideTime(-1.0);  // as if the make had just taken a second
    EXPECT_EQ(Outcome("{ 1 } exec pop"), "ok");
    PS_EndResourceLoad(load);
    EXPECT_FALSE(PS_EndOwnClock(page));
    // On the page's own clock a make counts.
    int content = PS_BeginContent();
    PS_MakeTook(1.0);
    PS_SetAsideTime(-1.0);
    EXPECT_EQ(Outcome("{ 1 } exec pop"), "interrupt");
    PS_EndContent(content);
    EXPECT_TRUE(PS_ContentTimedOut());
    PS_EndDocument(scope);
    PS_SetContentTimeLimit(10);
}

// A page has a hard limit, a few times the content's, that stops
// whatever runs on it once content ran there: content can make the
// program's own code loop (a procedure it redefined, a font it brought).
TEST_F(SafeMode, APageStopsAtItsHardLimitWhateverRuns) {
    PS_SetContentTimeLimit(0.05);
    const int scope = PS_BeginDocument();
    PS_ResetContentTime();
    PS_EndContent(PS_BeginContent());
    EXPECT_EQ(Outcome("{ {} loop } stopped pop"), "interrupt");
    EXPECT_TRUE(PS_ContentTimedOut());
    PS_EndDocument(scope);
    PS_SetContentTimeLimit(10);
}

TEST(SafeRoots, TheTeXTreeFromTheConfiguration) {
    static const std::map<std::string, std::string> variables = {
        {"TEXMF", "{$TEXMFMAIN,!!$TEXMFLOCAL,${TEXMFVAR},/usr/share/texmf/,relative}"},
        {"TEXMFMAIN", "/opt/pellix/texmf"},
        {"TEXMFLOCAL", "/usr/local/share/texmf"},
        {"TEXMFVAR", "/var/lib/texmf"},
        {"TEXMFSYSVAR", "/var/lib/{texmf,texmf-sys}"},
    };
    auto lookup = [](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    const std::vector<std::string> expected = {"/opt/pellix/texmf", "/usr/local/share/texmf", "/var/lib/texmf",
                                               "/usr/share/texmf",  "/var/lib/texmf",         "/var/lib/texmf",
                                               "/var/lib/texmf-sys"};
    EXPECT_EQ(PS_TeXTreeRoots(lookup), expected);
}

// The wall lets the tools write where font making writes for the user
// (TEXMFVAR), not the system's TEXMFSYSVAR, which they only read.
TEST(SafeRoots, FontMakingWritesTheUsersVarTreeOnly) {
    static const std::map<std::string, std::string> variables = {
        {"TEXMFVAR", "$HOME/.texlive/texmf-var"},
        {"HOME", "/home/author"},
        {"TEXMFSYSVAR", "/var/lib/texmf"},
    };
    auto lookup = [](const char* name) -> const char* {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(PS_TeXVarRoots(lookup), std::vector<std::string>{"/home/author/.texlive/texmf-var"});
}

TEST_F(SafeMode, QuitInAGuiProgramEndsTheRunOnly) {
    PS_SetQuitEndsRun(true);
    // stopped does not catch it, and a file run from the script ends too.
    std::string file = TempFolder("quit") + "/inner.ps";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("3 quit 4\n", f);
    std::fclose(f);
    EXPECT_EQ(RunText("1 { quit } stopped 2"), 0);
    EXPECT_EQ(Stack(), "1");
    EXPECT_FALSE(PS_QuitPending());
    PS_ocount = 0;
    EXPECT_EQ(RunText("5 (" + file + ") run 6"), 0);
    EXPECT_EQ(Stack(), "5 3");
    PS_ocount = 0;
    EXPECT_EQ(RunText("7 8"), 0);
    EXPECT_EQ(Stack(), "7 8");
    PS_SetQuitEndsRun(false);
}

}  // namespace
