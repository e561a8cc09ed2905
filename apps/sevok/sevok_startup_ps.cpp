#include "apps/sevok/sevok_startup_ps.h"

#include <string>

#include "apps/sevok/sevok_families.h"
#include "apps/sevok/sevok_instance.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/optparam.h"
#include "ps/runner.h"
#include "shell/app_messages.h"
#include "shell/event_state.h"
#include "shell/key_codes.h"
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

int run_prolog() {
    for (const char* alias : aliases) PS_runstring(alias);
    const char* found = LKDearch("VM", SEVOK_PROLOG);
    if (!found) {
        PS_Message("ERROR: Can't locate prolog: <VM>", SEVOK_PROLOG);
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

int Sevok_StartPS(const char* command_line) {
    const std::string& frame_name = sevok::Current_Instance().frame_name;
    Shell_SetProgramName(frame_name.c_str());
    PS_SetMessageHook(App_PrintMessage);
    PS_Message("Command: ", command_line);
    PS_Message("Init PS: ", frame_name.c_str());
    if (PS_Init(frame_name.c_str(), Sevok_FamilyTable(), 0) != 1) return 0;
    PS_RegisterOptParam("UndefinedKey", &App_UndefinedKey);
    ++Shell_Events.prolog_counter;
    const int ran = run_prolog();
    --Shell_Events.prolog_counter;
    return ran;
}
