// The messages window in this process: messages posted through Lokadis
// appear in the rows of the view, keys scroll it, the properties dialog
// keeps or gives back its changes, and the frame keeps its geometry.
#include "apps/messages/lks_view.h"
#include "apps/messages/lks_view_props.h"
#include "apps/messages/message_text.h"
#include "apps/messages/messages_frame.h"
#include "apps/messages/tests/wx_test_app.h"
#include "tests/wx_toolkit/modal_driver.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "lokadis/lokadis.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

namespace messages {
namespace {

using pellix::testing::Run_Wx_Events_Until;

std::wstring wide(const std::string& text) { return shown_characters(text, 0); }

class MessageWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::start_toolkit();
        frame_ = OpenFrame();
        view_ = frame_->View();
    }

    void TearDown() override {
        CloseFrame(frame_);
        wxConfigBase::Get()->DeleteAll();
    }

    static MyFrame* OpenFrame() {
        auto* frame = new MyFrame("Pellix TeX Messages Window");
        frame->Show();
        Run_Wx_Events_Until([&] { return !frame->View()->PaintedRows().empty(); });
        return frame;
    }

    static void CloseFrame(MyFrame* frame) {
        frame->Destroy();
        Run_Wx_Events_Until([] { return wxTopLevelWindows.IsEmpty(); });
    }

    // Gives the window a known size, whatever the display: 200 pixels high
    // hold about a dozen rows. A size change recounts the messages and
    // returns to the newest, so the size must settle before a test scrolls.
    void FixSize() {
        frame_->SetSize(wxSize(700, 200));
        ASSERT_TRUE(Run_Wx_Events_Until([&] {
            return view_->GetClientSize().GetHeight() <= 200 && view_->Scroll().vertical.thumb > 0 &&
                   view_->Scroll().vertical.thumb <= 200 / 8;
        }));
        auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        Run_Wx_Events_Until([&] { return std::chrono::steady_clock::now() > settled; });
    }

    // Waits until the bottom row shows `text` and the scroll bar counts all
    // stored messages (a paint for another reason may show a new message
    // before the timer has counted it).
    bool BottomRowShows(const std::string& text) {
        return Run_Wx_Events_Until([&] {
            const std::vector<PaintedRow>& rows = view_->PaintedRows();
            return !rows.empty() && rows.back().text == wide(text) &&
                   view_->Scroll().vertical.range == static_cast<int>(read_message_ring().size());
        });
    }

    const PaintedRow& RowFromBottom(std::size_t k) {
        const std::vector<PaintedRow>& rows = view_->PaintedRows();
        return rows[rows.size() - 1 - k];
    }

    MyFrame* frame_ = nullptr;
    LKSView* view_ = nullptr;
};

TEST_F(MessageWindowTest, PostedMessagesAppearNewestAtTheBottomInTheirColours) {
    LKDMessage("Scrivla: ", "INFO: run started", LKD_KIND_RUN);
    LKDMessage("Scrivla: ", "Overfull \\hbox", LKD_KIND_WARNING);
    LKDMessage("Scrivla: ", "ERROR: undefined", LKD_KIND_ERROR);
    LKDMessage("Scrivla: ", "tinted", LKD_COLOUR_KIND(0x33, 0x66, 0xCC));
    ASSERT_TRUE(BottomRowShows("Scrivla: tinted"));
    struct Expected {
        const char* text;
        Rgb colour;
    } expected[] = {{"Scrivla: tinted", {0x33, 0x66, 0xCC}},
                    {"Scrivla: ERROR: undefined", {255, 0, 0}},
                    {"Scrivla: Overfull \\hbox", {0, 255, 0}},
                    {"Scrivla: INFO: run started", {0, 0, 255}}};
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(RowFromBottom(k).text, wide(expected[k].text)) << k;
        EXPECT_EQ(RowFromBottom(k).colour, expected[k].colour) << k;
    }
}

