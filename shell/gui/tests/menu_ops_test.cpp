// The menu operators on a real main frame: paths of labels become the menu
// bar's menus and items with their ids, accelerators and states; menu
// commands come back to the script; context menus pop up at the anchor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>

#include "shell/event_state.h"
#include "shell/gui/menu_popup.h"
#include "shell/gui/menus.h"
#include "shell/gui/tests/gui_fixture.h"
#include "tests/wx_toolkit/real_input.h"

namespace {

// A menu as text: items joined by ',', each "label#id", "-" for a
// separator, "label{...}" for a submenu; '*' after a checked check item,
// '+' after an unchecked one, '!' after a disabled item.
std::string describe(const wxMenu* menu) {
    std::string out;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (!out.empty()) out += ",";
        // Separators are written before the label and id are looked at, and the continue keeps the
        // state marks off them.
        if (item->IsSeparator()) {
            out += "-";
            continue;
        }
        // GetItemLabel keeps the mnemonic's "&" and the accelerator after the tab, which is why
        // expected texts contain "&Save" or "Open\tCtrl+O". GetItemLabelText would strip both.
        out += item->GetItemLabel().utf8_string();
        if (item->GetSubMenu())
            out += "{" + describe(item->GetSubMenu()) + "}";
        else
            out += "#" + std::to_string(item->GetId());
        if (item->IsCheckable()) out += item->IsChecked() ? "*" : "+";
        if (!item->IsEnabled()) out += "!";
    }
    return out;
}

// Writes the bar as its titles in order, separated by spaces, each followed by its menu in
// brackets: "File[New#100] Help[About#900]". A bar without menus gives an empty string.
std::string describe(const wxMenuBar* bar) {
    std::string out;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        if (!out.empty()) out += " ";
        out += bar->GetMenuLabel(i).utf8_string() + "[" + describe(bar->GetMenu(i)) + "]";
    }
    return out;
}

// The name becomes part of the test's name, so it has to be unique within its list and made of
// letters and digits.
struct BarCase {
    const char* name;
    const char* script;
    const char* bar;
};

// Serves both TEST_P and TEST_F. A plain TEST_F on this class must not call GetParam, as it has no
// parameter.
class MenuBar : public GuiFrame, public ::testing::WithParamInterface<BarCase> {};

TEST_P(MenuBar, PathsBuildTheMenus) {
    ASSERT_EQ(RunScript(GetParam().script), 0);
    EXPECT_EQ(describe(bar()), GetParam().bar);
    // An empty stack shows that setmenuitem consumes both its path and its id.
    EXPECT_TRUE(OperandStack().empty());
}

