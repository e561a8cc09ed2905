// The message box's codes, the main frame's title, size and panes, the
// shared code mappings and the switches that are only acknowledged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "shell/gui/gui_mappings.h"
#include "shell/gui/message_box.h"
#include "shell/gui/tests/gui_fixture.h"

namespace {

// The box the operator would show, answered without a click.
struct Shown {
    wxString text, caption;
    long style;
};
// Keeps every call, so that a test can tell one box from none or several.
std::vector<Shown> shown;
int answer = wxID_OK;
int answer_box(const wxString& text, const wxString& caption, long style) {
    shown.push_back({text, caption, style});
    return answer;
}

// In type the low hex digit picks the buttons and the next one the icon, as in Win32: 0x33 is Yes,
// No and Cancel (3) with the warning icon (0x30). The fields answer and code are the same reply
// twice, first as the toolkit's id and then as the Win32 number the operator pushes, so
// wxID_CANCEL becomes 2 there.
struct BoxCase {
    const char* name;
    int type;
    long style;
    int answer;
    int code;
};

class MessageBox : public GuiFrame, public ::testing::WithParamInterface<BoxCase> {
protected:
    void SetUp() override {
        GuiFrame::SetUp();
        shown.clear();
        before_ = MessageBox_SetShow(answer_box);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order, putting the earlier function back before the fixture is
        // torn down.
        MessageBox_SetShow(before_);
        GuiFrame::TearDown();
    }
    MessageBoxShow before_ = nullptr;
};

TEST_P(MessageBox, ButtonsIconAndWin32Answer) {
    const BoxCase& c = GetParam();
    answer = c.answer;
    // The operands are type, caption and text, in that order; the two different strings would show
    // a swap.
    ASSERT_EQ(RunScript(std::to_string(c.type) + " (Caption) (The text) messagebox"), 0);
    // An ASSERT, since the lines below index the first element.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Caption");
    EXPECT_EQ(shown[0].text, "The text");
    EXPECT_EQ(shown[0].style, c.style);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{std::to_string(c.code)});
}