TEST_F(MessageWindowTest, MessagesShownByAnotherPaintAreStillCounted) {
    FixSize();
    for (int i = 0; i < 30; ++i)
        LKDMessage("Exposed: ", std::to_string(i).c_str(), LKD_KIND_PLAIN);
    // A paint before the next tick (an expose, a resize) shows the new
    // messages first; the scroll bar must still come to count them all.
    view_->Refresh();
    view_->Update();
    EXPECT_TRUE(BottomRowShows("Exposed: 29"));
    EXPECT_EQ(view_->Scroll().vertical.position, view_->Scroll().vertical.last());
}

TEST_F(MessageWindowTest, HomeShowsTheOldestAndANewMessageBringsBackTheNewest) {
    FixSize();
    for (int i = 0; i < 40; ++i)
        LKDMessage("Fill: ", std::to_string(i).c_str(), LKD_KIND_PLAIN);
    ASSERT_TRUE(BottomRowShows("Fill: 39"));
    ASSERT_LT(view_->Scroll().vertical.thumb, 40);

    wxKeyEvent home(wxEVT_KEY_DOWN);
    home.m_keyCode = WXK_HOME;
    view_->GetEventHandler()->ProcessEvent(home);
    std::wstring oldest = wide(read_message_ring().back().text);
    int top = 0;
    ASSERT_TRUE(Run_Wx_Events_Until([&] {
        const std::vector<PaintedRow>& rows = view_->PaintedRows();
        // The top row may be cut by the window's edge: the oldest message
        // stands in the topmost whole row.
        top = static_cast<int>(rows.size()) - view_->Scroll().vertical.thumb;
        return top >= 0 && rows[static_cast<std::size_t>(top)].text == oldest;
    }));

    LKDMessage("Fill: ", "newest", LKD_KIND_PLAIN);
    EXPECT_TRUE(BottomRowShows("Fill: newest"));
}

TEST_F(MessageWindowTest, SeenMessagesResetTheCountersWhileFocused) {
    LKDMsgCounters* counters = LKDMsgInfo();
    frame_->Raise();
    view_->SetFocus();
    if (!Run_Wx_Events_Until([&] { return view_->HasFocus(); }, 30))
        GTEST_SKIP() << "the display gives no keyboard focus";
    LKDMessage("Focus: ", "WARNING: seen", LKD_KIND_WARNING);
    LKDMessage("Focus: ", "ERROR: seen", LKD_KIND_ERROR);
    ASSERT_TRUE(BottomRowShows("Focus: ERROR: seen"));
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return counters->warnings == 0 && counters->errors == 0; }));
    EXPECT_EQ(counters->posted, 0);
}

// A window brought forward over nothing keeps its pixels: the warnings
// it showed while another window had the focus are seen once it has the
// focus, with no later message to repaint it.
TEST_F(MessageWindowTest, WarningsShownBeforeTheFocusAreSeenWhenItComes) {
    LKDMsgCounters* counters = LKDMsgInfo();
    auto* other = new wxFrame(nullptr, wxID_ANY, "Other");
    auto* field = new wxTextCtrl(other, wxID_ANY);
    other->Show();
    other->Raise();
    field->SetFocus();
    if (!Run_Wx_Events_Until([&] { return field->HasFocus(); }, 30)) {
        other->Destroy();
        GTEST_SKIP() << "the display gives no keyboard focus";
    }
    LKDMessage("Unfocused: ", "WARNING: shown", LKD_KIND_WARNING);
    ASSERT_TRUE(BottomRowShows("Unfocused: WARNING: shown"));
    EXPECT_NE(counters->warnings, 0) << "a warning shown without the focus counted as seen";

    frame_->Raise();
    view_->SetFocus();
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return view_->HasFocus(); }, 30));
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return counters->warnings == 0; }));
    other->Destroy();
}

