/*
 * Records how a close came about: ExitEditor sets forced before it calls Close, since wxWidgets
 * runs the frame's close handler inside that call.
 */
#include "shell/app_close.h"

#include "lokadis/lokadis.h"
#include "shell/my_frame.h"
#include "shell/shell_post.h"

AppCloseFlags App_Close{};
bool App_StartupFinished = false;
void (*App_ClosingHook)() = nullptr;

void ExitEditor() {
    if (App_Close.in_progress) {
        App_Close.approved = true;
        return;
    }
    Shell_Post("INFO: ", "ExitEditor ...", LKD_KIND_RUN);
    App_Close.forced = true;
    if (App_MainFrame) App_MainFrame->Close(false);
    Shell_Post("INFO: ", "after wxTheApp->getTopWindow()->Close(); ...", LKD_KIND_RUN);
}
