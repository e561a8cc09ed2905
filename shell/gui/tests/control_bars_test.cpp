// Control bars from templates: toolbars with tools from image files,
// dialog bars with script buttons, the texts of their controls through
// the code mappings, and the "ControlBar" event a click sends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/image.h>

#include "graphics/gstate.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/gui_mappings.h"
#include "shell/gui/plx_button.h"
#include "shell/gui/tests/gui_fixture.h"
#include "shell/status_bar.h"
#include "build_paths.h"

namespace {

// The tests run PostScript that builds a template with dlgtemplate and stores it in a slot with
// setcontrolbar, then inspect the wx windows that come of it or send them synthetic events.
// Results come back on the operand stack or as messages posted since MarkMessages, so the mark has
// to be set before the action being checked. Toolbars use slot 3 and dialog bars slot 5. Some
// scripts, pane names and expected ControlBar events spell these numbers out, so a change to
// either constant must be made there too.
constexpr int TOOLBAR_SLOT = 3;
constexpr int BAR_SLOT = 5;

// An icon in the old palette's style: light grey ground, a red square.
void make_icon(const std::string& name, wxBitmapType type) {
    wxImage image(24, 24);
    // The ground fills the whole image and the red square covers pixels 8 to 15 both ways, so the
    // toolbar test can probe (1, 1) for ground and (12, 12) for red.
    image.SetRGB(wxRect(0, 0, 24, 24), 192, 192, 192);
    image.SetRGB(wxRect(8, 8, 8, 8), 255, 0, 0);
    ASSERT_TRUE(image.SaveFile(std::string(std::getenv("HOME")) + "/bitmaps/" + name, type));
}

class Bars : public GuiFrame {
protected:
    void SetUp() override {
        GuiFrame::SetUp();
        ASSERT_EQ(RunScript(std::string("(") + PELLIX_TEXMF_DIR + "/VM/DlgTemplate.ps) run"), 0);
    }
    // Sets the dialog bar of BAR_SLOT from the items and makes its window.
    void dialog_bar(const std::string& items) {
        // The operands are title, style, x, y, width, height and the items. An item is class,
        // title, id, style, x, y, width and height: [(PLX:Button) (C255,0,0) 20 0 5 5 40 20] is
        // button 20 of style 0 at 5, 5, sized 40 by 20.
        ASSERT_EQ(RunScript("(Bar) 0 0 0 200 100 [ " + items + " ] dlgtemplate " + std::to_string(BAR_SLOT) +
                            " setcontrolbar"),
                  0);
        CreateControlBars();
        // A fatal assertion in a helper leaves only the helper; the calling test goes on unless it
        // checks for itself.
        ASSERT_NE(GetBarWindow(BAR_SLOT), nullptr);
    }
    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. The
    // result is null when the slot has no window or its window is not a wxAuiToolBar, so callers
    // check it before use.
    wxAuiToolBar* toolbar(const std::string& items) {
        EXPECT_EQ(RunScript("() DLG_TOOLBAR 0 0 0 0 [ " + items + " ] dlgtemplate " +
                            std::to_string(TOOLBAR_SLOT) + " setcontrolbar"),
                  0);
        return dynamic_cast<wxAuiToolBar*>(GetBarWindow(TOOLBAR_SLOT));
    }
    // Gives only the last entry of OperandStack, in PostScript syntax, so a string comes back with
    // its parentheses, as in "(Beta)". An empty stack gives "?".
    std::string script_result(const std::string& script) {
        EXPECT_EQ(RunScript(script), 0) << script;
        const std::vector<std::string> stack = OperandStack();
        return stack.empty() ? "?" : stack.back();
    }
};

TEST_F(Bars, ToolbarGreyOfABmpIsTransparent) {
    make_icon("redbox.bmp", wxBITMAP_TYPE_BMP);
    // A button's title is B and then the image name, so Bredbox asks for the redbox.bmp saved
    // above. Tool 8 spells out the extension and must find the same file.
    wxAuiToolBar* bar = toolbar("[(PLX:Button) (Bredbox) 7 0 0 0 16 16] [(Static) () -1 0 0 0 0 0]"
                                " [(PLX:Button) (Bredbox.bmp) 8 0 0 0 16 16]");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->FindTool(7), nullptr);
    ASSERT_NE(bar->FindTool(8), nullptr) << "the name ends at its first '.'";
    const wxImage bmp = bar->FindTool(7)->GetBitmapBundle().GetBitmap(wxDefaultSize).ConvertToImage();
    EXPECT_TRUE(bmp.IsTransparent(1, 1)) << "grey 192,192,192 of a .bmp file";
    EXPECT_FALSE(bmp.IsTransparent(12, 12));
    EXPECT_EQ(bmp.GetRed(12, 12), 255);
    EXPECT_EQ(bar->GetToolCount(), 3u) << "two tools and the separator between them";
    EXPECT_TRUE(frame_->Panes().GetPane(wxString::Format("toolbar_%d", TOOLBAR_SLOT)).IsOk());
}

