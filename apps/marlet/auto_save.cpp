#include "apps/marlet/auto_save.h"

#include "editor/buffer_file.h"
#include "lokadis/lokadis.h"
#include "shell/app_timer.h"

int Marlet_SaveAll(MarletRefresh refresh) {
    // A new source gets the line ends of the system (LF); a file keeps its own.
    const int saved = buf_saveall(1, 0);
    if (saved > 0 && refresh) refresh();
    return saved;
}

void Marlet_Activation(bool active, MarletRefresh refresh) {
    LKDMessage(App_Save.AutoSave ? "INFO: Marlet(AS+) is now " : "INFO: Marlet(AS-) is now ",
               active ? "Activated" : "Disactivated", LKD_KIND_RUN);
    if (!App_Save.AutoSave) return;
    // Marlet has no typeset pages: a reload invalidates nothing further.
    if (active) buf_reloadchanged();
    else Marlet_SaveAll(refresh);
}
