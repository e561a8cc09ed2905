/*
 * Queues actions for the event loop and sends made-up key and button events straight to the
 * running dialog, whose handlers finish before the call returns. With no dialog running, the
 * assertion stops the helper first.
 */
#include "shell/gui/tests/dialog_driver.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include "shell/gui/control_bars.h"
#include "shell/gui/ps_dialog.h"

void Later(std::function<void()> action) { wxTheApp->CallAfter(std::move(action)); }

void PressEscapeInRunningDialog() {
    ASSERT_NE(RunningDialog, nullptr);
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    RunningDialog->GetEventHandler()->ProcessEvent(key);
}

void ClickInRunningDialog(int id) {
    ASSERT_NE(RunningDialog, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(RunningDialog->FindWindow(id));
    RunningDialog->GetEventHandler()->ProcessEvent(event);
}
