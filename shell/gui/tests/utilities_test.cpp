// The program's question box and its box of named answers, the progress
// dialog, font faces for the script, unpacking archives and fetching URLs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/fontenum.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "shell/gui/app_message_box.h"
#include "shell/gui/choice_box.h"
#include "shell/gui/message_box.h"
#include "shell/gui/progress.h"
#include "shell/gui/tests/gui_fixture.h"

namespace {

// Exercises the dialogs and helpers that scripts and the program share, without a user at the
// display. The question box is replaced by a function that records the style and returns a
// prepared answer, both passed through globals. The choice box really opens, and a callback queued
// beforehand presses its button from inside the modal loop. Progress, font, archive and download
// operators are run as scripts, and their results are read from the operand stack, the progress
// state, the files written and the posted messages.
long shown_style = 0;
int given_answer = wxID_OK;
int answer_question(const wxString&, const wxString&, long style) {
    shown_style = style;
    return given_answer;
}

// The first three fields go into App_MessageBox, style is what must reach the box, and answer is
// what the box returns. The result is 1 for OK or Yes, 0 for No and -1 for Cancel: {0, 1, 3} asks
// for OK and Cancel with the warning icon, and wxID_CANCEL comes back as -1.
struct QuestionCase {
    int yes_no, cancel, icon;
    long style;
    int answer;
    int result;
};

class Question : public GuiFrame, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(Question, ButtonsIconAndAnswer) {
    const QuestionCase& c = GetParam();
    const MessageBoxShow before = MessageBox_SetShow(answer_question);
    given_answer = c.answer;
    EXPECT_EQ(App_MessageBox("Save?", "Scrivla", c.yes_no, c.cancel, c.icon), c.result);
    // Restored before the next check; an EXPECT that fails does not leave the function, so this
    // line is reached either way.
    MessageBox_SetShow(before);
    EXPECT_EQ(shown_style, c.style);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, Question,
    ::testing::Values(QuestionCase{0, 0, 0, wxOK | wxICON_NONE, wxID_OK, 1},
                      QuestionCase{1, 0, 1, wxYES_NO | wxICON_ERROR, wxID_NO, 0},
                      QuestionCase{0, 1, 3, wxOK | wxCANCEL | wxICON_WARNING, wxID_CANCEL, -1},
                      QuestionCase{1, 1, 2, wxYES_NO | wxCANCEL | wxICON_QUESTION, wxID_CANCEL, -1},
                      QuestionCase{1, 1, 4, wxYES_NO | wxCANCEL | wxICON_INFORMATION, wxID_YES, 1}));

// The toolkit's dialog, shown on the display: one button per answer, and
// the index of the one pressed; closed without one, -1. The test presses
// from the event loop of the modal dialog.
std::string pressed;
wxDialog* open_dialog(const wxString& caption) {
    // A dialog counts only once its modal loop runs, because EndModal and the button's handler
    // need that loop; the title keeps other windows out.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal() && dialog->GetTitle() == caption)
            return dialog;
    return nullptr;
}
// Must be called before the dialog is opened, since the call that opens it blocks. The callback
// waits in the event queue, is run by the modal loop, and queues itself again as long as the
// dialog is not found. It reads the global pressed when it runs, so that has to be set by then.
void press_when_shown(const wxString& caption) {
    wxTheApp->CallAfter([caption] {
        wxDialog* dialog = open_dialog(caption);
        if (!dialog) return press_when_shown(caption);  // not up yet: the next turn of the loop
        for (wxWindow* child : dialog->GetChildren())
            if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == pressed) {
                // Carries the button's id and object as a real click does, so the dialog's own
                // handlers decide the result.
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->ProcessWindowEvent(click);
                return;
            }
        dialog->EndModal(wxID_CANCEL);  // as Escape does
    });
}

