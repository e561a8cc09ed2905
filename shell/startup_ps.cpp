#include "shell/startup_ps.h"

#include <string>

#include "dvi/preview/page_cache.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/optparam.h"
#include "ps/runner.h"
#include "shell/app_messages.h"
#include "shell/event_state.h"
#include "shell/family_table.h"
#include "shell/key_codes.h"
#include "shell/shell_post.h"

namespace {

int run_prolog() {
    const char* found = LKDearch("VM", APP_PROLOG);
    if (!found) {
        Shell_Post("ERROR: Can't locate prolog: ", "'<VM>Scrivla/StartUp.ctr'", LKD_KIND_PLAIN);
        return 0;
    }
    const std::string path = found;  // the search's answer is overwritten by the next one
    Shell_Post("Execute StartUp file: ", path.c_str(), LKD_KIND_PLAIN);
    PS_ResetStacksCustom();
    if (PS_runfile(path.c_str()) != 0) {  // handleerror has reported the error
        Shell_Post("ERROR: Problems with execution of prolog: ", path.c_str(), LKD_KIND_PLAIN);
        return 0;
    }
    return 1;
}

}  // namespace

int App_StartPS(const char* command_line) {
    PS_SetMessageHook(App_MessageContext);
    Shell_Post("Command: ", command_line, LKD_KIND_PLAIN);
    Shell_Post("Init PS: ", "Scrivla", LKD_KIND_PLAIN);
    // No page drawn so far may be shown from the cache after a failed start.
    if (PS_Init("Scrivla", App_FamilyTable(), 1) != 1) {
        Invalidate_PageCache(0, "Exit");
        return 0;
    }
    PS_def(PS_systemdict, PS_intern("customdict", 0), PS_dictobject(PS_customdict));
    PS_RegisterOptParam("UndefinedKey", &App_UndefinedKey);
    ++Shell_Events.prolog_counter;
    const int ran = run_prolog();
    --Shell_Events.prolog_counter;
    if (!ran) Invalidate_PageCache(0, "Exit");
    return ran;
}