// The last label of a path names the item and those before it the menus, which are made when
// missing. Positions count from 0: "Edit@1" lands between A and B, and "x@2" goes in before c.
// Once a line feed occurs in the path it alone separates, so "View\nZoom>In" is one item labelled
// "Zoom>In" in View.
INSTANTIATE_TEST_SUITE_P(
    Paths, MenuBar,
    ::testing::Values(
        BarCase{"NewTitleAppends", "(File>New) 100 setmenuitem (Help>About) 900 setmenuitem",
                "File[New#100] Help[About#900]"},
        BarCase{"SamePathTwiceKeepsOneItemWithTheNewId",
                "(File>Open\tCtrl+O) 101 setmenuitem (File>Open\tCtrl+O) 102 setmenuitem",
                "File[Open\tCtrl+O#102]"},
        BarCase{"TitlePositionInsertsAmongMenus",
                "(A>a) 1 setmenuitem (B>b) 2 setmenuitem (C>c) 3 setmenuitem (Edit@1>Undo) 4 setmenuitem",
                "A[a#1] Edit[Undo#4] B[b#2] C[c#3]"},
        BarCase{"SeparatorEachTime", "(File>New) 1 setmenuitem (File>-) 0 setmenuitem (File>-) 0 setmenuitem",
                "File[New#1,-,-]"},
        BarCase{"TitleAloneClearsTheMenu", "(File>New) 1 setmenuitem (File>Open) 2 setmenuitem (File) 0 setmenuitem",
                "File[]"},
        BarCase{"PlainItemBecomesASubmenu",
                "(File>Recent) 7 setmenuitem (File>Recent>a.tex) 8 setmenuitem (File>Recent>b.tex) 9 setmenuitem",
                "File[Recent{a.tex#8,b.tex#9}]"},
        BarCase{"LabelWithPositionMarkIsInsertedThere",
                "(F>a) 1 setmenuitem (F>b) 2 setmenuitem (F>c) 3 setmenuitem (F>x@2) 4 setmenuitem",
                "F[a#1,b#2,x#4,c#3]"},
        BarCase{"PositionMarkAloneContinuesInThatItem",
                "(F>Sub>one) 1 setmenuitem (F>@0>two) 2 setmenuitem", "F[Sub{one#1,two#2}]"},
        BarCase{"LineFeedSeparatesWhenPresent", "(View\nZoom>In) 5 setmenuitem", "View[Zoom>In#5]"},
        BarCase{"MnemonicsStayInTheLabel", "(&File>&Save) 3 setmenuitem (&File>&Save) 4 setmenuitem",
                "&File[&Save#4]"}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST_F(MenuBar, AcceleratorAfterTabBindsTheKey) {
    ASSERT_EQ(RunScript("(File>Open\tCtrl+O) 101 setmenuitem"), 0);
    wxMenuItem* item = bar()->FindItem(101);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetItemLabelText(), "Open");
    wxAcceleratorEntry* accel = item->GetAccel();
    ASSERT_NE(accel, nullptr);
    EXPECT_EQ(accel->GetKeyCode(), 'O');
    EXPECT_EQ(accel->GetFlags(), wxACCEL_CTRL);
    delete accel;
}

struct StateCase {
    const char* name;
    const char* script;
    const char* bar;
    // An empty message means that nothing is checked, not that the change has to be silent.
    const char* message;  // posted by the change, or empty
};

class MenuState : public GuiFrame, public ::testing::WithParamInterface<StateCase> {};

TEST_P(MenuState, ItemsChangeById) {
    ASSERT_EQ(RunScript("(File>Open) 101 setmenuitem (File>Sub>Deep) 102 setmenuitem"), 0);
    // Marked after the menus are built, so that only messages from the change itself can satisfy
    // the case.
    MarkMessages();
    ASSERT_EQ(RunScript(GetParam().script), 0);
    EXPECT_EQ(describe(bar()), GetParam().bar);
    if (*GetParam().message) {
        EXPECT_TRUE(PostedSinceMark(GetParam().message)) << GetParam().message;
    }
}

// The id is the top operand, with the flag or the new label below it. An unknown id posts a
// warning and leaves the bar alone, yet the script still ends with error id 0. Deleting the only
// item of a submenu leaves the submenu in place, empty.
INSTANTIATE_TEST_SUITE_P(
    ById, MenuState,
    ::testing::Values(
        StateCase{"CheckTurnsAPlainItemIntoACheckItem", "true 101 checkmenuitem",
                  "File[Open#101*,Sub{Deep#102}]", ""},
        StateCase{"UncheckKeepsItCheckable", "true 101 checkmenuitem false 101 checkmenuitem",
                  "File[Open#101+,Sub{Deep#102}]", ""},
        StateCase{"CheckInASubmenu", "true 102 checkmenuitem", "File[Open#101,Sub{Deep#102*}]", ""},
        StateCase{"CheckUnknownId", "true 999 checkmenuitem", "File[Open#101,Sub{Deep#102}]",
                  "WARNING: Can't find menu item code in menu ..."},
        StateCase{"Disable", "0 101 enablemenuitem", "File[Open#101!,Sub{Deep#102}]", ""},
        StateCase{"DisableThenEnable", "0 101 enablemenuitem 1 101 enablemenuitem",
                  "File[Open#101,Sub{Deep#102}]", ""},
        StateCase{"EnableUnknownId", "0 999 enablemenuitem", "File[Open#101,Sub{Deep#102}]",
                  "WARNING: attempt to enable item which doesn't exist id=999, flag=0"},
        StateCase{"Relabel", "(Open...\tCtrl+O) 101 modifymenuitem", "File[Open...\tCtrl+O#101,Sub{Deep#102}]", ""},
        StateCase{"Delete", "102 deletemenuitem", "File[Open#101,Sub{}]", ""}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST_F(MenuState, DeleteAlsoEmptiesContextMenusOfThatId) {
    // Items a and c share id 55 under different labels, so both exist; the single delete has to
    // remove both and keep b, which shows that it does not stop at the first match.
    ASSERT_EQ(RunScript("(>Del>a) 55 setmenuitem (>Del>b) 56 setmenuitem (>Del>c) 55 setmenuitem"), 0);
    ASSERT_EQ(RunScript("55 deletemenuitem"), 0);
    ASSERT_NE(FindContextMenu("Del"), nullptr);
    EXPECT_EQ(describe(FindContextMenu("Del")), "b#56");
}

struct LabelCase {
    const char* name;
    const char* script;
    std::vector<std::string> stack;
};

class MenuLabel : public GuiFrame, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(MenuLabel, ComesBackInTheBuffer) {
    // Both a menu bar item and a context menu item are set up first, since getmenuitem looks ids
    // up in both places.
    ASSERT_EQ(RunScript("(File>Open\tCtrl+O) 101 setmenuitem (>Pop>Paste) 301 setmenuitem " +
                        std::string(GetParam().script)),
              0);
    EXPECT_EQ(OperandStack(), GetParam().stack);
}

// The buffer's size limits the label in bytes, and the string returned is as long as the text that
// fitted. "\xc3\x96" is one character of two bytes in UTF-8: a buffer of 1 cannot hold it whole
// and gives an empty string, a buffer of 2 gives just that character.
INSTANTIATE_TEST_SUITE_P(
    Buffers, MenuLabel,
    ::testing::Values(LabelCase{"MenuBarItem", "101 64 string getmenuitem", {"(Open\tCtrl+O)"}},
                      LabelCase{"CutToTheBuffer", "101 4 string getmenuitem", {"(Open)"}},
                      LabelCase{"CutBeforeAPartCharacter", "(File>\xc3\x96l) 102 setmenuitem 102 1 string getmenuitem", {"()"}},
                      LabelCase{"CutAfterAWholeCharacter", "(File>\xc3\x96l) 102 setmenuitem 102 2 string getmenuitem", {"(\xc3\x96)"}},
                      LabelCase{"ContextMenuItem", "301 64 string getmenuitem", {"(Paste)"}},
                      LabelCase{"UnknownIdGivesNothing", "999 8 string getmenuitem", {"()"}}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST_F(GuiFrame, ChosenMenuItemReachesTheScriptAsMenuEvent) {
    ASSERT_EQ(RunScript("(File>Save) 103 setmenuitem"), 0);
    wxMenuItem* item = bar()->FindItem(103);
    ASSERT_NE(item, nullptr);
    MarkMessages();
    wxPostEvent(frame_, wxCommandEvent(wxEVT_MENU, item->GetId()));
    wxTheApp->ProcessPendingEvents();
    std::vector<std::string> events;
    for (const std::string& line : MessagesSinceMark())
        if (line.rfind("EVENT ", 0) == 0) events.push_back(line);
    // Comparing the whole list also fails when the choice is reported twice; other lines in the
    // ring have been filtered out above.
    EXPECT_EQ(events, std::vector<std::string>{"EVENT Menu 103 Preview"});
}

// The popups trackmenu asks for, instead of a modal menu.
struct Popup {
    wxWindow* window;
    wxMenu* menu;
    wxPoint where;
};
// Kept at file level because record_popup is a plain function without a test object to write to.
// The menu pointers are good only until the fixture deletes the context menus, so SetUp empties
// the list before each test.
std::vector<Popup> popups;
void record_popup(wxWindow* window, wxMenu* menu, const wxPoint& where) { popups.push_back({window, menu, where}); }

class ContextMenus : public GuiFrame {
protected:
    void SetUp() override {
        GuiFrame::SetUp();
        popups.clear();
        before_ = Menu_SetPopup(record_popup);
    }
    // The popup function and the anchor are global, so both are reset here; otherwise the next
    // test would inherit them. The base class goes last, as it destroys the frame and the menus.
    void TearDown() override {
        Menu_SetPopup(before_);
        Shell_Events.anchor = CaretAnchor{};
        GuiFrame::TearDown();
    }
    MenuPopup before_ = nullptr;
};

TEST_F(ContextMenus, PathWithLeadingSeparatorBuildsANamedMenu) {
    ASSERT_EQ(RunScript("(>Text>Cut\tCtrl+X) 201 setmenuitem (>Text>Copy) 202 setmenuitem "
                        "(>Text>More>Upper) 203 setmenuitem"),
              0);
    ASSERT_NE(FindContextMenu("Text"), nullptr);
    EXPECT_EQ(describe(FindContextMenu("Text")), "Cut\tCtrl+X#201,Copy#202,More{Upper#203}");
    // The path starts with the separator, so its first label is empty, and the next one, "Text",
    // names the context menu instead of a title in the bar.
    EXPECT_EQ(describe(bar()), "") << "a context menu never reaches the menu bar";
    EXPECT_EQ(FindContextMenu("text"), nullptr) << "names are compared exactly";
}

TEST_F(ContextMenus, TrackmenuPopsTheNamedMenuAtTheAnchor) {
    ASSERT_EQ(RunScript("(>Pop>Paste) 301 setmenuitem"), 0);
    frame_->Show();
    // The fields are the side, then left, right, top and bottom in screen coordinates. Side 1 asks
    // for the lower left corner, here (40, 116).
    Shell_Events.anchor = CaretAnchor{1, 40, 48, 100, 116};
    MarkMessages();
    ASSERT_EQ(RunScript("(Pop) 0 trackmenu"), 0);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].menu, FindContextMenu("Pop"));
    EXPECT_EQ(popups[0].window, frame_);
    // The popup's position is relative to the frame's client area, so it is turned back into
    // screen coordinates before it is compared with the anchor.
    EXPECT_EQ(frame_->ClientToScreen(popups[0].where), wxPoint(40, 116)) << "at the caret's lower left";
    EXPECT_TRUE(PostedSinceMark("Tracking PopUp Menu: Pop"));
}

// Keys typed before the menu opens are dropped, each one told, rather
// than reaching the menu or the window after it.
TEST_F(ContextMenus, TrackmenuDropsTheKeysTypedBeforeItsMenuOpens) {
    ASSERT_EQ(RunScript("(>Pop>Paste) 301 setmenuitem"), 0);
    frame_->Show();
    std::string why;
    // The key presses are left waiting in the queue here, so that trackmenu is the one to find
    // them.
    ASSERT_TRUE(pellix::testing::Press_Keys_In(frame_, {"a", "b"}, &why)) << why;
    MarkMessages();
    ASSERT_EQ(RunScript("(Pop) 0 trackmenu"), 0);
    ASSERT_EQ(popups.size(), 1u);
    int flushed = 0;
    for (const std::string& line : MessagesSinceMark())
        flushed += line.find("INFO: trackmenu flushed key: msg=100, wParam=41,") != std::string::npos ||
                   line.find("INFO: trackmenu flushed key: msg=100, wParam=42,") != std::string::npos;
    EXPECT_EQ(flushed, 2) << "a press of A and of B";
}

// The toolkit would wait for ever for a menu over a window that is not
// on the screen.
TEST_F(ContextMenus, TrackmenuOverAHiddenFramePopsNothing) {
    ASSERT_EQ(RunScript("(>Pop>Paste) 301 setmenuitem"), 0);
    // The fixture makes the frame without showing it; the test relies on that and checks it first.
    ASSERT_FALSE(frame_->IsShown());
    MarkMessages();
    ASSERT_EQ(RunScript("(Pop) 0 trackmenu"), 0);
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(PostedSinceMark("WARNING: PopUp Menu over a hidden window is not shown: Pop"));
    EXPECT_FALSE(PostedSinceMark("Tracking PopUp Menu"));
}

TEST_F(ContextMenus, TrackmenuOfAnUnknownNamePopsNothing) {
    MarkMessages();
    ASSERT_EQ(RunScript("(Nowhere) 0 trackmenu"), 0);
    EXPECT_TRUE(popups.empty());
    // The search is announced even for a name that is not found, whereas the tracking line belongs
    // to a menu that really pops up. An unknown name is no script error either.
    EXPECT_TRUE(PostedSinceMark("Searching PopUp Menu: Nowhere"));
    EXPECT_FALSE(PostedSinceMark("Tracking PopUp Menu"));
}

TEST_F(ContextMenus, TheTableHoldsAtMost128Names) {
    ASSERT_EQ(RunScript("(>Keep>Item) 11 setmenuitem"), 0);
    std::string script;
    // Starts at the present count, so the script adds just as many names as are still free. With
    // Keep alone in the table, i runs from 1 to 127 and makes 127 more menus, 128 in all.
    for (int i = ContextMenuCount(); i < MAX_CONTEXT_MENUS; ++i)
        script += "(>Fill" + std::to_string(i) + ">x) 1 setmenuitem ";
    ASSERT_EQ(RunScript(script), 0);
    ASSERT_EQ(ContextMenuCount(), MAX_CONTEXT_MENUS);
    MarkMessages();
    // The refused name posts an error message, but the run still returns 0, so a script goes on
    // after it.
    ASSERT_EQ(RunScript("(>OneTooMany>x) 1 setmenuitem"), 0);
    EXPECT_TRUE(PostedSinceMark("ERROR: Too many context menus ..."));
    EXPECT_EQ(FindContextMenu("OneTooMany"), nullptr);
    // The limit is on names, not items: with the table full, a path into a menu that already
    // exists still adds its item.
    ASSERT_EQ(RunScript("(>Keep>Other) 12 setmenuitem"), 0);
    ASSERT_NE(FindContextMenu("Keep"), nullptr);
    EXPECT_EQ(describe(FindContextMenu("Keep")), "Item#11,Other#12") << "existing menus keep working";
}

struct PointCase {
    CaretAnchor anchor;
    wxPoint mouse;
    wxPoint expected;
};

class PopupPoint : public ::testing::TestWithParam<PointCase> {};

// Menu_PopupPoint gets both the anchor and the mouse position as arguments, so these cases need
// neither a frame nor a real pointer.
TEST_P(PopupPoint, FollowsTheAnchorSide) {
    EXPECT_EQ(Menu_PopupPoint(GetParam().anchor, GetParam().mouse), GetParam().expected);
}

// The anchor {1, 10, 50, 20, 40} spans x from 10 to 50 and y from 20 to 40. With side 0 the mouse
// decides: (30, 25) is inside, so its x is kept and y becomes the bottom, 40; (60, 25) is right of
// 50, and wxDefaultPosition leaves the placing to the toolkit.
INSTANTIATE_TEST_SUITE_P(
    Sides, PopupPoint,
    ::testing::Values(PointCase{{1, 10, 50, 20, 40}, {0, 0}, {10, 40}},  // caret or top bar: lower left
                      PointCase{{2, 10, 50, 20, 40}, {0, 0}, {10, 20}},  // bottom bar: upper left
                      PointCase{{3, 10, 50, 20, 40}, {0, 0}, {50, 20}},  // left bar: upper right
                      PointCase{{4, 10, 50, 20, 40}, {0, 0}, {10, 20}},  // right bar: upper left
                      PointCase{{0, 10, 50, 20, 40}, {30, 25}, {30, 40}},  // mouse inside: below it
                      PointCase{{0, 10, 50, 20, 40}, {60, 25}, wxDefaultPosition}));  // elsewhere: the mouse

}  // namespace
