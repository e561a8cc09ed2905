/*
 * Starts the recording prolog once for the whole test program and reads back what it posts to the
 * message log. Before the first test, the environment writes the INI, installs the test operators
 * and runs the prolog, in that order. A test then calls MarkMessages, sends its events and
 * collects the messages posted after the mark. The mark is shared state, so a new one hides
 * everything before it.
 */
#include "shell/tests/shell_fixture.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "lokadis/lokadis.h"
#include "ps/opstack.h"
#include "shell/event_state.h"
#include "shell/family_table.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace {

// Counting up makes each mark's text unique, so a search cannot stop at an older mark.
int mark_number = 0;
std::string mark_text;
// Kept outside the operator so that a pointer to it stays valid after the call. The next string
// argument overwrites it.
std::string late_text;

// name code argument test.event result: sends an event from inside one,
// as a toolkit event delivered while the script waits would; test.request
// sends it as the program's own request.
// - test.restart -: what the engine operators do to have the engine
// restarted after the event.
int32_t test_dispatch(int index, PSExecFrame*, PSObject*) {
    if (index == 1) {
        Shell_Events.restart_request = true;
        return 0;
    }
    if (index == 2) {  // - test.anchor side left top: the caret anchor now
        PS_push_int(Shell_Events.anchor.side);
        PS_push_int(Shell_Events.anchor.left);
        PS_push_int(Shell_Events.anchor.top);
        return 0;
    }
    if (PS_ocount < 3) return 0;
    const PSObject argument = PS_top();
    const int code = PS_top(1).value.integer;
    // This refers to the stack slot itself, so the name is copied out before the operands are
    // dropped. The copy goes by length and gives ScrEvent a terminated string.
    const PSObject& name_object = PS_top(2);
    static std::string name;
    name.assign(name_object.value.string, name_object.length);
    intptr_t a1 = argument.value.integer;
    if ((argument.type & 0x0F) == 7) {
        late_text.assign(argument.value.string, argument.length);
        a1 = reinterpret_cast<intptr_t>(late_text.c_str());
    }
    // The three operands go before the event is sent, and its result takes their place.
    PS_ocount -= 3;
    PS_push_int(index == 3 ? ScrRequest(nullptr, name.c_str(), code, a1) : ScrEvent(nullptr, name.c_str(), code, a1));
    return 0;
}

const PSOpName test_names[] = {
    {0, "test.event"}, {1, "test.restart"}, {2, "test.anchor"}, {3, "test.request"}, {0, nullptr}};

class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_SOURCE_DIR + "/shell/tests/data/recording//;" + PELLIX_TEXMF_DIR
                                              + "/VM//\n");
        // The family must be in its slot before App_StartPS runs the prolog that uses these names.
        App_FamilyTable()[5] = PSOpFamily{test_names, nullptr, test_dispatch, nullptr, nullptr, nullptr};
        ASSERT_EQ(App_StartPS(""), 1) << "the recording prolog did not run";
    }
};

// Initialising this variable registers the environment before main runs the tests; GoogleTest then
// owns and deletes the object.
const auto* environment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

// The text after the program prefix and the print line's own ": ".
std::string without_prefix(const char* text) {
    // The longer prefix is tried first, since the shorter one also matches "Scrivla: : EVENT" and
    // would leave ": EVENT".
    std::string s = text;
    for (const char* prefix : {"Scrivla: : ", "Scrivla: "})
        if (s.rfind(prefix, 0) == 0) return s.substr(std::strlen(prefix));
    return s;
}

}  // namespace

void MarkMessages() {
    mark_text = "MARK " + std::to_string(++mark_number);
    LKDMessage("", mark_text.c_str(), LKD_KIND_PLAIN);
}

std::vector<std::string> MessagesSinceMark() {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    std::vector<std::string> found;
    // The texts come newest first, so the scan ends at the mark and inserting at the front
    // restores posting order. Without the mark in the log, all of them are returned.
    for (int i = 0; i < n && mark_text != texts[i]; ++i) found.insert(found.begin(), without_prefix(texts[i]));
    return found;
}

std::vector<std::string> EventsSinceMark(const std::string& prefix) {
    std::vector<std::string> events;
    for (const std::string& line : MessagesSinceMark())
        if (line.rfind(prefix, 0) == 0) events.push_back(line.substr(prefix.size()));
    return events;
}

// The text may stand anywhere in a line, whereas EventsSinceMark wants its prefix at the start.
bool PostedSinceMark(const std::string& text) {
    for (const std::string& line : MessagesSinceMark())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string TestFolder() {
    const char* root = std::getenv("PELLIX_TEST_ROOT");
    return root ? root : "/tmp";
}
