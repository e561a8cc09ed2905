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
    // Raising hands the window the input focus. The active window has it
    // already, and where no window manager keeps the focus, taking it again
    // drops it for a moment: the toolkit then reports the program inactive
    // and active again, and the editors save every modified file on the
    // way, a save the user never asked for.
    if (!top->IsActive()) top->Raise();
}

}  // namespace

void Shell_RestoreTopWindowOnCommandLines() { Shell_SetMainWindowRestore(restore_top_window); }
