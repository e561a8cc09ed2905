// The TeX operator family run from PostScript: its operand errors, its
// small state, and a document typeset through the real engine library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/tex_family.h"
#include "dvi/engine/tex_sync.h"
#include "dvi/tests/peer_support.h"
#include "editor/text_buffer.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "build_paths.h"

namespace {

// The kernel's file lookup for these tests answers only for type "VM", with a path under
// PELLIX_TEXMF_DIR; null means another type or a file that cannot be read.
const char* kernel_files(const char* type, const char* name)
{
    // Static because the caller gets a pointer into this string; it stays good only until the next
    // "VM" lookup assigns a new path.
    static std::string path;
    if (std::strcmp(type, "VM") != 0)
        return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

struct ShownDocument {
    DVI_Document* document = nullptr;
    std::string label;
    int shown = 0;
};
// The hook lambdas capture nothing and reach the running test's record through this pointer, so
// SetUp must aim it before a hook can run.
ShownDocument* shown = nullptr;

class TeXFamilyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PS_SetFileSearch(kernel_files);
        static PSOpFamily families[] = {{}, TeX_Family(), {}};
        ASSERT_EQ(PS_Init("PellixTest", families, 0), 1);
    }
    void SetUp() override
    {
        PS_ResetStacks();
        shown = &record;
        TeXLink::PreviewHooks hooks{};
        hooks.current_document = [] { return shown->document; };
        hooks.show_document = [](DVI_Document* document, const char* label) {
            shown->document = document;
            shown->label = label ? label : "";
            ++shown->shown;
        };
        TeXLink::Set_Preview_Hooks(hooks);
    }
    void TearDown() override
    {
        // The engine is stopped before its library is unloaded, and the entry is tested first
        // because some tests load no engine.
        if (TeXLink::State().entry.StopTeX)
            TeXLink::State().entry.StopTeX();
        TeXLink::Set_Preview_Hooks({});
        TeXLink::Unload_TeX_Engine();
        TeXLink::State().ready = false;
        while (buf_first)
            buf_kill(buf_first);
        PS_ocount = 0;
    }

    // Runs the text; the operand stack in printed form, or the error.
    static std::string Eval(const std::string& text)
    {
        static std::string keep;
        keep = text;
        int32_t error = PS_runstring(keep.c_str());
        std::string out;
        if (error) {
            out = "error:" + std::string(PS_namestring(error));
        } else {
            for (int i = 0; i < PS_ocount; ++i)
                out += std::string(i ? " " : "") + PS_objtext(PS_ostack[i]);
        }
        // Emptied after an error too, so the next Eval prints only what its own text pushed.
        PS_ocount = 0;
        return out;
    }
    // The error name an operator raises inside "stopped".
    static std::string ErrorOf(const std::string& text)
    {
        std::string result = Eval("{" + text + "} stopped {$error /errorname get} {(ok)} ifelse");
        // Operands left below the error name are printed first, so only the word after the last
        // space counts. Without a space, npos + 1 is 0 and the whole text is kept.
        return result.substr(result.find_last_of(' ') + 1);
    }

    ShownDocument record;
    TempFolder folder;
};

TEST_F(TeXFamilyTest, OperandErrors)
{
    // The length rows sit exactly on the limits: 64 characters for the processor name, 32 for
    // format and tcx. The tex.continue row holds only while no tex.start in this process has
    // opened a document.
    const std::pair<std::string, std::string> cases[] = {
        {"tex.processor", "/stackunderflow"},
        {"5 tex.processor", "/typecheck"},
        {"(" + std::string(64, 'x') + ") tex.processor", "/rangecheck"},
        {"(libno-such-engine.so) tex.processor", "/undefinedfilename"},
        {"(a.tex) (" + std::string(32, 't') + ") (latex) tex.start", "/rangecheck"},
        {"(a.tex) () 5 tex.start", "/typecheck"},
        {"() (latex) tex.start", "/stackunderflow"},
        {"1 tex.continue", "/nobuffer"},
        {"tex.touch", "/nobuffer"},
        {"showsourcewindow", "/nowindow"},
        {"selectvisiblesourcewindow", "/unregistered"},
        {"(x) setwindowconf", "/typecheck"},
        {"(x) texerrorsource", "/typecheck"},
        {"(" + std::string(32, 't') + ") tex.setuptcx", "/rangecheck"},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(ErrorOf(text), error) << text;
}

TEST_F(TeXFamilyTest, WindowConfigurationAndDockPlaceholders)
{
    EXPECT_EQ(Eval("7 setwindowconf currentwindowconf SourceDock-Window ConsoleDock-Window"), "7 0 0");
    EXPECT_EQ(Eval("0 texerrorsource"), "false");
}

TEST_F(TeXFamilyTest, ADocumentIsTypesetFromTheProlog)
{
    Write_Text(folder.file("doc.tex"),
               "\\documentclass{article}\n\\begin{document}\nOne.\\newpage\nTwo \\undefinedfoo.\n"
               "\\end{document}\n");
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    // tex_start passes the engine the bare name doc.tex. Only EXPECT checks stand between here and
    // the change back, so a failed one cannot leave the process in this folder.
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    TeXLink::ShellHooks shell{};
    // No input_waiting hook is set, so no user input pauses the opening run and tex.start goes on
    // past the first page before it returns.
    TeXLink::Set_Shell_Hooks(shell);
    buf_create("* Console *");
    EXPECT_EQ(Eval(std::string("(") + ORVANE_LIBRARY + ") tex.processor"), "");
    EXPECT_TRUE(TeXLink::State().ready);
    // The path is cut at the first '#', leaving "intro" as the label. The true is pushed before
    // the engine runs, so it proves only that the document was opened; the page count below checks
    // the typesetting.
    std::string started = Eval("(" + folder.file("doc.tex") + "#intro) () (latex) tex.start");
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(started, "true");
    EXPECT_EQ(record.shown, 1);
    EXPECT_EQ(record.label, "intro");
    ASSERT_NE(TeXLink::Engine_Document(), nullptr);
    EXPECT_EQ(TeXLink::Engine_Document()->page_count, 2);
    EXPECT_EQ(TeXLink::State().base_folder, folder.path() + "/");
    // Asking for 5 pages of a 2-page document stops at its end, and the result is the last page
    // index, 2 - 1 = 1.
    EXPECT_EQ(Eval("5 tex.continue"), "1");

    // The error of line 4 can be found from its console line.
    ASSERT_EQ(TeXLink::TeX_Errors().size(), 1u);
    int console_line = TeXLink::TeX_Errors()[0].console_line;
    EXPECT_EQ(Eval(std::to_string(console_line) + " texerrorsource"),
              "(" + folder.file("doc.tex") + ") 4 17 true");
    // The search still stops at the same entry, the last one at or before this line, but only an
    // exact console line counts as a match.
    EXPECT_EQ(Eval(std::to_string(console_line + 1) + " texerrorsource"), "false");
    EXPECT_EQ(Eval("/textbf checktexcs (nosuchmacrohere) checktexcs"), "true false");

    EXPECT_FALSE(TeXLink::Take_Restart_Request());
    // The operator only sets a flag, which the first take clears; the engine itself is not
    // restarted here.
    Eval("tex.restart");
    EXPECT_TRUE(TeXLink::Take_Restart_Request());
    EXPECT_FALSE(TeXLink::Take_Restart_Request());
}

}  // namespace
