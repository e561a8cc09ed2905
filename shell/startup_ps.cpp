#include "shell/startup_ps.h"

#include "dvi/preview/page_cache.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/optparam.h"
#include "shell/app_messages.h"
#include "shell/family_table.h"
#include "shell/key_codes.h"
#include "shell/prolog_run.h"
#include "shell/shell_post.h"

namespace {

// The prolog's reports go to the message ring as plain messages.
int post(const char* text, const char* suffix) {
    Shell_Post(text, suffix, LKD_KIND_PLAIN);
    return 0;
}

}  // namespace

int App_StartPS(const char* command_line) {
    PS_SetMessageHook(App_MessageContext);
    App_SendDVIMessagesToKernel();
    Shell_Post("Command: ", command_line, LKD_KIND_PLAIN);
    Shell_Post("Init PS: ", "Scrivla", LKD_KIND_PLAIN);
    // No page drawn so far may be shown from the cache after a failed start.
    if (PS_Init("Scrivla", App_FamilyTable(), 1) != 1) {
        Invalidate_PageCache(0, "Exit");
        return 0;
    }
    PS_def(PS_systemdict, PS_intern("customdict", 0), PS_dictobject(PS_customdict));
    PS_RegisterOptParam("UndefinedKey", &App_UndefinedKey);
    const int ran = Shell_RunProlog({APP_PROLOG, "'<VM>Scrivla/StartUp.ctr'", post, PS_ResetStacksCustom});
    if (!ran) Invalidate_PageCache(0, "Exit");
    return ran;
}
