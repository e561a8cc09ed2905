#include "shell/pswin/pswin_family.h"

#include <sys/utsname.h>

#include <cstdio>
#include <string>

#include "lokadis/lokadis.h"
#include "ps/core_ops.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/ops_system.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "shell/pswin/dde_acrobat.h"
#include "shell/pswin/shell_command.h"

const PSOpName PSWin_OpNames[] = {
    {0, "revision"}, {1, "shell"}, {2, "shellexecute"}, {3, "DDEAcrobat"}, {4, "Frameforall"}, {0, nullptr},
};

const PSOpFamily PSWin_Family = {PSWin_OpNames, PSWin_Init, PSWin_Dispatch, nullptr, nullptr, "/PSWin"};

namespace {

constexpr int FRAME_LIST_SIZE = 1024;

std::string text_of(const PSObject& string) { return std::string(string.value.string, string.length); }

// - revision int: the system's version as GetVersion packed it, the major
// number in the low byte and the minor number in the next.
int32_t revision(PSOpCall&) {
    int major = 0, minor = 0;
    struct utsname system;
    if (uname(&system) == 0) std::sscanf(system.release, "%d.%d", &major, &minor);
    PS_push_int((major & 0xFF) | (minor & 0xFF) << 8);
    return 0;
}

// command flags shell int
int32_t shell(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER || PS_typeof(PS_top(1)) != PS_STRING) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    const std::string command = text_of(PS_top(1));
    const int flags = PS_top().value.integer;
    PS_ocount -= 2;
    PS_push_int(Shell_Command(command, flags));
    return 0;
}

// command maylaunch DDEAcrobat int
int32_t dde_acrobat(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_BOOLEAN || PS_typeof(PS_top(1)) != PS_STRING) return PS_fail(call, PSE_typecheck);
    if (int32_t error = PS_SafeCheck()) return PS_fail(call, error);
    const std::string command = text_of(PS_top(1));
    const bool may_launch = PS_top().value.word != 0;
    PS_ocount -= 2;
    PS_push_int(DDEAcrobat_Execute(command.c_str(), may_launch));
    return 0;
}

// proc Frameforall -: proc runs with name window parent for each window
// of the registry. Registered windows are top-level ones: their parent is 0.
int32_t frameforall(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    const PSObject proc = PS_top();
    char names[FRAME_LIST_SIZE];
    FrameList(names, sizeof names);
    --PS_ocount;
    for (const char* name = names; *name; name += std::char_traits<char>::length(name) + 1) {
        const LKDWindow window = FindFrame(name);
        if (PS_push_string(name, 1) || PS_push_int(static_cast<int32_t>(window)) || PS_push_int(0))
            return PS_fail(call, PSE_stackoverflow);
        const int32_t result = PS_execobject(proc, call.frame);
        if (result == PSE_invalidexit) return 0;
        if (result) {
            // The stack as the operator found it, the error travels on.
            PS_ocount = call.count;
            PS_ostack[call.count - 1] = proc;
            return result;
        }
    }
    return 0;
}

}  // namespace

int PSWin_Init() {
    // Alt+letter reaches menus and dialogs through the toolkit's own
    // mnemonics (GTK accelerators), so there is no message hook to install.
    return 0;
}

int32_t PSWin_Dispatch(int index, PSExecFrame* frame, PSObject* object) {
    PSOpCall call{frame, object, PS_ocount};
    switch (index) {
    case 0: return revision(call);
    case 1: return shell(call);
    // The desktop opens documents the same way for the kernel's own
    // "shellexecute" and this family's.
    case 2: return OP_shellexecute(call);
    case 3: return dde_acrobat(call);
    case 4: return frameforall(call);
    default: return PS_fail(call, PSE_unregistered);
    }
}
