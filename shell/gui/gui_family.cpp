/*
 * Joins the GUI operators into one family that the interpreter reaches by index. The name table
 * gives each operator its index, the body table maps the same index to a function, and dispatch
 * looks it up and calls it with the frame and operands. Initialisation puts mappings, control bars
 * and the math toolbar back to their starting state.
 */
#include "shell/gui/gui_family.h"

#include "ps/names.h"
#include "ps/optparam.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/gui_mappings.h"
#include "shell/gui/gui_ops.h"
#include "shell/gui/gui_params.h"
#include "shell/gui/math_toolbar.h"

int32_t Gui_MenuBitmapSize = 24;
int32_t Gui_Win32Name = 0;

// Each number must equal the index under which a group lists the body, or a name would run another
// operator. The null name ends the list.
const PSOpName PSGui_OpNames[GUI_OPERATORS + 1] = {
    {0, "setmenuitem"}, {1, "checkmenuitem"}, {2, "enablemenuitem"}, {3, "deletemenuitem"},
    {4, "modifymenuitem"}, {5, "trackmenu"}, {6, "getmenuitem"}, {7, "setmenubitmap"}, {8, "messagebox"},
    {9, "messagebeep"}, {10, "choosefile"}, {11, "choosefile*"}, {12, "choosecolor"}, {13, "setcontrolbar"},
    {14, "showcontrolbar"}, {15, "updatecontrolbars"}, {16, "setcontrolfocus"}, {17, "setcontroltext"},
    {18, "addcontroltext"}, {19, "controltextforall"}, {20, "controlwindow"}, {21, "getcontroltext"},
    {22, "setcontrolcheck"}, {23, "getcontrolcheck"}, {24, "setcontrolvisible"}, {25, "enablecontrol"},
    {26, "setwindowtitle"}, {27, "dialog"}, {28, "dialog*"}, {29, "guimappings"}, {30, "setcontrolappearance"},
    {31, "settoolbarappearance"}, {32, "ShowDocumentTabs"}, {33, "seteditingmode"}, {34, "currenteditingmode"},
    {35, "displaydensity"}, {36, "SendMessage"}, {37, "PostMessage"}, {38, "Parent-Window"},
    {39, "Main-Window"}, {40, "Document-Window"}, {41, "deletefile"}, {42, "renamefile"}, {43, "progname"},
    {44, "resetperspective"}, {45, "smartshell"}, {46, "smartshell*"}, {47, "showpanel"}, {48, "isshownpanel"},
    {49, "progressmessage"}, {50, "screensize"}, {51, "selectvisiblesourcewindow"},
    {52, "dialogresourceforall"}, {53, "wxfontfaceforall"}, {54, "IPC-Service-Name"},
    {55, "updatecontroltooltip"}, {56, "showalarmbutton"}, {57, "hidealarmbutton"}, {58, "systemtype"},
    {59, "wxunzip"}, {60, "wxget"}, {0, nullptr},
};

const PSOpFamily PSGui_Family = {PSGui_OpNames, PSGui_Init, PSGui_Dispatch, nullptr, nullptr, nullptr};

namespace {

// The bodies by index, joined from the groups once.
struct BodyTable {
    // Starts out all null, so an operator that no group supplies can be recognised in dispatch.
    GuiBody bodies[GUI_OPERATORS] = {};
    BodyTable() {
        for (GuiOpGroup (*group)() : {Gui_MenuOps, Gui_MessageOps, Gui_WindowOps, Gui_FileOps, Gui_ChooserOps,
                                       Gui_UtilityOps, Gui_BarOps, Gui_DialogOps, Gui_SystemOps}) {
            const GuiOpGroup g = group();
            // The index is used unchecked, so it must lie in 0 to 60. If two groups gave the same
            // index, the later group would win.
            for (int i = 0; i < g.count; ++i) bodies[g.ops[i].index] = g.ops[i].body;
        }
    }
};

const BodyTable& body_table() {
    static const BodyTable table;
    return table;
}

}  // namespace

int PSGui_Init() {
    Gui_ResetMappings();
    ControlBars_Reset();
    MathToolbar_Reset();
    PS_RegisterOptParam("MenuBitmapSize", &Gui_MenuBitmapSize);
    Gui_Win32Name = PS_intern("Win32", 1);
    // Builds the table now instead of at the first operator call.
    body_table();
    return 0;
}

int32_t PSGui_Dispatch(int index, PSExecFrame* frame, PSObject* op) {
    // The operand count is taken here, at the start of the operator; the bodies check against this
    // number.
    const GuiCall call{{frame, op, PS_ocount}};
    // The range is tested before the lookup, which would otherwise read outside the table.
    if (index < 0 || index >= GUI_OPERATORS || !body_table().bodies[index]) return call.fail(PSE_unregistered);
    return body_table().bodies[index](call);
}
