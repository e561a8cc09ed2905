#include "shell/program_entry.h"

#include "lokadis/setup_questions/setup_questions.h"

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

int Shell_RunProgram(int argc, char** argv, const pellix::platform::ProgramHelp& help) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, help)) return *answered;
    // A failed assertion inside the toolkit must not stop a user's program
    // with a box about the toolkit's internals.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    // A missing file that the network index knows is installed on the
    // user's Yes, with the windows kept painted while it comes.
    pellix::lokadis_gui::InstallSetupQuestions();
    return wxEntry(argc, argv);
}
