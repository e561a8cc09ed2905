// Dialog templates written by the prologs' generator, read back by
// "dialogresourceforall", and run as modal script dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>

#include "ps/opstack.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/ps_dialog.h"
#include "shell/gui/tests/dialog_driver.h"
#include "shell/gui/tests/gui_fixture.h"
#include "build_paths.h"

namespace {

class Templates : public GuiFrame {
protected:
    void SetUp() override {
        GuiFrame::SetUp();
        ASSERT_EQ(RunScript(std::string("(") + PELLIX_TEXMF_DIR + "/VM/DlgTemplate.ps) run"), 0);
    }
    // The bytes of the string the script leaves, as hex.
    std::string hex_of(const std::string& script) {
        EXPECT_EQ(RunScript(script), 0);
        EXPECT_EQ(PS_ocount, 1);
        std::string out;
        const PSObject& s = PS_ostack[0];
        for (uint32_t i = 0; i < s.length; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(s.value.string[i]));
            out += two;
        }
        return out;
    }
};

// Laid out by hand: header (style, extended style, 1 item, x 1, y 2,
// cx 30, cy 40, no menu, the default class, "Hi"), then at byte 28 the
// item (style, extended style, 3 4 20 10, id 1, class atom 0x80, "OK",
// no creation data).
TEST_F(Templates, GeneratorWritesTheWin32Layout) {
    EXPECT_EQ(hex_of("(Hi) 16#80C00000 1 2 30 40 [ [(Button) (OK) 1 16#50010001 3 4 20 10] ] dlgtemplate"),
              "0000c080" "00000000" "0100" "0100" "0200" "1e00" "2800" "0000" "0000" "480069000000"
              "01000150" "00000000" "0300" "0400" "1400" "0a00" "0100" "ffff8000" "4f004b000000" "0000");
}

TEST_F(Templates, GeneratorPadsItemsAndWritesClassNamesAndUtf16) {
    // Title "A" makes the header 26 bytes, padded to 28; the first item
    // ends at 54, padded to 56; the second names its class and carries a
    // title outside ASCII.
    EXPECT_EQ(hex_of("(A) 0 0 0 10 10 [ [(Static) () -1 0 0 0 1 1] [(X:Y) (\\303\\251) 5 0 0 0 1 1] ] dlgtemplate"),
              "00000000" "00000000" "0200" "0000" "0000" "0a00" "0a00" "0000" "0000" "41000000" "0000"
              "00000000" "00000000" "0000" "0000" "0100" "0100" "ffff" "ffff8200" "0000" "0000" "0000"
              "00000000" "00000000" "0000" "0000" "0100" "0100" "0500" "58003a0059000000" "e9000000" "0000");
}

// Items are reported one line each: class, title, id, x, y, cx, cy,
// style, extended style, help id.
const char* const report_items =
    " /.u { 1 dict begin /u exch def u length string 0 1 u length 1 sub"
    " { dup u exch get 2 index 3 1 roll put } for end } def"
    " { 10 array astore (EVENT item) exch { ( ) exch dup type /unicodestringtype eq { .u } { 16 string cvs }"
    " ifelse .concat .concat } forall .report } exch dialogresourceforall";

std::vector<std::string> item_lines() {
    std::vector<std::string> lines;
    for (const std::string& line : MessagesSinceMark())
        if (line.rfind("EVENT item", 0) == 0) lines.push_back(line);
    return lines;
}

TEST_F(Templates, ResourceWalkGivesBackEveryValue) {
    MarkMessages();
    ASSERT_EQ(RunScript(std::string("(Find) DLG_MODAL 10 20 200 80 [ [(Edit) (text) 10 16#50810080 5 6 120 12]"
                                    " [(PLX:Button) (C255,0,0) -1 16#50000000 130 6 14 12]"
                                    " [(Button) (OK) 1 1 150 60 40 14] ] dlgtemplate") +
                        report_items),
              0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{});
    EXPECT_EQ(item_lines(), (std::vector<std::string>{
                                "EVENT item Edit text 10 5 6 120 12 1350631552 0 0",
                                "EVENT item PLX:Button C255,0,0 -1 130 6 14 12 1342177280 0 0",
                                "EVENT item Button OK 1 150 60 40 14 1 0 0",
                            }));
}

