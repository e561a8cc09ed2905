#include "shell/main_window_restore.h"

#include <wx/app.h>
#include <wx/toplevel.h>

namespace {

void restore_top_window() {
    auto* top = wxTheApp ? dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow()) : nullptr;
    // A window not shown yet (a start's own command line, console mode)
    // stays as its start leaves it.
    if (!top || !top->IsShown()) return;
    if (top->IsIconized()) top->Iconize(false);
    top->Raise();
}

}  // namespace

void Shell_RestoreTopWindowOnCommandLines() { Shell_SetMainWindowRestore(restore_top_window); }
