// A context menu opened from inside a running script dialog pops up over
// that dialog, and the item chosen reaches the dialog's handler as its
// controls' events do; the main frame hears nothing of it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>

#include "shell/event_state.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/menu_popup.h"
#include "shell/gui/menus.h"
#include "shell/gui/ps_dialog.h"
#include "shell/gui/tests/dialog_driver.h"
#include "shell/gui/tests/gui_fixture.h"
#include "build_paths.h"

namespace {

// A dialog with a button (id 10) whose handler opens the context menu
// "Pick", and an OK button; the handler reports every id it gets.
const char* const picker_dialog =
    "(Picker) DLG_MODAL 0 0 120 50 [ [(Button) (Menu) 10 0 5 5 40 14] [(Button) (OK) 1 1 5 30 40 14] ]"
    " dlgtemplate { dup 12 string cvs (EVENT dialog ) exch .concat .report"
    " 10 eq { (Pick) 0 trackmenu } if } dialog pop";

std::vector<std::string> events_since_mark() {
    std::vector<std::string> events;
    for (const std::string& line : MessagesSinceMark())
        if (line.rfind("EVENT ", 0) == 0) events.push_back(line);
    return events;
}

class DialogMenus : public GuiFrame {
protected:
    void SetUp() override {
        GuiFrame::SetUp();
        ASSERT_EQ(RunScript(std::string("(") + PELLIX_TEXMF_DIR + "/VM/DlgTemplate.ps) run"
                            " (>Pick>First) 401 setmenuitem (>Pick>Second) 402 setmenuitem"),
                  0);
        menu_ = FindContextMenu("Pick");
        ASSERT_NE(menu_, nullptr);
    }
    void TearDown() override {
        Shell_Events.anchor = CaretAnchor{};
        GuiFrame::TearDown();
    }
    wxMenu* menu_ = nullptr;
};

// What the popup was asked for, taken while the dialog still lives.
struct AskedPopup {
    bool over_running_dialog = false;
    wxPoint screen;
};
AskedPopup asked;

void record_popup(wxWindow* window, wxMenu*, const wxPoint& where) {
    asked.over_running_dialog = RunningDialog && window == RunningDialog;
    asked.screen = window->ClientToScreen(where);
}

TEST_F(DialogMenus, TrackmenuInADialogPlacesTheMenuInTheDialogsCoordinates) {
    asked = AskedPopup{};
    const MenuPopup before = Menu_SetPopup(record_popup);
    Shell_Events.anchor = CaretAnchor{1, 40, 48, 100, 116};
    Later([] {
        ClickInRunningDialog(10);
        ClickInRunningDialog(wxID_OK);
    });
    MarkMessages();
    ASSERT_EQ(RunScript(picker_dialog), 0);
    Menu_SetPopup(before);
    EXPECT_TRUE(PostedSinceMark("Tracking PopUp Menu: Pick"));
    EXPECT_TRUE(asked.over_running_dialog) << "the menu belongs to the dialog the script runs";
    EXPECT_EQ(asked.screen, wxPoint(40, 116)) << "at the caret's lower left";
}

// The toolkit's own popup, run for real: the test chooses the second
// item through the toolkit once the menu is open. Choosing it also closes
// the menu, which ends the popup's modal loop.
void choose_item(wxMenu* menu, int id) {
    using ActivateItem = void (*)(void* shell, void* item, int force_deactivate);
    const auto activate = reinterpret_cast<ActivateItem>(dlsym(RTLD_DEFAULT, "gtk_menu_shell_activate_item"));
    wxMenuItem* item = menu->FindItem(id);
    ASSERT_NE(activate, nullptr);
    ASSERT_NE(item, nullptr);
    activate(menu->m_menu, item->GetMenuItem(), 1);
}

TEST_F(DialogMenus, ItemChosenFromTheRealPopupReachesTheDialogHandler) {
    wxWindow* opened_over = nullptr;
    auto on_open = [&](wxMenuEvent& event) {
        opened_over = menu_->GetWindow();
        Later([this] { choose_item(menu_, 402); });
        event.Skip();
    };
    menu_->Bind(wxEVT_MENU_OPEN, on_open);
    PSDialog* dialog = nullptr;
    Later([&] {
        dialog = RunningDialog;
        ClickInRunningDialog(10);
        ClickInRunningDialog(wxID_OK);
    });
    MarkMessages();
    const int32_t error = RunScript(picker_dialog);
    menu_->Unbind(wxEVT_MENU_OPEN, on_open);
    ASSERT_EQ(error, 0);
    EXPECT_NE(opened_over, nullptr) << "the menu never opened";
    EXPECT_EQ(opened_over, dialog);
    EXPECT_EQ(events_since_mark(), (std::vector<std::string>{"EVENT dialog 0", "EVENT dialog 10",
                                                             "EVENT dialog 402", "EVENT dialog 1"}))
        << "the frame's \"Menu\" event would mean the menu went to the frame";
}

}  // namespace
