// The "PLX:Message" window: made by its class name, its palette from the
// user's INI, which messages its lines show, its refresh and its delay.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "lokadis/lokadis.h"
#include "lokadis/message_window/message_window.h"
#include "tests/gtest_main/case_world.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

class Toolkit : public ::testing::Environment {
public:
    void SetUp() override {
        pellix::testing::Start_Wx_Toolkit("lokadis_message_window_tests");
    }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new Toolkit);

// Each case counts and shows the messages of a store of its own: run
// whole, the store of one process would hold those of the cases before.
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld(LKDDetach);

// Every message in the store, newest first, one a line: what else posted
// when a test finds more than it made.
std::string stored_messages() {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    std::string all;
    for (int i = 0; i < n; ++i) all += std::string(texts[i]) + "\n";
    return all;
}

class MessageWindow : public ::testing::Test {
protected:
    // A window of the class, made by its name, 20 lines high.
    PLXMessageWindow* make_window() {
        frame_ = new wxFrame(nullptr, wxID_ANY, "messages", wxDefaultPosition, wxSize(800, 900));
        // A second child, so that the frame does not stretch the window.
        new wxWindow(frame_, wxID_ANY, wxPoint(700, 0), wxSize(10, 10));
        wxObject* object = wxCreateDynamicObject(PLX_MESSAGE_CLASS);
        auto* window = dynamic_cast<PLXMessageWindow*>(object);
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        window->Create(frame_);
        frame_->Show();
        return window;
    }
    void size_for_lines(PLXMessageWindow* window, int lines) {
        const int scrollbar = window->GetSize().y - window->GetClientSize().y;
        window->SetSize(0, 0, 600, lines * window->LineHeight() + window->LineHeight() / 2 + scrollbar);
        for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
        wxSizeEvent size(window->GetSize());
        window->GetEventHandler()->ProcessEvent(size);
    }
    void TearDown() override {
        if (frame_) frame_->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxFrame* frame_ = nullptr;
};

TEST(MessagePaletteFromIni, ClrKeysReplaceAndAddEntries) {
    LKDetValue("Messages", "Clr2", "10,20,30");
    LKDetValue("Messages", "Clr6", "1,2,3");
    LKDetValue("Messages", "Clr7", "4,5,6");
    LKDetValue("Messages", "Clr9", "7,8,9");  // after the gap at 8: not read
    MessagePalette palette;
    palette.Load();
    EXPECT_EQ(palette.size(), 8);
    EXPECT_EQ(palette.at(2), (MessageRgb{10, 20, 30}));
    EXPECT_EQ(palette.at(3), (MessageRgb{128, 64, 64}));  // kept
    EXPECT_EQ(palette.at(7), (MessageRgb{4, 5, 6}));
    MessageRgb colour;
    EXPECT_FALSE(Parse_Message_Rgb("1,2", &colour));
    EXPECT_FALSE(Parse_Message_Rgb("1,2,300", &colour));
    EXPECT_FALSE(Parse_Message_Rgb("1,2,3x", &colour));
}

TEST(MessageRows, TheLastRunSharesTheNewestMessagesPrefix) {
    const std::vector<std::string> newest_first = {"Scrivla: b", "Scrivla: a", "Marlet: x", "Scrivla: old"};
    EXPECT_EQ(Last_Run(newest_first), (std::vector<std::string>{"Scrivla: b", "Scrivla: a"}));
    EXPECT_EQ(Last_Run({"no colon", "Marlet: x"}).size(), 2u);
    EXPECT_EQ(Messages_Text({"new", "old"}), "old\nnew\n");
}

TEST_F(MessageWindow, FiveMessagesFillTheBottomLinesNewestLast) {
    for (int i = 0; i < 5; ++i) LKDMessage("T: ", ("m" + std::to_string(i)).c_str(), LKD_KIND_PLAIN);
    PLXMessageWindow* window = make_window();
    ASSERT_NE(window, nullptr);
    // Room for more than the store holds: the five and what Lokadis posted
    // while it built the store for this process.
    size_for_lines(window, 40);
    ASSERT_EQ(window->VisibleLines(), 40);
    // At the end of the range the bottom line shows the newest message and
    // each line up an older one, with empty lines above.
    ASSERT_LE(LKDMsgInfo()->stored, 40) << stored_messages();
    EXPECT_EQ(window->Vertical().range, 1);
    EXPECT_EQ(window->Vertical().position, window->Vertical().range);
    EXPECT_EQ(Message_At_Bottom(window->Vertical()), 0);
}

TEST_F(MessageWindow, ANewMessageBringsAScrolledViewBackAtTheNextTick) {
    for (int i = 0; i < 60; ++i) LKDMessage("T: ", ("m" + std::to_string(i)).c_str(), LKD_KIND_PLAIN);
    PLXMessageWindow* window = make_window();
    ASSERT_NE(window, nullptr);
    size_for_lines(window, 20);
    window->ScrollVertical(3);
    LKDMsgInfo()->posted = 0;
    window->Tick();
    EXPECT_EQ(window->Vertical().position, 3);  // nothing new: it stays
    LKDMessage("T: ", "new", LKD_KIND_PLAIN);
    window->Tick();
    EXPECT_EQ(window->Vertical().position, window->Vertical().range);
    EXPECT_EQ(window->Vertical().range, LKDMsgInfo()->stored - 20);
}

TEST_F(MessageWindow, ChoosingADelayStoresItAndRunsTheTimerAtIt) {
    PLXMessageWindow* window = make_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Delay(), 100);
    EXPECT_TRUE(window->PopupMenu_()->FindItem(1100)->IsChecked());
    window->RunCommand(1250);
    EXPECT_EQ(window->Delay(), 250);
    EXPECT_EQ(window->TimerInterval(), 250);
    ASSERT_NE(LKDValue("Messages", "DELAY"), nullptr);
    EXPECT_STREQ(LKDValue("Messages", "DELAY"), "250");
    EXPECT_TRUE(window->PopupMenu_()->FindItem(1250)->IsChecked());
    EXPECT_FALSE(window->PopupMenu_()->FindItem(1100)->IsChecked());
}

}  // namespace