// The toolkit's box has no Abort, Retry and Ignore buttons, so type 2 borrows Yes, No and Cancel:
// Yes answers as Retry (4) and No as Ignore (5). Button code 9 is unknown and falls back to a
// plain OK box, which answers 1.
INSTANTIATE_TEST_SUITE_P(
    Types, MessageBox,
    ::testing::Values(BoxCase{"OkOnly", 0, wxOK | wxICON_NONE, wxID_OK, 1},
                      BoxCase{"OkCancelCancelled", 1, wxOK | wxCANCEL | wxICON_NONE, wxID_CANCEL, 2},
                      BoxCase{"AbortRetryIgnoreRetry", 2, wxYES_NO | wxCANCEL | wxICON_NONE, wxID_YES, 4},
                      BoxCase{"AbortRetryIgnoreIgnore", 2, wxYES_NO | wxCANCEL | wxICON_NONE, wxID_NO, 5},
                      BoxCase{"YesNoCancelCancelled", 0x33, wxYES_NO | wxCANCEL | wxICON_WARNING, wxID_CANCEL, 2},
                      BoxCase{"YesNoQuestionYes", 0x24, wxYES_NO | wxICON_QUESTION, wxID_YES, 6},
                      BoxCase{"YesNoQuestionNo", 0x24, wxYES_NO | wxICON_QUESTION, wxID_NO, 7},
                      BoxCase{"RetryCancelCancelled", 5, wxOK | wxCANCEL | wxICON_NONE, wxID_CANCEL, 3},
                      BoxCase{"ErrorIcon", 0x10, wxOK | wxICON_ERROR, wxID_OK, 1},
                      BoxCase{"InformationIcon", 0x40, wxOK | wxICON_INFORMATION, wxID_OK, 1},
                      BoxCase{"UnknownButtonsStillClose", 9, wxOK | wxICON_NONE, wxID_OK, 1}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

struct QueryCase {
    const char* name;
    const char* script;
    std::vector<std::string> stack;
};

class FrameQueries : public GuiFrame, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(FrameQueries, Answer) {
    ASSERT_EQ(RunScript(GetParam().script), 0);
    EXPECT_EQ(OperandStack(), GetParam().stack);
}

// Operators that consume operands are checked by what lies beneath: "1 true ShowDocumentTabs" must
// take only the boolean and leave 1. The failed rename leaves both file names, with the true of
// stopped above them. A toolbar number without a pane answers true.
INSTANTIATE_TEST_SUITE_P(
    Operators, FrameQueries,
    ::testing::Values(QueryCase{"SystemType", "systemtype", {"/Win32"}},
                      QueryCase{"PaneShownAtStart", "(Outline) isshownpanel", {"true"}},
                      QueryCase{"PaneHidden", "false (Outline) showpanel (Outline) isshownpanel", {"false"}},
                      QueryCase{"PaneShownAgain", "false (Console) showpanel true (Console) showpanel "
                                                  "(Console) isshownpanel",
                                {"true"}},
                      QueryCase{"ToolbarByNumberUnknownCountsAsShown", "3 isshownpanel", {"true"}},
                      QueryCase{"ParentWindow", "Parent-Window", {"0"}},
                      QueryCase{"DocumentWindow", "Document-Window", {"0"}},
                      QueryCase{"IgnoredSwitchPopsItsOperand", "1 true ShowDocumentTabs", {"1"}},
                      QueryCase{"RenameMissingFile", "{ (/nonexistent/a) (/nonexistent/b) renamefile } stopped",
                                {"(/nonexistent/a)", "(/nonexistent/b)", "true"}}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST_F(GuiFrame, ToolbarNumberNamesItsPane) {
    wxWindow* bar = new wxWindow(frame_, wxID_ANY);
    // The number 3 is looked up as the pane name "toolbar_3", so hiding the pane by name must show
    // in the query by number. No pane is named for 4, which therefore answers true.
    frame_->Panes().AddPane(bar, wxAuiPaneInfo().Name("toolbar_3").Top());
    frame_->Panes().Update();
    ASSERT_EQ(RunScript("false (toolbar_3) showpanel 3 isshownpanel 4 isshownpanel"), 0);
    EXPECT_EQ(OperandStack(), (std::vector<std::string>{"false", "true"}));
}

TEST_F(GuiFrame, WindowTitleAndClientSize) {
    // The target 0 sets the frame's title. The second call must neither raise an error nor change
    // that title, and screensize then pushes the client width with the height above it.
    ASSERT_EQ(RunScript("(Scrivla - a.tex) 0 setwindowtitle (dialog only) -2 setwindowtitle screensize"), 0);
    EXPECT_EQ(frame_->GetTitle(), "Scrivla - a.tex") << "-2 names a running dialog, and none runs";
    const wxSize client = frame_->GetClientSize();
    EXPECT_EQ(OperandStack(), (std::vector<std::string>{std::to_string(client.x), std::to_string(client.y)}));
}

TEST_F(GuiFrame, MainWindowIsTheFramesHandle) {
    ASSERT_EQ(RunScript("Main-Window"), 0);
    // The operand is a 32-bit integer, so the handle is narrowed in the same way before comparing.
    EXPECT_EQ(OperandStack(), std::vector<std::string>{std::to_string(static_cast<int32_t>(frame_->Handle()))});
}

TEST_F(GuiFrame, IgnoredSwitchesSaySo) {
    // Marked before the run, so a warning from an earlier test cannot satisfy the checks.
    MarkMessages();
    ASSERT_EQ(RunScript("true setcontrolappearance false settoolbarappearance true ShowDocumentTabs"), 0);
    for (const char* op : {"setcontrolappearance", "settoolbarappearance", "ShowDocumentTabs"})
        EXPECT_TRUE(PostedSinceMark(std::string("WARNING: '") + op + "' operator is ignored.")) << op;
}

TEST_F(GuiFrame, MappingsAreSharedWithTheScript) {
    // The tables outlive a test, so they are reset here for a known start and again at the end, so
    // that the changed entry 65 does not reach other tests.
    Gui_ResetMappings();
    // guimappings leaves the output table with the input table on top. Both puts go into the input
    // table through dup, length then replaces it with 258, and exch brings up the output table,
    // whose entry 65 is still 65.
    ASSERT_EQ(RunScript("guimappings dup 65 16#C4 put dup 256 2 put length exch 65 get"), 0);
    EXPECT_EQ(OperandStack(), (std::vector<std::string>{"258", "65"}));
    EXPECT_EQ(Gui_OutputMapping()[65], 65) << "the output table is untouched";
    EXPECT_EQ(Gui_InputMapping()[65], 0xC4) << "what the script writes takes effect at once";
    EXPECT_EQ(Gui_InputMapping()[256], 2) << "element 256 is the mode word";
    Gui_ResetMappings();
}

// A bitmap 32 pixels wide in the bitmap search folder.
std::string make_bitmap(const char* name, int width) {
    // The same folder that the test environment enters in the bitmap search path; a file saved
    // elsewhere would not be found by its bare name.
    const std::string folder = std::string(std::getenv("HOME")) + "/bitmaps";
    wxImage image(width, width);
    image.SetRGB(wxRect(0, 0, width, width), 200, 30, 30);
    // Saving needs the PNG handler that the test environment registers.
    EXPECT_TRUE(image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
    return name;
}

TEST_F(GuiFrame, ItemBitmapIsScaledToMenuBitmapSize) {
    make_bitmap("wide.png", 32);
    // The bitmap name is an optional third operand, and the file is found although ";extra"
    // follows its name. The second item, made without a name, shows that the bitmap is not carried
    // over.
    ASSERT_EQ(RunScript("(File>Print) 110 (wide.png;extra) setmenuitem (File>Plain) 111 setmenuitem"), 0);
    const wxBitmap bitmap = bar()->FindItem(110)->GetBitmap();
    ASSERT_TRUE(bitmap.IsOk());
    // The image is saved at 32 by 32 pixels, so 24 shows that it was scaled and not merely loaded.
    EXPECT_EQ(bitmap.GetWidth(), 24);
    EXPECT_EQ(bitmap.GetHeight(), 24);
    EXPECT_FALSE(bar()->FindItem(111)->GetBitmap().IsOk()) << "the name was for one item only";
}

TEST_F(GuiFrame, MissingBitmapLeavesThePlainItem) {
    ASSERT_EQ(RunScript("(File>Print) 110 (no-such.png) setmenuitem"), 0);
    // A bitmap that is not found must not cost the item itself, and the next line dereferences the
    // pointer.
    ASSERT_NE(bar()->FindItem(110), nullptr);
    EXPECT_FALSE(bar()->FindItem(110)->GetBitmap().IsOk());
}

}  // namespace