TEST_F(GuiFrame, ChoiceBoxShowsOneButtonPerAnswer) {
    // The array copies the three strings while the temporary vector still exists, that is, until
    // the end of this statement.
    const wxArrayString answers(3, std::vector<wxString>{"Reload", "Overwrite", "Save elsewhere"}.data());
    // No button has an empty label, so the last case falls through to EndModal in press_when_shown
    // and gives -1.
    const struct {
        const char* press;
        int result;
    } cases[] = {{"Reload", 0}, {"Overwrite", 1}, {"Save elsewhere", 2}, {"", -1}};
    for (const auto& c : cases) {
        pressed = c.press;
        press_when_shown("Changed");
        EXPECT_EQ(ChoiceBox_Ask("The file changed.", "Changed", answers), c.result) << c.press;
    }
}

// Test runs of the programs answer by name, without a dialog.
TEST_F(GuiFrame, ChoiceBoxAnswersFromTheEnvironment) {
    const wxArrayString answers(3, std::vector<wxString>{"Reload", "Overwrite", "Save elsewhere"}.data());
    // The answer is matched without regard to case: "save elsewhere" finds the third label, index
    // 2. A name that matches no label gives -1. Nothing here would press a button, so a dialog
    // that opened would block the test.
    for (const auto& [given, result] : std::vector<std::pair<const char*, int>>{{"save elsewhere", 2}, {"no", -1}}) {
        setenv("PELLIX_SCRIVLA_ANSWER", given, 1);
        EXPECT_EQ(ChoiceBox_Ask("The file changed.", "Changed", answers), result) << given;
    }
    // The environment belongs to the whole process; a value left set would answer the choice boxes
    // of later tests.
    unsetenv("PELLIX_SCRIVLA_ANSWER");
}

TEST_F(GuiFrame, ProgressIsKeptInsideItsRangeAndClosesCompleted) {
    int value = 0;
    wxString message;
    EXPECT_EQ(Progress_End(), 0) << "nothing open";
    ASSERT_EQ(RunScript("(Exporting) 500 progressmessage"), 0);
    ASSERT_TRUE(Progress_Current(&value, &message)) << "a message opens the dialog";
    // The 500 passed in is held at 209, just as -5 becomes 0 further down, while 40 lies inside
    // the range and is kept.
    EXPECT_EQ(value, 209);
    EXPECT_EQ(message, "Exporting");
    EXPECT_EQ(Progress_Start("again"), 0) << "one dialog at a time";
    ASSERT_EQ(RunScript("(Back) -5 progressmessage"), 0);
    ASSERT_TRUE(Progress_Current(&value, &message));
    EXPECT_EQ(value, 0) << "a value below the start shows the start";
    ASSERT_EQ(RunScript("(Page 3) 40 progressmessage"), 0);
    ASSERT_TRUE(Progress_Current(&value, &message));
    EXPECT_EQ(value, 40);
    EXPECT_EQ(message, "Page 3");
    // A boolean in place of the number closes the dialog when false and opens one when true.
    ASSERT_EQ(RunScript("() false progressmessage"), 0);
    EXPECT_FALSE(Progress_Current(&value, &message));
    ASSERT_EQ(RunScript("(Job) true progressmessage"), 0);
    EXPECT_TRUE(Progress_Current(&value, &message));
    // Gives 1 because a dialog was open, against 0 at the top of the test, and leaves none open
    // for the next test.
    EXPECT_EQ(Progress_End(), 1);
}

TEST_F(GuiFrame, FontFacesReachTheProcedure) {
    const size_t faces = wxFontEnumerator::GetFacenames().size();
    ASSERT_GT(faces, 0u) << "fontconfig lists no faces";
    // Each call of the procedure pops the face and adds 1 to the counter below it, so the first
    // run leaves the number of faces. The second leaves 1, because exit ends the enumeration after
    // one face without an error.
    ASSERT_EQ(RunScript("0 { pop 1 add } false wxfontfaceforall 0 { pop 1 add exit } false wxfontfaceforall"), 0);
    EXPECT_EQ(OperandStack(), (std::vector<std::string>{std::to_string(faces), "1"}));
    EXPECT_NE(RunScript("{ pop undefinedname } false wxfontfaceforall"), 0) << "other errors are raised";
}

