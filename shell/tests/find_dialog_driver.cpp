/*
 * Queues the first step on wxWidgets' event loop before the menu command opens the modal dialog,
 * so that the steps run in the dialog's own loop while ScrEvent has not yet returned. The Close
 * step added at the end is what lets ScrEvent return.
 */
#include "shell/tests/find_dialog_driver.h"

#include <gtest/gtest.h>

#include <functional>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "shell/gui/bar_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/ps_dialog.h"
#include "shell/script_events.h"

namespace {

// The running dialog's controls, by the template's ids.
constexpr int FIND_FIELD = 10, REPLACE_FIELD = 11, MATCH_CASE = 12;
constexpr int RUNNING_DIALOG = -1;

void fill_and_press(const FindDialogStep& step) {
    ASSERT_NE(RunningDialog, nullptr) << "the dialog is not up";
    auto* find = dynamic_cast<wxTextCtrl*>(FindBarControl(RUNNING_DIALOG, FIND_FIELD));
    auto* replace = dynamic_cast<wxTextCtrl*>(FindBarControl(RUNNING_DIALOG, REPLACE_FIELD));
    auto* match = dynamic_cast<wxCheckBox*>(FindBarControl(RUNNING_DIALOG, MATCH_CASE));
    ASSERT_TRUE(find && replace && match);
    // ChangeValue sets the text without sending a text event, as SetValue would.
    find->ChangeValue(step.find);
    replace->ChangeValue(step.replace);
    match->SetValue(step.match_case);
    wxWindow* button = FindBarControl(RUNNING_DIALOG, step.button);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    RunningDialog->GetEventHandler()->ProcessEvent(click);
}

}  // namespace

void RunFindDialog(int menu_command, std::vector<FindDialogStep> steps) {
    steps.push_back({"", "", false, 2});
    // Each step queues the next once its own click is handled, so the loop turns in between. The
    // queued lambdas hold press by reference, so it must live until the last step, which queues
    // nothing.
    std::function<void(size_t)> press = [&](size_t i) {
        fill_and_press(steps[i]);
        if (i + 1 < steps.size()) wxTheApp->CallAfter([&press, i] { press(i + 1); });
    };
    wxTheApp->CallAfter([&press] { press(0); });
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, menu_command), 0);
    EXPECT_EQ(RunningDialog, nullptr) << "the dialog closed";
}
