/*
 * Connects the interpreter to the editor's operators. The interpreter knows an operator by its
 * index in the name table, while the bodies come from ten groups that know them by name; a table
 * built once joins the two. Initialisation prepares the type names, character tables and
 * parameters and builds that table. Dispatch then wraps the operand stack in a call object and
 * runs the body found at the index.
 */
#include "editor/psedit_family.h"

#include <cstring>

#include "editor/buffer_file.h"
#include "editor/clipboard.h"
#include "editor/psedit_ops.h"
#include "editor/psedit_state.h"
#include "editor/psedit_tables.h"
#include "editor/spell.h"
#include "ps/names.h"
#include "ps/optparam.h"

// The number in each entry must equal its position, because the body table is filled by position
// and dispatch looks up by index. A new operator also needs PSEDIT_OPERATORS raised; the last
// entry, with a null name, lies outside that count.
const PSOpName PSEdit_OpNames[PSEDIT_OPERATORS + 1] = {
    {0, "getcursor"}, {1, "setcursor"}, {2, "getview"}, {3, "setview"}, {4, "getregionstart"},
    {5, "setregionstart"}, {6, "getregionend"}, {7, "setregionend"}, {8, "getregion"}, {9, "setregion"},
    {10, "getXregion"}, {11, "setXregion"}, {12, "getviewsize"}, {13, "setviewsize"}, {14, "getwindowsize"},
    {15, "bufferlength"}, {16, "linelength"}, {17, "linemarker"}, {18, "setlinemarker"}, {19, "linewrap"},
    {20, "setlinewrap"}, {21, "shift"}, {22, "dist"}, {23, "line"}, {24, "buffersearch"}, {25, "searchline"},
    {26, "computeline"}, {27, "computelinecol"}, {28, "searchtext"}, {29, "insert"}, {30, "delete"},
    {31, "copytoclipboard"}, {32, "insertclipboard"}, {33, "clipboardstatus"}, {34, "clipboardmappings"},
    {35, "copytofile"}, {36, "insertfile"}, {37, "copytoTeXinput"}, {38, "getcursor+"}, {39, "setcursor+"},
    {40, "shift+"}, {41, "uccode"}, {42, "lccode"}, {43, "catcode"}, {44, "displaymapping"}, {45, "uccode+"},
    {46, "uccode-"}, {47, "lccode+"}, {48, "lccode-"}, {49, "catcode+"}, {50, "catcode-"}, {51, "loadbuffer"},
    {52, "syncbufferfileinfo"}, {53, "bufferfileinfo"}, {54, "reloadbuffer"}, {55, "savebuffer"},
    {56, "currentbuffer"}, {57, "renamebuffer"}, {58, "bufferdict"}, {59, "bufferflags"},
    {60, "setbufferflags"}, {61, "currentbuffermargin"}, {62, "setbuffermargin"}, {63, "forallbuffers"},
    {64, "killbuffer"}, {65, "attachview"}, {66, "detachview"}, {67, "forallviews"}, {68, "viewdict"},
    {69, "selectview"}, {70, "getwindowposition"}, {71, "setwindowposition"}, {72, "showview"},
    {73, "updateview"}, {74, "redrawwindow"}, {75, "sethlcolor"}, {76, "currenthlcolor"},
    {77, "sethilightdict"}, {78, "exitserver"}, {79, "choosedisplayfont"}, {80, "getdisplayfont"},
    {81, "setdisplayfont"}, {82, "groupundo"}, {83, "undo"}, {84, "redo"}, {85, "undostatus"},
    {86, "setspelldict"}, {87, "currentspelldict"}, {88, "setsyntaxdict"}, {89, "currentsyntaxdict"},
    {90, "setaccentsdict"}, {91, "currentaccentsdict"}, {92, "setshortcuts"}, {93, "currentshortcuts"},
    {94, "setspellparams"}, {95, "checkword"}, {96, "correctionforall"}, {97, "RadEruDIC.LookupWord"},
    {98, "Parse-TeXLine"}, {99, "ParsedWord"}, {100, "aligncursor"}, {101, "currentscrollmargins"},
    {102, "setscrollmargins"}, {103, "currentbufferdefaults"}, {104, "setbufferdefaults"},
    {105, "currentlinebreakmarks"}, {106, "setlinebreakmarks"}, {107, "setsyscolortracking"},
    {108, "searchTeXgroup"}, {109, "checkTeXgroups"}, {110, "scanLaTeXtabular"},
    {111, "scanLaTeXtabularcolspec"}, {112, "skipTeXargument"}, {113, "skipTeXoptarg"},
    {114, "scanTeXcommand"}, {115, "checkTeXcommand"}, {116, "insplitok"}, {117, "defaultcodepage"},
    {0, nullptr},
};

const PSOpFamily PSEdit_Family = {PSEdit_OpNames, PSEdit_Init, PSEdit_Dispatch, nullptr, nullptr, "PSEdit"};

namespace {

// The bodies in name-table order, joined from the groups by name once.
struct BodyTable {
    // Starts out all null, and a slot that no group fills stays null, which PSEdit_HasBody reports
    // as no body.
    PSEditBody bodies[PSEDIT_OPERATORS] = {};
    BodyTable() {
        // A group has to be listed here for its operators to be reachable. Names are matched
        // exactly, and a group name absent from the table is dropped without an error. For
        // example, "loadbuffer" comes first in its group but lands in slot 51. If two groups gave
        // the same name, the later one would win.
        for (PSEditGroup (*group)() : {PSEdit_ViewOps, PSEdit_LineOps, PSEdit_EditOps, PSEdit_BufferOps,
                                       PSEdit_WindowOps, PSEdit_TableOps, PSEdit_DisplayOps, PSEdit_UndoOps,
                                       PSEdit_SpellOps, PSEdit_TeXScanOps}) {
            PSEditGroup g = group();
            for (int i = 0; i < g.count; ++i)
                for (int index = 0; index < PSEDIT_OPERATORS; ++index)
                    if (std::strcmp(PSEdit_OpNames[index].name, g.ops[i].name) == 0) bodies[index] = g.ops[i].body;
        }
    }
};

const BodyTable& body_table() {
    // A function-local static is built on the first call and shared by all later ones.
    static const BodyTable table;
    return table;
}

}  // namespace

bool PSEdit_HasBody(int index) {
    // The range tests come first so that an index outside the table is never used to read it.
    return index >= 0 && index < PSEDIT_OPERATORS && body_table().bodies[index] != nullptr;
}

int PSEdit_Init() {
    // These names must exist before operators run: bufferdict, for one, stamps psedit_buffertype
    // on the dictionary it pushes.
    psedit_viewporttype = PS_intern("viewporttype", 1);
    psedit_buffertype = PS_intern("buffertype", 1);
    PSEdit_ResetCatcodes();
    Spell_ResetCaseTables();
    Clipboard_ResetTables();
    // Registered by address, so the variable has to outlive the registration.
    PS_RegisterOptParam("BackupCopies", &buf_backupcopies);
    Spell_RegisterParams();
    // Called for its side effect: the name matching is done at startup and not during the first
    // operator.
    body_table();
    return 0;
}

int32_t PSEdit_Dispatch(int index, PSExecFrame* frame, PSObject* op) {
    // Records the operand count on entry; bodies check their operands against this count, not
    // against PS_ocount as it changes.
    EditCall call{{frame, op, PS_ocount}};
    // Guards the call below, which would otherwise go through a null pointer for a name without a
    // body.
    if (!PSEdit_HasBody(index)) return call.fail(PSE_unregistered);
    return body_table().bodies[index](call);
}