TEST_F(MessageWindowTest, CopyPutsAllMessagesOldestFirstWithCrLf) {
    LKDMessage("Copy: ", "first", LKD_KIND_PLAIN);
    LKDMessage("Copy: ", "caf\xC3\xA9", LKD_KIND_PLAIN);
    view_->WriteMessages(nullptr);
    wxString copied;
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    copied = data.GetText();
    std::wstring expected = wide(messages_text(read_message_ring(), "\r\n"));
    // The toolkit may hand line ends back as they were or as plain LF.
    copied.Replace("\r\n", "\n");
    wxString wanted(expected);
    wanted.Replace("\r\n", "\n");
    EXPECT_EQ(copied, wanted);
    EXPECT_TRUE(copied.EndsWith(L"Copy: first\nCopy: caf\u00E9\n"));
}

// Scroll-bar and wheel events on a view of 60 messages, starting from its
// end (position `last`).
struct ScrollEventCase {
    const char* name;
    std::function<void(LKSView*)> send;
    std::function<int(const ScrollAxis&)> expected;
    friend void PrintTo(const ScrollEventCase& c, std::ostream* os) { *os << c.name; }
};

void send_scroll(LKSView* view, wxEventType type, int position = 0) {
    wxScrollWinEvent event(type, position, wxVERTICAL);
    event.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(event);
}

void send_wheel(LKSView* view, int rotation, int lines) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = lines;
    event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    view->GetEventHandler()->ProcessEvent(event);
}

class ScrollEventTest : public MessageWindowTest, public ::testing::WithParamInterface<ScrollEventCase> {};

TEST_P(ScrollEventTest, MovesTheRows) {
    const ScrollEventCase& c = GetParam();
    FixSize();
    for (int i = 0; i < 60; ++i)
        LKDMessage("Scroll: ", std::to_string(i).c_str(), LKD_KIND_PLAIN);
    ASSERT_TRUE(BottomRowShows("Scroll: 59"));
    const ScrollAxis& vertical = view_->Scroll().vertical;
    ASSERT_GT(vertical.last(), 10);
    ASSERT_EQ(vertical.position, vertical.last());
    c.send(view_);
    EXPECT_EQ(vertical.position, c.expected(vertical));
    // The rows follow: the bottom row shows the message that many places
    // older than the newest.
    int older = vertical.last() - vertical.position;
    std::wstring wanted = wide(read_message_ring()[static_cast<std::size_t>(older)].text);
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return view_->PaintedRows().back().text == wanted; }));
}

