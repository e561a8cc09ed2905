// The program entry of the TeX source editor Marlet.
#include "apps/marlet/marlet_app.h"
#include "platform/program_help.h"
#include "shell/program_entry.h"

// Gives wxWidgets the function that creates MyApp, but no main, because main is defined below and
// goes through Shell_RunProgram.
wxIMPLEMENT_APP_NO_MAIN(marlet::MyApp);

namespace {

// The texts are matched by position: program name, usage, summary, options, exit codes. Swapping
// two still compiles.
const pellix::platform::ProgramHelp kHelp = {
    "marlet",
    "[-dFOLDER] [FILE...]",
    "Marlet, the TeX source editor of the Pellix TeX suite: one window per user; a second start\n"
    "hands its command line to the running window and ends.",
    "  -dFOLDER   the folder relative file names are taken from\n"
    "  FILE       a source to open (a new one when it does not exist)\n",
    "  0  the program ended normally, or the command line was handed to the running window\n"
    "  255  the program could not start, or the hand-off failed\n",
};

}  // namespace

int main(int argc, char** argv) { return Shell_RunProgram(argc, argv, kHelp); }
