// The toolkit's own save dialog, as a user meets it (a program of its
// own: the dialog's modal loop and the keys sent to the screen's topmost
// window must meet no window of another case).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/timer.h>

#include "shell/gui/choosers.h"
#include "shell/gui/tests/gui_fixture.h"
#include "tests/wx_toolkit/real_input.h"

namespace {

// Once through the toolkit's own save dialog, keys pressed as a user does:
// the name of a file that is there, typed and confirmed with Enter, is not
// taken before the user says to replace it. The test says no to the
// question and then cancels the dialog; a dialog that took the name at
// once would have answered OK.
TEST_F(GuiFrame, TheToolkitsSaveDialogAsksBeforeAFileIsReplaced) {
    const std::string folder = std::string(std::getenv("HOME")) + "/savedialog";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/kept.txt") << "kept\n";
    // The dialog opens in the working folder: the bare name is typed, which
    // the toolkit completes from no list of paths.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const FileChooser before = Chooser_SetFile(nullptr);

    // The dialog and then its question show as windows of their own.
    enum { kFindDialog, kWaitForQuestion, kWaitForAnswer, kDone } step = kFindDialog;
    int windows = pellix::testing::Viewable_Top_Windows();
    int ticks = 0;
    bool asked = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        switch (step) {
        case kFindDialog:
            if (pellix::testing::Viewable_Top_Windows() > windows) {
                ++windows;
                step = kWaitForQuestion;
            }
            break;
        case kWaitForQuestion:
            // A dialog just shown may not take keys yet: the name is typed
            // anew (over what is there) until the question comes.
            if (ticks++ % 10 == 0 && pellix::testing::Viewable_Top_Windows() == windows) {
                pellix::testing::Press_Key("a", pellix::testing::kControl);
                for (const char* key : {"k", "e", "p", "t", "period", "t", "x", "t", "Return"})
                    pellix::testing::Press_Key(key);
            } else if (pellix::testing::Viewable_Top_Windows() > windows) {
                asked = true;
                pellix::testing::Press_Key("Escape");
                step = kWaitForAnswer;
            }
            break;
        case kWaitForAnswer:
            if (pellix::testing::Viewable_Top_Windows() == windows) {
                pellix::testing::Press_Key("Escape");
                step = kDone;
            }
            break;
        case kDone:
            break;
        }
    });
    timer.Start(50);
    wxString path;
    const bool chosen = Chooser_File()("Save", "Text files (*.txt)|*.txt", true, &path);
    timer.Stop();
    Chooser_SetFile(before);
    std::filesystem::current_path(working);

    EXPECT_FALSE(chosen) << "the dialog took " << path.utf8_string() << " without asking";
    EXPECT_TRUE(asked);
}

// The toolkit's own save dialog proposes the name it is given, in its
// folder: Enter alone, the user taking the proposal, chooses that file.
// A dialog that proposed nothing would take no Enter; the test then
// cancels it.
TEST_F(GuiFrame, TheToolkitsSaveDialogProposesTheGivenName) {
    const std::string folder = std::string(std::getenv("HOME")) + "/proposal";
    std::filesystem::create_directories(folder);
    const FileChooser before = Chooser_SetFile(nullptr);

    int windows = pellix::testing::Viewable_Top_Windows();
    bool shown = false;
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!shown) {
            shown = pellix::testing::Viewable_Top_Windows() > windows;
            return;
        }
        // A dialog just shown may not take keys yet: Enter again until it
        // closes, and at last Escape.
        if (++ticks % 10 == 0) pellix::testing::Press_Key(ticks < 400 ? "Return" : "Escape");
    });
    timer.Start(50);
    wxString path = wxString::FromUTF8(folder + "/proposed.txt");
    const bool chosen = Chooser_File()("Save", "Text files (*.txt)|*.txt", true, &path);
    timer.Stop();
    Chooser_SetFile(before);

    EXPECT_TRUE(chosen) << "Enter took no name";
    EXPECT_EQ(path.utf8_string(), folder + "/proposed.txt");
}

}  // namespace