INSTANTIATE_TEST_SUITE_P(
    Events, ScrollEventTest,
    ::testing::Values(
        ScrollEventCase{"BarTop", [](LKSView* v) { send_scroll(v, wxEVT_SCROLLWIN_TOP); },
                        [](const ScrollAxis&) { return 0; }},
        ScrollEventCase{"BarLineUp", [](LKSView* v) { send_scroll(v, wxEVT_SCROLLWIN_LINEUP); },
                        [](const ScrollAxis& a) { return a.last() - 1; }},
        ScrollEventCase{"BarPageUp", [](LKSView* v) { send_scroll(v, wxEVT_SCROLLWIN_PAGEUP); },
                        [](const ScrollAxis& a) { return std::max(0, a.last() - a.thumb); }},
        ScrollEventCase{"BarThumbTrack", [](LKSView* v) { send_scroll(v, wxEVT_SCROLLWIN_THUMBTRACK, 7); },
                        [](const ScrollAxis&) { return 7; }},
        ScrollEventCase{"BarThumbPastTheEnd", [](LKSView* v) { send_scroll(v, wxEVT_SCROLLWIN_THUMBRELEASE, 9999); },
                        [](const ScrollAxis& a) { return a.last(); }},
        ScrollEventCase{"WheelHalfNotchesAddUp",
                        [](LKSView* v) {
                            send_wheel(v, 60, 3);
                            send_wheel(v, 60, 3);
                        },
                        [](const ScrollAxis& a) { return a.last() - 3; }},
        ScrollEventCase{"WheelHalfNotchAloneStays", [](LKSView* v) { send_wheel(v, 60, 3); },
                        [](const ScrollAxis& a) { return a.last(); }},
        ScrollEventCase{"WheelByPages", [](LKSView* v) { send_wheel(v, 120, -1); },
                        [](const ScrollAxis& a) { return std::max(0, a.last() - a.thumb); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageWindowTest, CloseFromTheViewMenuClosesTheFrame) {
    bool destroyed = false;
    frame_->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        destroyed = event.GetEventObject() == frame_;
        event.Skip();
    });
    wxCommandEvent close(wxEVT_MENU, kCloseCommand);
    close.SetEventObject(view_);
    view_->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(Run_Wx_Events_Until([&] { return destroyed; }));
    frame_ = OpenFrame();
    view_ = frame_->View();
}

// Every item of the view's context menu, opened with a real right click
// and chosen by its keys, and what the user then sees: the messages in the
// clipboard, the Save dialog asking before it replaces a file, the
// properties dialog, the window closed. A menu without the item, or an
// item that does another command, fails its row.
TEST_F(MessageWindowTest, EveryItemOfTheViewsContextMenuDoesItsCommand) {
    LKDMessage("Menu: ", "the message to copy", LKD_KIND_PLAIN);
    ASSERT_TRUE(BottomRowShows("Menu: the message to copy"));
    pellix::testing::File_Dialog_Recorder file_dialogs;
    bool closed = false;
    frame_->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        closed |= event.GetEventObject() == frame_;
        event.Skip();
    });
    std::string properties_title;
    using Step = pellix::testing::Modal_Driver::Step;
    struct MenuCase {
        std::vector<std::string> keys;
        const char* effect;
        std::vector<Step> dialog;  // what the user does in the dialog the item opens
        std::function<bool()> seen;
    } cases[] = {
        // Two items begin with C: the letter goes to the first, Return
        // chooses it.
        {{"c", "Return"}, "copies the messages", {},
         [&] { return pellix::testing::Clipboard_Text().find("Menu: the message to copy") != std::string::npos; }},
        {{"s"}, "asks where to save the messages, before a file is replaced", {},
         [&] {
             return file_dialogs.asked.size() == 1 && file_dialogs.asked[0].title == "Choose file to save Messages" &&
                    file_dialogs.asked[0].save_asking_before_a_replace;
         }},
        {{"p"}, "opens the properties",
         {pellix::testing::Close_With_Escape(wxCLASSINFO(LKSView_Props), &properties_title)},
         [&] { return !properties_title.empty() && !pellix::testing::Shown_Modal_Dialog(); }},
        {{"c", "c", "Return"}, "closes the window", {}, [&] { return closed; }},
    };
    int place = 0;
    for (const MenuCase& c : cases) {
        pellix::testing::Modal_Driver dialog(c.dialog);
        std::string why;
        // Each click at a place of its own: two at one place are a
        // double click, which opens no menu.
        ASSERT_TRUE(pellix::testing::Choose_From_Context_Menu(view_, 40 + 12 * place++, 40, c.keys, &why))
            << c.keys[0] << ": " << why;
        EXPECT_TRUE(Run_Wx_Events_Until(c.seen, 30)) << c.keys[0] << " " << c.effect;
        EXPECT_FALSE(dialog.Timed_Out()) << c.keys[0] << ": " << dialog.Waiting_For() << " was left open";
    }
    // Its handler writes into this test.
    if (!closed)
        frame_->Destroy();
    Run_Wx_Events_Until([&] { return closed; });
    frame_ = OpenFrame();
    view_ = frame_->View();
}

// Runs `drive` inside the properties dialog's modal loop; returns the
// dialog's result.
int RunProperties(LKSView* view, const std::function<void(LKSView_Props&)>& drive) {
    LKSView_Props dialog(view);
    wxTheApp->CallAfter([&] { drive(dialog); });
    return dialog.ShowModal();
}