TEST_F(Templates, ExitEndsTheWalkWithoutError) {
    ASSERT_EQ(RunScript("/n 0 def () 0 0 0 1 1 [ 5 { [(Static) (s) -1 0 0 0 1 1] } repeat ] dlgtemplate"
                        " { 10 { pop } repeat /n n 1 add def n 3 eq { exit } if } exch dialogresourceforall n"),
              0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"3"});
}

TEST_F(Templates, BrokenTemplateIsARangeErrorWithTheOperandsLeft) {
    ASSERT_EQ(RunScript("/t (Find) 0 0 0 1 1 [ [(Static) (s) -1 0 0 0 1 1] ] dlgtemplate def"
                        " { { pop } t 0 t length 3 sub getinterval dialogresourceforall } stopped"
                        " $error /errorname get count"),
              0);
    const std::vector<std::string> stack = OperandStack();
    ASSERT_EQ(stack.size(), 5u);
    EXPECT_EQ(stack[2], "true");
    EXPECT_EQ(stack[3], "/rangecheck");
    EXPECT_EQ(stack[4], "4");
}

// ---- Modal dialogs -----------------------------------------------------

const char* const record = "{ 12 string cvs (EVENT dialog ) exch .concat .report }";

TEST_F(Templates, EscapeClosesADialogWithoutButtonsAsCancel) {
    Later(PressEscapeInRunningDialog);
    MarkMessages();
    ASSERT_EQ(RunScript(std::string("(Note) DLG_MODAL 0 0 100 40 [ [(Static) (Hello) -1 0 5 5 80 10] ]"
                                    " dlgtemplate ") + record + " dialog"),
              0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"false"});
    EXPECT_TRUE(PostedSinceMark("WARNING: Dialog has no any OK/Cancel buttons"));
    std::vector<std::string> events;
    for (const std::string& line : MessagesSinceMark())
        if (line.rfind("EVENT dialog", 0) == 0) events.push_back(line);
    EXPECT_EQ(events, (std::vector<std::string>{"EVENT dialog 0", "EVENT dialog 2"}));
    EXPECT_EQ(RunningDialog, nullptr);
}

TEST_F(Templates, OkEndsTheDialogWithTrueAfterTheHandlerSawIt) {
    Later([] { ClickInRunningDialog(wxID_OK); });
    MarkMessages();
    ASSERT_EQ(RunScript(std::string("(Ask) DLG_MODAL 0 0 100 40 [ [(Button) (OK) 1 1 5 20 40 14]"
                                    " [(Button) (Cancel) 2 0 50 20 40 14] ] dlgtemplate ") +
                        record + " dialog"),
              0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"true"});
    EXPECT_TRUE(PostedSinceMark("EVENT dialog 1"));
}

TEST_F(Templates, HandlerFillsAndReadsTheControls) {
    // The handler puts a text into the field at the start and reads it
    // back when OK is pressed.
    Later([] { ClickInRunningDialog(wxID_OK); });
    MarkMessages();
    ASSERT_EQ(RunScript("(Name) DLG_MODAL 0 0 120 50 [ [(Edit) () 10 0 5 5 100 12] [(Button) (OK) 1 1 5 30 40 14] ]"
                        " dlgtemplate { dup 0 eq { (draft.tex) 10 -2 setcontroltext } if"
                        " 1 eq { 64 string 10 -2 getcontroltext (EVENT read ) exch .concat .report } if } dialog"),
              0);
    EXPECT_TRUE(PostedSinceMark("EVENT read draft.tex"));
}

// Inside a running dialog, -2 setwindowtitle names the dialog (any other
// number the main frame); with no dialog running it names nothing.
TEST_F(Templates, SetWindowTitleNamesTheRunningDialog) {
    wxString dialog_title;
    Later([&] {
        if (RunningDialog) dialog_title = RunningDialog->GetTitle();
        ClickInRunningDialog(wxID_OK);
    });
    ASSERT_EQ(RunScript("(Before) DLG_MODAL 0 0 100 40 [ [(Button) (OK) 1 1 5 20 40 14] ] dlgtemplate"
                        " { 0 eq { (Renamed) -2 setwindowtitle (The frame) 5 setwindowtitle } if } dialog pop"),
              0);
    EXPECT_EQ(dialog_title, "Renamed");
    EXPECT_EQ(frame_->GetTitle(), "The frame");
    ASSERT_EQ(RunScript("(Outside) -2 setwindowtitle"), 0);
    EXPECT_EQ(frame_->GetTitle(), "The frame") << "no dialog runs: nothing is named";
}

}  // namespace
