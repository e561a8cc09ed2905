// The program entry of the word processor Scrivla.
#include "platform/program_help.h"
#include "shell/program_entry.h"
#include "shell/my_app.h"

// Defines what wxWidgets needs to create MyApp but no main, which leaves the entry point to the
// one below.
wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace {

const pellix::platform::ProgramHelp kHelp = {
    "scrivla",
    "[FILE...]",
    "Scrivla, the LaTeX word processor of the Pellix TeX suite: opens the TeX sources named, each\n"
    "on a page of its own, and typesets them with F5.",
    "  FILE       a TeX source to open (a new one when it does not exist)\n",
    "  0  the program ended normally\n"
    "  255  the program could not start (its prolog or the shared store failed)\n",
};

}  // namespace

// The help text goes along with the arguments, and the result becomes the exit status.
int main(int argc, char** argv) { return Shell_RunProgram(argc, argv, kHelp); }