TEST_F(Bars, ToolbarLeadingStaticAddsNoSeparatorAndHelpOnlyRecordsItsId) {
    make_icon("redbox.bmp", wxBITMAP_TYPE_BMP);
    wxAuiToolBar* bar = toolbar("[(Static) () -1 0 0 0 0 0] [(PLX:Button) (Bredbox) 7 0 0 0 16 16]"
                                " [(PLX:Button) (BHelp) 9 0 0 0 16 16]");
    ASSERT_NE(bar, nullptr);
    // Three items leave one tool: the Static has no tool before it to separate, and the BHelp
    // button gets no tool of its own.
    ASSERT_EQ(bar->GetToolCount(), 1u);
    EXPECT_EQ(bar->FindToolByIndex(0)->GetId(), 7);
}

TEST_F(Bars, ShowingAndReplacingAToolbarKeepsOnePane) {
    make_icon("redbox.bmp", wxBITMAP_TYPE_BMP);
    toolbar("[(PLX:Button) (Bredbox) 7 0 0 0 16 16]");
    ASSERT_EQ(RunScript("true 3 showcontrolbar 3 isshownpanel"), 0);
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"true"});
    // The same slot is set again with another tool id, 17 in place of 7, so that finding 17 proves
    // the new toolbar took over.
    wxAuiToolBar* second = toolbar("[(PLX:Button) (Bredbox) 17 0 0 0 16 16]");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->FindTool(17), nullptr);
    EXPECT_TRUE(frame_->Panes().GetPane(second).IsShown()) << "a bar in use is shown again";
    int panes = 0;
    const wxAuiPaneInfoArray& all = frame_->Panes().GetAllPanes();
    // Each comparison adds 0 or 1. An old pane left behind under the slot's name would bring the
    // count to 2.
    for (size_t i = 0; i < all.GetCount(); ++i) panes += all.Item(i).name == "toolbar_3";
    EXPECT_EQ(panes, 1);
}

TEST_F(Bars, ToolClickReachesTheProlog) {
    make_icon("redbox.bmp", wxBITMAP_TYPE_BMP);
    wxAuiToolBar* bar = toolbar("[(PLX:Button) (Bredbox) 7 0 0 0 16 16]");
    ASSERT_NE(bar, nullptr);
    MarkMessages();
    wxCommandEvent click(wxEVT_TOOL, 7);
    click.SetEventObject(bar);
    // ProcessWindowEvent runs the handlers before it returns, so the message can be checked at
    // once, with no event loop. The event carries the tool's id and then the slot.
    bar->ProcessWindowEvent(click);
    EXPECT_TRUE(PostedSinceMark("EVENT ControlBar 7 3"));
}

