/*
 * Drives the save and message checks of a one-second tick from App_Save and sent_state.
 * AppTimer_RegisterParameters lets the script set the delays, AppTimer_Start then clamps them, and
 * AppTimer_Begin clears the counters and the sent state before the ticks start. With AutoSave on,
 * a save tick adds a second to both counters; a message tick compares the state of the shared
 * counters with the last one sent.
 */
#include "shell/app_timer.h"

#include <cstdio>

#include "lokadis/lokadis.h"
#include "editor/buffer_file.h"
#include "ps/message.h"
#include "ps/optparam.h"
#include "shell/event_state.h"
#include "shell/script_events.h"
#include "shell/shell_post.h"
#include "shell/status_update.h"

AppSaveTimer App_Save{};

namespace {
int sent_state = 0;
}

void AppTimer_RegisterParameters() {
    PS_RegisterOptParam("AutoSave", &App_Save.AutoSave);
    PS_RegisterOptParam("AutoSaveDelay", &App_Save.AutoSaveDelay);
    PS_RegisterOptParam("IdleSaveDelay", &App_Save.IdleSaveDelay);
}

void AppTimer_Start() {
    // Zero, negative and too small values are raised here; a delay of 5, for example, becomes 20.
    if (App_Save.AutoSaveDelay < 20) App_Save.AutoSaveDelay = 20;
    if (App_Save.IdleSaveDelay < 1) App_Save.IdleSaveDelay = 1;
    char settings[96];
    std::snprintf(settings, sizeof settings, "%s, delay %d sec, idle delay %d sec",
                  App_Save.AutoSave ? "Enabled" : "Disabled", App_Save.AutoSaveDelay, App_Save.IdleSaveDelay);
    PS_Message("INFO: AutoSave: ", settings);
    App_Save.autosave_ms = 0;
    App_Save.idle_ms = 0;
}

void AppTimer_SaveTick(AppSaveAll save_all) {
    if (!App_Save.AutoSave) return;
    App_Save.autosave_ms += 1000;
    App_Save.idle_ms += 1000;
    App_Save.AutoSave = 0;
    // The comparison is strict: with a delay of 20, the tick that reaches 20000 ms does not save
    // and the next one, at 21000, does. Either counter is enough, and both restart together.
    if (App_Save.autosave_ms > App_Save.AutoSaveDelay * 1000 || App_Save.idle_ms > App_Save.IdleSaveDelay * 1000) {
        if (save_all && save_all() > 0) UpdateGUI();
        App_Save.autosave_ms = 0;
        App_Save.idle_ms = 0;
    }
    App_Save.AutoSave = 1;
}

void AppTimer_Activation(bool active, AppSaveAll save_all) {
    Shell_Post("INFO: The window is now ", active ? "active" : "inactive", LKD_KIND_RUN);
    if (!App_Save.AutoSave) return;
    if (active) buf_reloadchanged();
    else if (save_all && save_all() > 0) UpdateGUI();
}

int AppTimer_MessageState(const LKDMsgCounters* counters) {
    if (counters->errors) return 2;
    if (counters->warnings) return 1;
    return 0;
}

void AppTimer_MessageTick(const LKDMsgCounters* counters) {
    if (!counters) return;
    const int state = AppTimer_MessageState(counters);
    if (state == sent_state) return;
    // The timer also ticks while the program waits inside an event (an
    // engine call pumps events, warnings arriving meanwhile) or a job runs:
    // the event would be dropped there, so a later tick that finds the
    // program free sends it.
    const ShellPreviewLink& link = Shell_PreviewLink();
    if (!Shell_AcceptsEvents() || (link.job_running && link.job_running())) return;
    // Stored before the event goes out, so a tick that arrives while the event runs finds nothing
    // new to send.
    sent_state = state;
    ScrEvent(nullptr, "$MessagesState", 1, state);
}

void AppTimer_ResetMessageState() { sent_state = 0; }

LKDMsgCounters* AppTimer_Begin() {
    AppTimer_ResetMessageState();
    App_Save.autosave_ms = 0;
    App_Save.idle_ms = 0;
    return LKDMsgInfo();
}
