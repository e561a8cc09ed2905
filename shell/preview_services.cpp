/*
 * Runs the set-up calls that page preview relies on and fills the callbacks in Preview.shell,
 * through which scripts, events and command lines reach the shell.
 */
#include "shell/preview_services.h"

#include "dvi/dvi_special_table.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/texview.h"
#include "dvi/preview/preview_state.h"
#include "graphics/drivers/win32_driver.h"
#include "ps/runner.h"
#include "shell/script_events.h"

void Shell_InstallPreviewServices() {
    Win32_Install();
    DVI_Use_Lokadis_Fonts();
    Init_Special_Table();
    PreviewShellOps& shell = Preview.shell;
    shell.run_procedure = [](const char* name) { PS_runstring_customdict(name); };
    // Supplies the null first argument of ScrEvent and hands its result back.
    shell.script_event = [](const char* name, int code, long a1, long a2, long a3) {
        return ScrEvent(nullptr, name, code, a1, a2, a3);
    };
    shell.accepts_events = Shell_AcceptsEvents;
    shell.command_line = [](const char* text) { ReceiveCommandLine(text); };
    Preview_Use_Picture_Reader();
}