// A right click on a tool reaches the prolog as the tool's id + 500; one
// beside the tools sends nothing.
TEST_F(Bars, ToolRightClickReachesTheProlog) {
    make_icon("redbox.bmp", wxBITMAP_TYPE_BMP);
    wxAuiToolBar* bar = toolbar("[(PLX:Button) (Bredbox) 7 0 0 0 16 16] [(PLX:Button) (Bredbox) 8 0 0 0 16 16]");
    ASSERT_NE(bar, nullptr);
    for (const auto& [tool, event] : {std::pair<int, const char*>{7, "EVENT ControlBar 507 3"},
                                      {8, "EVENT ControlBar 508 3"}, {-1, nullptr}}) {
        // The mark moves for each case. Otherwise the last one, which expects no ControlBar event,
        // would find those of the two clicks before it.
        MarkMessages();
        wxAuiToolBarEvent click(wxEVT_AUITOOLBAR_RIGHT_CLICK, bar->GetId());
        click.SetEventObject(bar);
        click.SetToolId(tool);
        bar->ProcessWindowEvent(click);
        if (event)
            EXPECT_TRUE(PostedSinceMark(event)) << tool;
        else
            EXPECT_FALSE(PostedSinceMark("EVENT ControlBar")) << "a click beside the tools";
    }
}

TEST_F(Bars, ToolTipsComeFromTheProlog) {
    make_icon("redbox.bmp", wxBITMAP_TYPE_BMP);
    // The two tools differ only in their id, so their different tips show that the id picks the
    // text.
    wxAuiToolBar* bar = toolbar("[(PLX:Button) (Bredbox) 7 0 0 0 16 16] [(PLX:Button) (Bredbox) 8 0 0 0 16 16]");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->FindTool(7)->GetShortHelp(), "Tip seven") << "with its '&' removed";
    EXPECT_EQ(bar->FindTool(8)->GetShortHelp(), "");
}

TEST_F(Bars, ColourFaceIsThatColour) {
    // One title starts with a capital C and the other with a small one; both must be read as red,
    // green and blue.
    dialog_bar("[(PLX:Button) (C255,0,0) 20 0 5 5 40 20] [(PLX:Button) (c0,0,255) 21 0 50 5 40 20]");
    for (const auto& [id, red, blue] : {std::tuple{20, 255, 0}, std::tuple{21, 0, 255}}) {
        auto* button = dynamic_cast<PLXButton*>(GetBarWindow(BAR_SLOT)->FindWindow(id));
        ASSERT_NE(button, nullptr);
        const wxImage face = button->GetBitmapLabel().ConvertToImage();
        const int x = face.GetWidth() / 2, y = face.GetHeight() / 2;
        EXPECT_EQ(face.GetRed(x, y), red) << id;
        EXPECT_EQ(face.GetGreen(x, y), 0) << id;
        EXPECT_EQ(face.GetBlue(x, y), blue) << id;
    }
}

