// Alt+letter reaches menus and dialog controls through the toolkit's own
// mnemonics: the letter after '&' in a label.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "lokadis/lokadis.h"
#include "shell/app_timer.h"
#include "shell/my_frame.h"
#include "shell/startup_ps.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

MyFrame* frame = nullptr;

class ScrivlaMenus : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Start_Wx_Toolkit("alt_keys_tests");
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_TEXMF_DIR + "/VM//;" + PELLIX_TEXMF_DIR + "//\n");
        AppTimer_RegisterParameters();
        frame = new MyFrame(nullptr, wxID_ANY, "Scrivla", wxPoint(0, 0), wxSize(900, 600), wxDEFAULT_FRAME_STYLE);
        if (App_StartPS("") != 1) {
            std::fprintf(stderr, "alt_keys_tests: the prolog did not run\n");
            std::exit(1);
        }
        // On the screen for every case, as the program's: a dialog shown
        // over a hidden frame leaves, once it goes, the keyboard's focus
        // with no window of the program.
        frame->Show();
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new ScrivlaMenus);

// Runs the toolkit's events until done says so, for at most about a
// minute of event rounds (the X server answers at its own pace).
template <typename Done>
bool run_events_until(Done done) {
    for (int round = 0; round < 6000 && !done(); ++round) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    return done();
}

// Puts the pointer over the window, so that the X server sends it the keys.
void point_at(wxWindow* window) {
    window->Raise();
    window->SetFocus();
    run_events_until([window] { return window->IsShownOnScreen(); });
    wxUIActionSimulator sim;
    sim.MouseMove(window->GetScreenRect().GetPosition() + wxPoint(40, 40));
    EXPECT_TRUE(run_events_until([window] { return window->GetScreenRect().Contains(wxGetMousePosition()); }));
}

// The menu bar reads as desktop programs' do: File first, Help last,
// whatever order the prolog's parts set their items in.
TEST(AltKeys, MenuBarRunsFromFileToHelp) {
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_GE(bar->GetMenuCount(), 3u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "File");
    EXPECT_EQ(bar->GetMenuLabelText(bar->GetMenuCount() - 1), "Help");
}

TEST(AltKeys, AltFOpensTheFileMenu) {
    const int file = frame->GetMenuBar()->FindMenu("File");
    ASSERT_NE(file, wxNOT_FOUND);
    wxMenu* opened = nullptr;
    bool closed = false;
    auto on_open = [&](wxMenuEvent& event) {
        if (!opened) opened = event.GetMenu();
        event.Skip();
    };
    auto on_close = [&](wxMenuEvent& event) {
        closed = true;
        event.Skip();
    };
    frame->Bind(wxEVT_MENU_OPEN, on_open);
    frame->Bind(wxEVT_MENU_CLOSE, on_close);
    point_at(frame);
    wxUIActionSimulator sim;
    sim.Char('f', wxMOD_ALT);
    EXPECT_TRUE(run_events_until([&] { return opened != nullptr; }));
    EXPECT_EQ(opened, frame->GetMenuBar()->GetMenu(file));
    // The open menu would take the keys of the next case.
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(run_events_until([&] { return closed; }));
    frame->Unbind(wxEVT_MENU_OPEN, on_open);
    frame->Unbind(wxEVT_MENU_CLOSE, on_close);
}

TEST(AltKeys, AltLetterInADialogActivatesItsControl) {
    wxDialog dialog(frame, wxID_ANY, "Options");
    auto* wrap = new wxCheckBox(&dialog, wxID_ANY, "&Wrap lines");
    auto* spell = new wxCheckBox(&dialog, wxID_ANY, "&Spelling");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(spell);
    sizer->Add(wrap);
    dialog.SetSizerAndFit(sizer);
    dialog.Show();
    spell->SetFocus();
    point_at(&dialog);
    wxUIActionSimulator sim;
    sim.Char('w', wxMOD_ALT);
    EXPECT_TRUE(run_events_until([&] { return wrap->GetValue(); }));
    EXPECT_FALSE(spell->GetValue());
    dialog.Hide();
}

}  // namespace
