/*
 * Starts the interpreter for the current instance and runs the prolog. The instance's names must
 * be set beforehand, because the frame name read from them becomes the program name and is passed
 * to PS_Init. Messages are hooked up first, then come the interpreter, its optional parameter and
 * the prolog, whose result is returned.
 */
#include "apps/sevok/sevok_startup_ps.h"

#include <string>

#include "apps/sevok/sevok_families.h"
#include "apps/sevok/sevok_instance.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/optparam.h"
#include "ps/runner.h"
#include "shell/app_messages.h"
#include "shell/key_codes.h"
#include "shell/prolog_run.h"
#include "shell/shell_post.h"

namespace {

// Names of the older prologs, defined by the operators that took their place.
const char* const aliases[] = {
    "systemdict /redrawwindow   /redrawpreview   load put",
    "systemdict /sethlcolor     /setdvicolor     load put",
    "systemdict /currenthlcolor /currentdvicolor load put",
    "systemdict /currentdock    0 put",
    "systemdict /setdock  /pop load put",
    "systemdict /currentmousetool 0 put",
    "systemdict /setmousetool  /pop load put",
};

// The aliases go in before the prolog, so its code can already use the older names.
int run_prolog() {
    for (const char* alias : aliases) PS_runstring(alias);
    return Shell_RunProlog({SEVOK_PROLOG, "<VM>sevok/StartUp.ctr", PS_Message, PS_ResetStacks});
}

}  // namespace

int Sevok_StartPS(const char* command_line) {
    const std::string& frame_name = sevok::Current_Instance().frame_name;
    Shell_SetProgramName(frame_name.c_str());
    PS_SetMessageHook(App_PrintMessage);
    App_SendDVIMessagesToKernel();
    PS_Message("Command: ", command_line);
    PS_Message("Init PS: ", frame_name.c_str());
    // Nothing below may run without an interpreter, so any result but 1 ends the start with 0.
    if (PS_Init(frame_name.c_str(), Sevok_FamilyTable(), 0) != 1) return 0;
    PS_RegisterOptParam("UndefinedKey", &App_UndefinedKey);
    return run_prolog();
}