// A script button on a dialog bar draws its script; its fonts are the
// bar's labels, a display name and the PostScript name after a line feed
// ("Fs" means "F").
TEST_F(Bars, ScriptButtonDrawsWithTheBarsFonts) {
    ASSERT_EQ(RunScript(std::string("(") + PELLIX_TEXMF_DIR + "/fonts/fonts.ps) run"), 0);
    // The matrix and font of the global graphics state are noted before the bar exists, to be
    // compared once the button has drawn its face.
    const Matrix ctm = PS_GState.CTM;
    FontRecord* const font = PS_GState.font;
    // Set before the bar is made, so that complaints posted while the button is being created and
    // drawn are caught as well.
    MarkMessages();
    dialog_bar("[(Static) (Sans\\nHelvetica) 1001 0 0 0 0 0]"
               " [(PLX:Button) (S255 0 0 c 0 20 m 20 20 r 0 0 255 c 1001 30 Fs 25 40 m 77 87 s) 22 0 5 5 40 20]");
    auto* button = dynamic_cast<PLXButton*>(GetBarWindow(BAR_SLOT)->FindWindow(22));
    ASSERT_NE(button, nullptr);
    const wxImage face = button->GetBitmapLabel().ConvertToImage();
    int red = 0, blue = 0;
    for (int y = 0; y < face.GetHeight(); ++y)
        for (int x = 0; x < face.GetWidth(); ++x) {
            // Red must match exactly, while blue has some room for the blended pixels at the edges
            // of letters: (40, 40, 220) counts as text, (70, 70, 255) does not.
            red += face.GetRed(x, y) == 255 && face.GetGreen(x, y) == 0 && face.GetBlue(x, y) == 0;
            blue += face.GetBlue(x, y) > 200 && face.GetRed(x, y) < 60 && face.GetGreen(x, y) < 60;
        }
    EXPECT_GT(red, 0) << "the rectangle";
    EXPECT_GT(blue, 0) << "the text in its font";
    for (const char* complaint : {"Draw_Script", "Unspecified Font", "PS font name", "Error: ", "Wrong Script command"})
        EXPECT_FALSE(PostedSinceMark(complaint)) << ::testing::PrintToString(MessagesSinceMark());
    EXPECT_EQ(std::tie(PS_GState.CTM.a, PS_GState.CTM.d, PS_GState.CTM.ty, PS_GState.font),
              std::tie(ctm.a, ctm.d, ctm.ty, font))
        << "the program's matrix and font are its own again";
}

TEST_F(Bars, ButtonClickAndRightClickReachTheProlog) {
    dialog_bar("[(PLX:Button) (C255,0,0) 20 0 5 5 40 20]");
    wxWindow* button = GetBarWindow(BAR_SLOT)->FindWindow(20);
    ASSERT_NE(button, nullptr);
    MarkMessages();
    wxCommandEvent click(wxEVT_BUTTON, 20);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    wxMouseEvent right(wxEVT_RIGHT_UP);
    right.SetEventObject(button);
    button->ProcessWindowEvent(right);
    EXPECT_TRUE(PostedSinceMark("EVENT ControlBar 20 5"));
    EXPECT_TRUE(PostedSinceMark("EVENT ControlBar 520 5")) << "a right click comes as id + 500";
}

struct TextCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* setup;   // run before the text goes in
    const char* text;    // PostScript string syntax
    const char* read;    // what getcontroltext gives back
};

class BarText : public Bars, public ::testing::WithParamInterface<TextCase> {
protected:
    void TearDown() override {
        // The setup scripts change mapping tables that outlast the bar; without the reset a case
        // could pass its tables on to the next.
        Gui_ResetMappings();
        Bars::TearDown();
    }
};

TEST_P(BarText, RoundTripsThroughTheMappings) {
    dialog_bar("[(Edit) () 10 0 5 5 100 12]");
    // Runs before the text is set, so the mappings apply both on the way in and on the way out.
    ASSERT_EQ(RunScript(GetParam().setup), 0);
    EXPECT_EQ(script_result(std::string(GetParam().text) + " 10 5 setcontroltext 64 string 10 5 getcontroltext"),
              GetParam().read);
}

