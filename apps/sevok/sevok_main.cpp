// The program entry of the DVI viewer Sevok.
#include "apps/sevok/sevok_app.h"
#include "apps/sevok/sevok_console.h"
#include "apps/sevok/sevok_instance.h"
#include "platform/program_help.h"
#include "shell/program_entry.h"

wxIMPLEMENT_APP_NO_MAIN(sevok::MyApp);

namespace {

const pellix::platform::ProgramHelp kHelp = {
    "sevok",
    "[-!ID | -!!] [FILE.dvi | FILE.tex:LINE]...",
    "Sevok, the DVI viewer of the Pellix TeX suite: shows DVI files and follows them while TeX\n"
    "rewrites them. One window per instance id; a second start with the same id hands its\n"
    "command line to the running window and ends.",
    "  -!ID          the instance id (\"0\" without one)\n"
    "  -!!           console mode: run the command line without a window, then end\n"
    "  FILE.dvi      a DVI file to show\n"
    "  FILE.tex:LINE show the place of that source line (forward search)\n",
    "  0  the program ended normally, or the command line was handed to the running window\n"
    "  1  the command line could not be handed over, or failed in console mode\n"
    "  255  the program could not start (its prolog or the shared store failed)\n",
};

}  // namespace

int main(int argc, char** argv) {
    // Console mode runs its command line in a job behind the wall; this
    // process ends with it.
    if (sevok::Instance_Names(argc, argv).console)
        if (const std::optional<int> ended = sevok::Start_Console_Job(argc, argv)) return *ended;
    // Without a display the toolkit's GUI cannot start; console mode does
    // not need it.
    if (sevok::Console_Without_Display(argc, argv)) wxApp::SetInstance(sevok::New_Console_App());
    return Shell_RunProgram(argc, argv, kHelp);
}
