#include "apps/marlet/marlet_startup_ps.h"

#include "apps/marlet/marlet_families.h"
#include "editor/spell.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/optparam.h"
#include "shell/app_messages.h"
#include "shell/app_timer.h"
#include "shell/key_codes.h"
#include "shell/prolog_run.h"
#include "shell/shell_post.h"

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
    return Shell_RunProlog({MARLET_PROLOG, "'<VM>Marlet/StartUp.ctr'", PS_Message, PS_ResetStacks});
}
