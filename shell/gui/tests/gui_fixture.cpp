/*
 * Drives the toolkit and the interpreter for the GUI tests. A marker in the message ring splits
 * old lines from new: a test marks, runs a script, then reads back what was posted, and just the
 * newest mark counts. A script run starts from an empty operand stack and leaves its results there
 * for the test to read. Each test gets a fresh frame, while the context menus live outside it and
 * are cleared separately.
 */
#include "shell/gui/tests/gui_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "lokadis/lokadis.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/gui/menus.h"

namespace {

std::string mark_text;
int mark_number = 0;

std::string without_prefix(const char* text) {
    std::string s = text;
    // The longer prefix has to be tried first: the shorter one matches the same lines and would
    // leave ": " in front of the text.
    for (const char* prefix : {"Scrivla: : ", "Scrivla: "})
        if (s.rfind(prefix, 0) == 0) return s.substr(std::strlen(prefix));
    return s;
}

}  // namespace

void ExitWithMessages(const char* why) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    for (int i = n - 1; i >= 0; --i) std::fprintf(stderr, "%s\n", texts[i]);
    std::fprintf(stderr, "%s\n", why);
    std::exit(1);
}

void StopToolkit() {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxEntryCleanup();
}

void MarkMessages() {
    mark_text = "MARK " + std::to_string(++mark_number);
    LKDMessage("", mark_text.c_str(), LKD_KIND_PLAIN);
}

std::vector<std::string> MessagesSinceMark() {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    std::vector<std::string> found;
    // The ring is read newest first, so the walk stops at the mark, and inserting at the front
    // restores the order of posting. If the mark is no longer in the ring, all the lines still
    // there are returned.
    for (int i = 0; i < n && mark_text != texts[i]; ++i) found.insert(found.begin(), without_prefix(texts[i]));
    return found;
}

bool PostedSinceMark(const std::string& text) {
    for (const std::string& line : MessagesSinceMark())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

int32_t RunScript(const std::string& text) {
    PS_ocount = 0;
    return PS_runstring(text.c_str());
}

std::vector<std::string> OperandStack() {
    std::vector<std::string> objects;
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        if (PS_typeof(o) == PS_STRING)
            objects.push_back("(" + std::string(o.value.string, o.length) + ")");
        else
            objects.push_back(PS_objtext(o));
    }
    return objects;
}

void GuiFrame::SetUp() {
    frame_ = new MyFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(900, 600), wxDEFAULT_FRAME_STYLE);
}

void GuiFrame::TearDown() {
    frame_->Destroy();
    // Destroy merely queues a top-level window for deletion; the idle pass below carries it out.
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    // The context menus belong to the script of the program's one frame;
    // the next test's script starts without them (and with room for 128).
    DeleteContextMenus();
    PS_ocount = 0;
}
