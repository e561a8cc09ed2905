// Every operator of the GUI family has a body: called without its
// operands it answers "stackunderflow", called with operands of no type
// it takes "typecheck", and none answers "unregistered".
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ps/errors.h"
#include "ps/names.h"
#include "ps/safe_mode.h"
#include "shell/gui/gui_family.h"
#include "shell/gui/tests/gui_fixture.h"

namespace {

// The operands each operator needs at least.
const std::map<std::string, int> arity = {
    {"setmenuitem", 2}, {"checkmenuitem", 2}, {"enablemenuitem", 2}, {"deletemenuitem", 1},
    {"modifymenuitem", 2}, {"trackmenu", 2}, {"getmenuitem", 2}, {"setmenubitmap", 2}, {"messagebox", 3},
    {"messagebeep", 1}, {"choosefile", 4}, {"choosefile*", 4}, {"choosecolor", 3}, {"setcontrolbar", 2},
    {"showcontrolbar", 2}, {"updatecontrolbars", 1}, {"setcontrolfocus", 2}, {"setcontroltext", 3},
    {"addcontroltext", 3}, {"controltextforall", 3}, {"controlwindow", 1}, {"getcontroltext", 3},
    {"setcontrolcheck", 3}, {"getcontrolcheck", 2}, {"setcontrolvisible", 3}, {"enablecontrol", 3},
    {"setwindowtitle", 2}, {"dialog", 2}, {"dialog*", 2}, {"guimappings", 0}, {"setcontrolappearance", 1},
    {"settoolbarappearance", 1}, {"ShowDocumentTabs", 1}, {"seteditingmode", 1}, {"currenteditingmode", 0},
    {"displaydensity", 0}, {"SendMessage", 4}, {"PostMessage", 4}, {"Parent-Window", 0}, {"Main-Window", 0},
    {"Document-Window", 0}, {"deletefile", 1}, {"renamefile", 2}, {"progname", 0}, {"resetperspective", 0},
    {"smartshell", 1}, {"smartshell*", 2}, {"showpanel", 2}, {"isshownpanel", 1}, {"progressmessage", 2},
    {"screensize", 0}, {"selectvisiblesourcewindow", 0}, {"dialogresourceforall", 2}, {"wxfontfaceforall", 2},
    {"IPC-Service-Name", 0}, {"updatecontroltooltip", 2}, {"showalarmbutton", 3}, {"hidealarmbutton", 1},
    {"systemtype", 0}, {"wxunzip", 3}, {"wxget", 3},
};

std::string nulls(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "null ";
    return text;
}

// The error name the text ends with, or "none".
std::string error_of(const std::string& text) {
    const std::string script = "{ " + text + " } stopped { $error /errorname get } { /none } ifelse";
    EXPECT_EQ(RunScript(script), 0) << text;
    return OperandStack().empty() ? "?" : OperandStack().back();
}

TEST_F(GuiFrame, EveryOperatorHasABodyThatChecksItsOperands) {
    int seen = 0;
    for (const PSOpName* row = PSGui_OpNames; row->name; ++row, ++seen) {
        const std::string name = row->name;
        ASSERT_EQ(arity.count(name), 1u) << name << " has no entry here";
        const int n = arity.at(name);
        if (n == 0) {
            EXPECT_EQ(error_of(name), "/none") << name;
            continue;
        }
        EXPECT_EQ(error_of(nulls(n - 1) + name), "/stackunderflow") << name;
        EXPECT_EQ(error_of(nulls(n) + name), "/typecheck") << name;
        // The operands stay for the error handler.
        EXPECT_EQ(OperandStack().size(), static_cast<size_t>(n + 1)) << name;
    }
    EXPECT_EQ(seen, 61);
}

// Document content (a figure, a special) runs in the safe mode: it may
// not run command lines or send the program's window messages, exit
// among them.
TEST_F(GuiFrame, DocumentContentReachesNoCommandLineAndNoWindowMessage) {
    const int token = PS_BeginDocument();
    for (const char* text : {"(ls) smartshell", "(ls) 1 smartshell*", "0 273 20009 0 SendMessage",
                             "0 276 6 0 PostMessage", "(/tmp/x) deletefile", "(/tmp/x) (/tmp/y) renamefile"})
        EXPECT_EQ(error_of(text), "/invalidaccess") << text;
    PS_EndDocument(token);
    EXPECT_EQ(error_of("0 16 0 0 SendMessage"), "/none") << "declined, not refused, outside documents";
}

}  // namespace
