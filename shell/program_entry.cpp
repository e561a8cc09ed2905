#include "shell/program_entry.h"

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

int Shell_RunProgram(int argc, char** argv, const pellix::platform::ProgramHelp& help) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, help)) return *answered;
    // A failed assertion inside the toolkit must not stop a user's program
    // with a box about the toolkit's internals.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
