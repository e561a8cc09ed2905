/*
 * Runs pending toolkit events during a wait, with Shell_Events.busy raised meanwhile.
 */
#include "shell/event_pump.h"

#include <wx/app.h>

#include "platform/event_pump.h"
#include "shell/event_state.h"

void Shell_PumpEvents() {
    if (!wxTheApp) return;
    ++Shell_Events.busy;
    // With true, a nested pump returns quietly instead of asserting.
    wxTheApp->Yield(true);
    --Shell_Events.busy;
}

void Shell_InstallEventPump() { pellix::platform::set_event_pump(Shell_PumpEvents); }