// guimappings leaves the output table with the input table on top of it. Entry 256 selects the
// mode: 2 for UTF-8, 1 for a byte table. ByteTableOutput drops the top table and maps 97 to 98 in
// the other, so abc reads back as bbc; ByteTableInput maps 97 to 99 in the top one, giving cbc. In
// the last case FFFE marks little-endian UTF-16, and 4800 6900 is "Hi".
INSTANTIATE_TEST_SUITE_P(
    Modes, BarText,
    ::testing::Values(
        TextCase{"Plain", "", "(hello)", "(hello)"},
        TextCase{"Utf8BothWays", "guimappings 256 2 put 256 2 put", "(Gr\\303\\274\\303\\237e)",
                 "(Gr\xc3\xbc\xc3\x9f" "e)"},
        // The output mapping, not the input one, turns what is read: a
        // changes to b on the way out only.
        TextCase{"ByteTableOutput", "guimappings pop dup 256 1 put dup 97 98 put pop", "(abc)", "(bbc)"},
        TextCase{"ByteTableInput", "guimappings dup 256 1 put 97 99 put pop", "(abc)", "(cbc)"},
        TextCase{"LittleEndianMark", "", "<FFFE48006900>", "(Hi)"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST_F(Bars, BufferTooSmallKeepsRoomForTheEnd) {
    dialog_bar("[(Edit) () 10 0 5 5 100 12]");
    EXPECT_EQ(script_result("(abcdefghijkl) 10 5 setcontroltext 10 string 10 5 getcontroltext"), "(abcdefghi)");
    // Of the 10 bytes one is kept for the end, which leaves 9. The eight letters take 8, and the
    // last character needs two bytes where one is left.
    EXPECT_EQ(script_result("(abcdefgh\xc3\xa9) 10 5 setcontroltext 10 string 10 5 getcontroltext"), "(abcdefgh)")
        << "a character that does not fit whole stays out";
}

TEST_F(Bars, ChoiceTakesAPrefixAndListsFill) {
    dialog_bar("[(ComboBox) () 11 3 5 5 100 60]");
    // The text "Be" matches no entry in full but selects the one that begins with it, and reading
    // gives the whole entry.
    EXPECT_EQ(script_result("(Alpha) 11 5 addcontroltext (Beta) 11 5 addcontroltext"
                            " (Be) 11 5 setcontroltext 32 string 11 5 getcontroltext"),
              "(Beta)");
    EXPECT_EQ(script_result("() 11 5 addcontroltext 32 string 11 5 getcontroltext"), "()") << "emptied";
}

TEST_F(Bars, TreePathsShareTheirParentsAndCarryTicks) {
    dialog_bar("[(SysTreeView32) () 13 0 5 5 100 60]");
    MarkMessages();
    // The lone > makes no node. The two paths after it give three, as Fonts is made once and
    // shared, and the walk visits it before its children. The > in front of the Sans path is its
    // tick and comes back with it.
    ASSERT_EQ(RunScript("(>) 13 5 addcontroltext (Fonts>Serif) 13 5 addcontroltext (>Fonts>Sans) 13 5 addcontroltext"
                        " { (EVENT tree ) exch .concat .report } 13 5 controltextforall"),
              0);
    std::vector<std::string> lines;
    for (const std::string& line : MessagesSinceMark())
        if (line.rfind("EVENT tree", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"EVENT tree Fonts", "EVENT tree Fonts>Serif",
                                               "EVENT tree >Fonts>Sans"}));
}

// A label (a Static item of id 1001..2000) is not shown: its text is the
// tooltip of control id - 1000, before or after it in the template.
TEST_F(Bars, LabelsGiveTheirControlsTooltipsWhereverTheyStand) {
    // One label precedes its control and the other follows it, so matching them in one direction
    // only would miss a tooltip.
    dialog_bar("[(Static) (Before its control) 1010 0 5 5 60 10] [(Edit) () 10 0 5 20 60 12]"
               " [(Edit) () 11 0 5 40 60 12] [(Static) (After its control) 1011 0 5 55 60 10]");
    for (const auto& [id, tip] : {std::pair<int, const char*>{10, "Before its control"}, {11, "After its control"}}) {
        wxWindow* control = FindBarControl(BAR_SLOT, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_EQ(control->GetToolTipText(), tip) << id;
    }
    EXPECT_EQ(FindBarControl(BAR_SLOT, 1010), nullptr) << "a label is not shown";
}

TEST_F(Bars, ChecksOfTwoAndThreeStateBoxes) {
    dialog_bar("[(Button) (two) 30 3 5 5 60 12] [(Button) (three) 31 6 5 20 60 12]");
    EXPECT_EQ(script_result("1 30 5 setcontrolcheck 30 5 getcontrolcheck"), "1");
    // A value past the range becomes the box's highest state: 7 gives 1 with two states and 2 with
    // three.
    EXPECT_EQ(script_result("7 30 5 setcontrolcheck 30 5 getcontrolcheck"), "1");
    EXPECT_EQ(script_result("7 31 5 setcontrolcheck 31 5 getcontrolcheck"), "2");
    EXPECT_EQ(script_result("0 31 5 setcontrolcheck 31 5 getcontrolcheck"), "0");
}

TEST_F(Bars, StatusBarFieldsAreSlotsFromSixtyFour) {
    EXPECT_EQ(script_result("(TeXing) 306 64 setcontroltext 32 string 306 64 getcontroltext"), "()")
        << "the status bar's answer is a length of 0";
    // The script cannot read the text back, so the wx status bar itself is asked.
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(5), "TeXing");
}

// Each text id has its own field, and the wide ones go to the texts that
// need them: the pointer position to the 120-pixel field, a link's text to
// the variable one.
TEST_F(Bars, StatusTextIdsLandInTheirFields) {
    // The fields do not follow the order of the ids: 302 goes to field 4 and 305 to field 7. Ids
    // outside 301 to 307, such as 300, 308 and 42, land in field 0. A width of -1 is wx's way to
    // mark a variable field.
    const struct {
        int id;
        int field;
        int width;
    } cases[] = {{301, 1, 70}, {302, 4, 70}, {303, 2, 70}, {304, 3, 70}, {305, 7, -1},
                 {306, 5, 70}, {307, 6, 120}, {300, 0, 20}, {308, 0, 20}, {42, 0, 20}};
    wxStatusBar* bar = frame_->GetStatusBar();
    for (const bool from_script : {true, false})
        for (const auto& c : cases) {
            // Every field is reset for each case, so a text that lands in a second field, or stays
            // from the case before, shows up.
            for (int field = 0; field < 8; ++field) bar->SetStatusText("-", field);
            const std::string text = "text of " + std::to_string(c.id);
            if (from_script)
                ASSERT_EQ(RunScript("(" + text + ") " + std::to_string(c.id) + " 64 setcontroltext"), 0);
            else
                SetScriptStatusText(c.id, text.c_str());
            for (int field = 0; field < 8; ++field)
                EXPECT_EQ(bar->GetStatusText(field), field == c.field ? text : "-")
                    << c.id << " field " << field << (from_script ? " (script)" : " (shell)");
            EXPECT_EQ(bar->GetStatusWidth(c.field), c.width) << c.id;
        }
}

TEST_F(Bars, HintsAreClearedInTheSlotsCopyNotTheScriptsString) {
    ASSERT_EQ(RunScript("/t () DLG_TOOLBAR WS_GROUP or 0 0 0 0 [ ] dlgtemplate def t 3 setcontrolbar"
                        " t 0 get t 1 get t 2 get t 3 get"),
              0);
    // These are the template's style bytes, lowest first: 0 0 2 64 is 16#40020000, in which the 2
    // is WS_GROUP.
    EXPECT_EQ(OperandStack(), (std::vector<std::string>{"0", "0", "2", "64"})) << "WS_GROUP still set";
    const ControlBarSlot* slot = ControlBar_Slot(TOOLBAR_SLOT);
    // The hint is not lost with the cleared byte: it lives on as the slot's kind, here a toolbar
    // at the bottom.
    EXPECT_EQ(slot->kind, BAR_TOOLBAR_BOTTOM);
    EXPECT_EQ(slot->bytes[2], 0) << "the copy lost it";
}

TEST_F(Bars, EmptySlotShowsNothing) {
    MarkMessages();
    // Showing a slot that was never set is no PostScript error: the script still returns 0, and
    // only a message tells of it.
    ASSERT_EQ(RunScript("true 40 showcontrolbar"), 0);
    EXPECT_TRUE(PostedSinceMark("ERROR: Undefined control bar #40"));
}

}  // namespace