std::string home() { return std::getenv("HOME"); }

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    // The marker tells a file that cannot be opened from one that is empty.
    if (!in) return "<missing>";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A zip with a nested file, a top-level file, and an entry that tries to
// climb out of the folder it is unpacked into.
std::string make_archive() {
    const std::string path = home() + "/test.zip";
    // Declared before the zip stream that writes into it, so it is destroyed after it.
    wxFFileOutputStream file(path, "wb");
    wxZipOutputStream zip(file);
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
             {"a/b/c.txt", "deep"}, {"top.txt", "top"}, {"../escape.txt", "out"}}) {
        zip.PutNextEntry(name);
        zip.Write(text, std::strlen(text));
    }
    // Writes the archive's directory, without which the file could not be read as a zip.
    zip.Close();
    return path;
}

struct UnzipCase {
    const char* name;
    // With 0 the entry a/b/c.txt keeps its folders; with 1 it lands directly in the target folder
    // as c.txt.
    int flags;
    std::vector<std::pair<const char*, const char*>> files;  // below the folder, and their text
};

class Unzip : public GuiFrame, public ::testing::WithParamInterface<UnzipCase> {};

TEST_P(Unzip, EntriesLandInTheFolder) {
    const std::string archive = make_archive();
    // One folder per case, so that files left by one case cannot satisfy the other.
    const std::string folder = home() + "/out-" + GetParam().name;
    ASSERT_EQ(RunScript("(" + archive + ") (" + folder + ") " + std::to_string(GetParam().flags) + " wxunzip"), 0);
    // The count of entries unpacked; ../escape.txt is among them, written inside the folder as
    // escape.txt.
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"3"});
    for (const auto& [name, text] : GetParam().files) EXPECT_EQ(read_file(folder + "/" + name), text) << name;
    // The target folder lies directly in the home folder, so this is where "../escape.txt" would
    // land if its path were followed.
    EXPECT_EQ(read_file(home() + "/escape.txt"), "<missing>") << "nothing is written outside the folder";
}

INSTANTIATE_TEST_SUITE_P(
    Flags, Unzip,
    ::testing::Values(UnzipCase{"Folders", 0, {{"a/b/c.txt", "deep"}, {"top.txt", "top"}, {"escape.txt", "out"}}},
                      UnzipCase{"Flat", 1, {{"c.txt", "deep"}, {"top.txt", "top"}, {"escape.txt", "out"}}}),
    [](const ::testing::TestParamInfo<UnzipCase>& info) { return std::string(info.param.name); });

TEST_F(GuiFrame, MissingArchiveUnpacksNothing) {
    // A missing archive is no language error: the script runs through and finds a count of 0.
    ASSERT_EQ(RunScript("(" + home() + "/none.zip) (" + home() + "/x) 0 wxunzip"), 0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"0"});
}

TEST_F(GuiFrame, WxGetCopiesWhatTheUrlGives) {
    const std::string source = home() + "/source.txt";
    std::ofstream(source) << "payload\n";
    const std::string target = home() + "/fetched.txt";
    ASSERT_EQ(RunScript("(file://" + source + ") (" + target + ") 0 wxget"), 0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"1"});
    EXPECT_EQ(read_file(target), "payload\n");
    // Sets the point from which messages are searched, so that only those of the failing call
    // count.
    MarkMessages();
    ASSERT_EQ(RunScript("(nosuchscheme://host/x) (" + target + ".2) 0 wxget"), 0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"0"});
    EXPECT_TRUE(PostedSinceMark("ERROR: wxGet can't initialize"));
}

TEST_F(GuiFrame, WxGetIntoAFileThatCannotBeMadeFails) {
    const std::string source = home() + "/source.txt";
    std::ofstream(source) << "payload\n";
    // The source exists and the folder in this path is never created, so only opening the target
    // can fail.
    const std::string target = home() + "/no such folder/fetched.txt";
    MarkMessages();
    ASSERT_EQ(RunScript("(file://" + source + ") (" + target + ") 0 wxget"), 0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"0"});
    EXPECT_TRUE(PostedSinceMark("ERROR: wxGet can't create file " + target));
}

}  // namespace