void PickColour(LKSView_Props& dialog, int entry, const wxColour& colour) {
    auto* picker = wxDynamicCast(dialog.FindWindow(kFirstColourPicker + entry), wxColourPickerCtrl);
    ASSERT_NE(picker, nullptr);
    picker->SetColour(colour);
    wxColourPickerEvent changed(picker, picker->GetId(), colour);
    dialog.GetEventHandler()->ProcessEvent(changed);
}

void Click(LKSView_Props& dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    dialog.GetEventHandler()->ProcessEvent(click);
}

TEST_F(MessageWindowTest, PropertiesCancelGivesBackTheColoursAndStoresNothing) {
    ColourTable before = view_->Colours();
    Rgb while_open{};
    int result = RunProperties(view_, [&](LKSView_Props& dialog) {
        PickColour(dialog, 4, wxColour(1, 2, 3));
        PickColour(dialog, 0, wxColour(40, 40, 40));
        while_open = view_->Colours()[4];
        Click(dialog, kPropsCancel);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(while_open, (Rgb{1, 2, 3}));
    EXPECT_EQ(view_->Colours(), before);
    EXPECT_FALSE(wxConfigBase::Get()->HasEntry("/LKSView/Color4"));
    EXPECT_FALSE(wxConfigBase::Get()->HasEntry("/LKSView/Color0"));
    EXPECT_FALSE(wxConfigBase::Get()->HasEntry("/LKSView/Font"));
}

TEST_F(MessageWindowTest, PropertiesOkKeepsTheColoursForTheNextWindow) {
    int result = RunProperties(view_, [&](LKSView_Props& dialog) {
        PickColour(dialog, 5, wxColour(9, 8, 7));
        Click(dialog, kPropsOk);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(wxConfigBase::Get()->ReadLong("/LKSView/Color5", -1), 0x090807);
    wxString font;
    EXPECT_TRUE(wxConfigBase::Get()->Read("/LKSView/Font", &font));

    CloseFrame(frame_);
    frame_ = OpenFrame();
    view_ = frame_->View();
    EXPECT_EQ(view_->Colours()[5], (Rgb{9, 8, 7}));
    EXPECT_EQ(view_->MessageFont().GetNativeFontInfoDesc(), font);
    LKDMessage("Kept: ", "ERROR: in the kept colour", LKD_KIND_ERROR);
    ASSERT_TRUE(BottomRowShows("Kept: ERROR: in the kept colour"));
    EXPECT_EQ(RowFromBottom(0).colour, (Rgb{9, 8, 7}));
}

TEST_F(MessageWindowTest, UnreadableSavedSettingsLeaveTheDefaults) {
    CloseFrame(frame_);
    wxConfigBase::Get()->Write("/LKSView/Font", "\x01not a font;;;");
    frame_ = OpenFrame();
    view_ = frame_->View();
    EXPECT_TRUE(view_->MessageFont().IsOk());
    EXPECT_EQ(view_->Colours(), default_colour_table());
}

TEST_F(MessageWindowTest, GeometryIsWrittenBackAndANarrowOneWidened) {
    wxConfigBase* store = wxConfigBase::Get();
    CloseFrame(frame_);
    store->Write("/MainFrame/x", 20);
    store->Write("/MainFrame/y", 30);
    store->Write("/MainFrame/w", 300);
    store->Write("/MainFrame/h", 250);
    frame_ = OpenFrame();
    EXPECT_EQ(frame_->GetSize(), wxSize(600, 250));
    CloseFrame(frame_);
    EXPECT_EQ(store->ReadLong("/MainFrame/w", -1), 600);
    EXPECT_EQ(store->ReadLong("/MainFrame/h", -1), 250);
    frame_ = OpenFrame();
    view_ = frame_->View();
}

}  // namespace
}  // namespace messages
