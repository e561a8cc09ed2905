// The PDF viewer link: Acrobat DDE commands opened with the desktop's
// default PDF viewer, found through a private XDG data folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ps/opstack.h"
#include "pswin_fixture.h"
#include "shell/pswin/dde_acrobat.h"
#include "shell/pswin/pdf_viewer.h"

namespace {

// Runs the DDEAcrobat operator against a fake viewer, a script that writes its arguments to out_,
// so a test can see whether and how it was started.
class PdfViewerLink : public PSWinTest {
protected:
    void SetUp() override {
        PSWinTest::SetUp();
        // Only the test's own data folders: no viewer of this machine.
        data_ = folder_ + "/data";
        std::filesystem::create_directories(data_ + "/applications");
        std::filesystem::create_directories(folder_ + "/system");
        // Find_PDF_Viewer reads these variables on each call, so they take effect without a
        // restart.
        setenv("XDG_DATA_HOME", data_.c_str(), 1);
        setenv("XDG_DATA_DIRS", (folder_ + "/system").c_str(), 1);
        out_ = folder_ + "/viewer-args";
        // The blank in the name shows whether the path stays one argument all the way to the
        // viewer.
        pdf_ = folder_ + "/the paper.pdf";
        std::ofstream(pdf_) << "%PDF-1.4\n";
    }
    // Registers a desktop entry as the default program for PDF documents.
    void register_default(const std::string& mime_types) {
        // The script writes a .part file and renames it when complete, so a test that waits for
        // out_ cannot read half a list.
        const std::string program =
            WriteProgram("fake-viewer", "printf '%s\\n' \"$@\" > '" + out_ + ".part' && mv '" + out_ + ".part' '" +
                                            out_ + "'\n");
        std::ofstream(data_ + "/applications/fake-viewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Fake\nExec=" << program << " --page 1 %f\n"
            << "MimeType=" << mime_types << "\n";
        // This names the default program that xdg-mime reports; the entry above supplies its
        // command and types.
        std::ofstream(data_ + "/applications/mimeapps.list")
            << "[Default Applications]\napplication/pdf=fake-viewer.desktop\n";
    }
    // Returns the operator's result, or -1 when it did not leave exactly one object on the stack.
    int32_t execute(const std::string& command, bool may_launch) {
        PS_ocount = 0;
        EXPECT_EQ(Run("(" + command + ") " + (may_launch ? "true" : "false") + " DDEAcrobat"), 0) << command;
        return PS_ocount == 1 ? PS_top().value.integer : -1;
    }
    std::string data_, out_, pdf_;
};

// No entry is registered here, so even an id from xdg-mime would lead to no file in the private
// folders.
TEST_F(PdfViewerLink, WithoutAViewerThereIsNoConnection) {
    EXPECT_EQ(execute("[DocOpen(\"" + pdf_ + "\")]", true), DDE_ACROBAT_NO_CONNECTION);
    EXPECT_TRUE(Posted("acrobat DDE: [DocOpen("));
    EXPECT_TRUE(Posted("WARNING: No connection, then no Acrobat opened (?)"));
}

TEST_F(PdfViewerLink, TheDefaultViewerOpensTheCommandsDocument) {
    register_default("application/pdf;application/x-pdf;");
    // Both commands name the same document, so the viewer starts once, and the 1 it receives is
    // from the Exec line, not the 3 of DocGoTo.
    EXPECT_EQ(execute("[DocOpen(\"" + pdf_ + "\")][DocGoTo(\"" + pdf_ + "\", 3)]", true), DDE_ACROBAT_DONE);
    const std::vector<std::string> expected = {"--page", "1", pdf_};
    // The viewer runs detached and may still be writing when execute returns, hence the wait.
    EXPECT_EQ(WaitForLines(out_, 3), expected);
}

TEST_F(PdfViewerLink, ResultsWhenTheViewerCannotBeUsed) {
    register_default("text/plain;");
    EXPECT_EQ(execute("[DocOpen(\"" + pdf_ + "\")]", true), DDE_ACROBAT_NOT_A_VIEWER);
    EXPECT_TRUE(Posted("WARNING: PDF is associated with no Acrobat: fake-viewer.desktop"));

    // Registering again overwrites the same files, so the entry now lists the PDF type.
    register_default("application/pdf;");
    // No viewer may be started, and none can be reached otherwise.
    EXPECT_EQ(execute("[DocOpen(\"" + pdf_ + "\")]", false), DDE_ACROBAT_NO_CONNECTION);
    // Closing needs nothing: no viewer here locks the files it shows.
    EXPECT_EQ(execute("[DocClose(\"" + pdf_ + "\")]", false), DDE_ACROBAT_DONE);
    // Well formed, but its verb is neither an opening nor a closing one.
    EXPECT_EQ(execute("[MenuitemExecute(\"Quit\")]", true), DDE_ACROBAT_ERROR);
    EXPECT_EQ(execute("DocOpen", true), DDE_ACROBAT_ERROR);
    // Holds for all the calls above: none of them may have started the viewer.
    EXPECT_FALSE(std::filesystem::exists(out_));
}

struct ParseCase {
    std::string text;
    bool valid;
    // Unused for invalid text. A verb without arguments keeps its colon, as in "AppExit:".
    std::string verbs_and_args;  // "verb:arg|arg verb:..."
};

TEST(AcrobatCommands, ParseIntoVerbsAndArguments) {
    const ParseCase cases[] = {
        {"[DocOpen(\"C:\\a b\\x.pdf\")]", true, "DocOpen:C:\\a b\\x.pdf"},
        {" [DocGoTo(\"x.pdf\", 3)] [AppExit()] ", true, "DocGoTo:x.pdf|3 AppExit:"},
        {"[DocOpen(\"say \"\"hi\"\".pdf\")]", true, "DocOpen:say \"hi\".pdf"},
        {"[DocOpen(\"x.pdf\")", false, ""},
        {"[DocOpen(\"x.pdf)]", false, ""},
        {"DocOpen(x)", false, ""},
        {"", false, ""},
    };
    for (const ParseCase& c : cases) {
        std::vector<AcrobatCommand> commands;
        EXPECT_EQ(Parse_Acrobat_Commands(c.text, &commands), c.valid) << c.text;
        // A failed parse may leave the commands it had read, so their content is not compared.
        if (!c.valid) continue;
        std::string text;
        for (const AcrobatCommand& command : commands) {
            if (!text.empty()) text += ' ';
            text += command.verb + ':';
            // The bar goes before each argument but the first: x.pdf and 3 become "x.pdf|3".
            for (size_t i = 0; i < command.args.size(); ++i) text += (i ? "|" : "") + command.args[i];
        }
        EXPECT_EQ(text, c.verbs_and_args) << c.text;
    }
}

// Checks splitting and expansion together: a file field replaced alone or inside an argument, %i
// dropped while --icon stays, 100%% turned into 100%, and the file appended where no field names
// it.
TEST(DesktopEntries, ExecLinesBecomeArgumentVectors) {
    struct Case {
        std::string exec;
        std::vector<std::string> argv;
    } cases[] = {
        {"evince %U", {"evince", "/t/a b.pdf"}},
        {"\"/opt/my viewer/bin\" --fork %f --icon %i", {"/opt/my viewer/bin", "--fork", "/t/a b.pdf", "--icon"}},
        {"viewer \"quote\\\"d\" 100%%", {"viewer", "quote\"d", "100%", "/t/a b.pdf"}},
        {"viewer --file=%f", {"viewer", "--file=/t/a b.pdf"}},
    };
    for (const Case& c : cases) {
        PdfViewer viewer;
        viewer.exec = Split_Exec_Line(c.exec);
        EXPECT_EQ(Viewer_Command(viewer, "/t/a b.pdf"), c.argv) << c.exec;
    }
}

}  // namespace
