#include "apps/marlet/marlet_startup_ps.h"

#include <string>

#include "apps/marlet/marlet_families.h"
#include "editor/spell.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/optparam.h"
#include "ps/runner.h"
#include "shell/app_messages.h"
#include "shell/app_timer.h"
#include "shell/event_state.h"
#include "shell/key_codes.h"
#include "shell/shell_post.h"

namespace {

int run_prolog() {
    const char* found = LKDearch("VM", MARLET_PROLOG);
    if (!found) {
        PS_Message("ERROR: Can't locate prolog: ", "'<VM>Marlet/StartUp.ctr'");
        return 0;
    }
    const std::string path = found;  // the next search overwrites the answer
    PS_Message("Execute StartUp file: ", path.c_str());
    PS_ResetStacks();
    if (PS_runfile(path.c_str()) != 0) {  // handleerror has reported the error
        PS_Message("ERROR: Problems with execution of prolog: ", path.c_str());
        return 0;
    }
    return 1;
}

}  // namespace

int Marlet_StartPS(const char* command_line) {
    // The shell's own diagnostics speak for this program.
    Shell_SetProgramName("Ombrel");
    // The auto-save settings first, then the editor's spell target, which
    // the editor family registers again later (the first one is found).
    AppTimer_RegisterParameters();
    PS_RegisterOptParam("SpellTarget", &spell_params.target);
    PS_SetMessageHook(App_PrintMessage);
    PS_Message("Command: ", command_line);
    AppTimer_Start();
    PS_Message("Init PS: ", "Ombrel");
    if (PS_Init("Ombrel", Marlet_FamilyTable(), 0) != 1) return 0;
    PS_RegisterOptParam("UndefinedKey", &App_UndefinedKey);
    ++Shell_Events.prolog_counter;
    const int ran = run_prolog();
    --Shell_Events.prolog_counter;
    return ran;
}
