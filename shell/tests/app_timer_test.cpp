// The one-second tick: auto-save after the delay or after quiet seconds,
// and the message state the script hears about.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/buffer_file.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "lokadis/lokadis.h"
#include "shell/app_timer.h"
#include "shell/event_state.h"
#include "shell/script_events.h"
#include "shell/tests/shell_fixture.h"

namespace {

int saves = 0;
// Only counts, so the timing cases need no buffer or file; a tick that saved shows as a changed
// count.
int count_save() { return ++saves; }

class SaveTick : public ::testing::Test {
protected:
    void SetUp() override {
        saves = 0;
        // Every case starts with auto-save on and the counters at zero; the cases set the delays
        // they need themselves.
        App_Save = AppSaveTimer{1, 0, 0, 0, 0};
    }
    // Runs ticks, one script event every `every` ticks (0: none), and
    // returns the tick numbers (1-based) that saved.
    std::vector<int> run(int ticks, int every = 0) {
        std::vector<int> saved_at;
        for (int t = 1; t <= ticks; ++t) {
            const int before = saves;
            AppTimer_SaveTick(count_save);
            if (saves != before) saved_at.push_back(t);
            // The event follows the tick, so the next tick is the first that can notice it.
            if (every && t % every == 0) ScrEvent(nullptr, "Menu", 1, 0);
        }
        return saved_at;
    }
};

TEST_F(SaveTick, DelaysBelowTheirLeastAreRaised) {
    App_Save.AutoSaveDelay = 5;
    App_Save.IdleSaveDelay = 0;
    AppTimer_Start();
    EXPECT_EQ(App_Save.AutoSaveDelay, 20);
    EXPECT_EQ(App_Save.IdleSaveDelay, 1);
}

// The quiet time has to exceed the delay: one second after the first tick is not enough, two after
// the second are. Each save starts the count again, hence 2, 4 and 6.
TEST_F(SaveTick, TwoQuietSecondsSaveWithAnIdleDelayOfOne) {
    App_Save.AutoSaveDelay = 20;
    App_Save.IdleSaveDelay = 1;
    EXPECT_EQ(run(6), (std::vector<int>{2, 4, 6}));
}

TEST_F(SaveTick, ActivityPostponesTheSaveUntilTheAutoSaveDelay) {
    App_Save.AutoSaveDelay = 20;
    App_Save.IdleSaveDelay = 1;
    // An event after every tick keeps the idle counter from growing past
    // one second, so only the 21st second saves.
    EXPECT_EQ(run(25, 1), std::vector<int>{21});
}

TEST_F(SaveTick, NothingWhileAutoSaveIsOff) {
    App_Save.AutoSave = 0;
    App_Save.IdleSaveDelay = 1;
    EXPECT_TRUE(run(5).empty());
    // The idle counter does not even advance while auto-save is off, so no quiet time is stored up
    // for when it is turned on.
    EXPECT_EQ(App_Save.idle_ms, 0);
}

TEST_F(SaveTick, ModifiedSourcesReachTheDisk) {
    const std::string path = TestFolder() + "/autosaved.tex";
    std::ofstream(path) << "old\n";
    TextBuffer* b = buf_load(path.c_str());
    ASSERT_NE(b, nullptr);
    int line = 0;
    short column = 0;
    buf_inserttext(b, 0, 0, "new ", 4, &line, &column);
    ASSERT_TRUE(b->flags & BUF_MODIFIED);
    App_Save.AutoSaveDelay = 20;
    App_Save.IdleSaveDelay = 1;
    // With an idle delay of one second the first tick does not save yet; the second one writes the
    // file.
    AppTimer_SaveTick([] { return buf_saveall(1, 1); });
    AppTimer_SaveTick([] { return buf_saveall(1, 1); });
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    // A search from the end limited to position 0 tests for a prefix, so whatever follows the
    // typed text does not matter.
    EXPECT_EQ(text.str().rfind("new old", 0), 0u) << text.str();
    EXPECT_FALSE(b->flags & BUF_MODIFIED);
    // The buffers form one list for the whole process, so one left here would still be there in
    // later cases.
    buf_kill(b);
}

std::string file_text(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

std::string first_line(TextBuffer* b) {
    const LineBody* line = buf_line(b, 0);
    // The text is taken by its stored length, not up to a terminator.
    return std::string(LineBody_text(line), line->length);
}

TEST(Activation, ReloadsOnReturnAndSavesOnLeaving) {
    struct Case {
        int32_t auto_save;
        bool reloaded, saved;
    };
    for (const Case& c : {Case{1, true, true}, Case{0, false, false}}) {
        // Each round has a file of its own, so the second does not meet what the first one wrote.
        const std::string path = TestFolder() + "/activation" + std::to_string(c.auto_save) + ".tex";
        std::ofstream(path) << "on disk\n";
        TextBuffer* b = buf_load(path.c_str());
        ASSERT_NE(b, nullptr);
        App_Save = AppSaveTimer{c.auto_save, 20, 0, 1, 0};

        // Changes the file behind the loaded buffer's back; returning to the program must then
        // pick up the new text, but only with auto-save on.
        std::ofstream(path) << "changed by another program\n";
        AppTimer_Activation(true, [] { return buf_saveall(1, 1); });
        // Comparing the outcome with the expected flag checks both rounds: with auto-save off, the
        // buffer must still hold "on disk".
        EXPECT_EQ(first_line(b) == "changed by another program", c.reloaded) << first_line(b);

        int line = 0;
        short column = 0;
        buf_inserttext(b, 0, 0, "typed ", 6, &line, &column);
        AppTimer_Activation(false, [] { return buf_saveall(1, 1); });
        // With auto-save off the typed text must stay in the buffer, and the file keeps the other
        // program's line.
        EXPECT_EQ(file_text(path).rfind("typed ", 0) == 0, c.saved) << file_text(path);
        buf_kill(b);
    }
}

TEST(MessageState, SentOnceForEachChange) {
    // The last state sent outlives a case, so it is reset first. The row of zeros then sends
    // nothing, as the state is already 0.
    AppTimer_ResetMessageState();
    struct Tick {
        LKDMsgCounters counters;
        std::vector<std::string> sent;
    };
    const Tick ticks[] = {
        {{0, 0, 0, 0}, {}},
        {{1, 1, 1, 0}, {"$MessagesState 1 Preview"}},
        {{2, 2, 2, 0}, {}},  // a further warning changes nothing
        {{3, 3, 2, 1}, {"$MessagesState 2 Preview"}},
        {{3, 0, 0, 0}, {"$MessagesState 0 Preview"}},  // the messages window reset them
    };
    for (const Tick& t : ticks) {
        MarkMessages();
        AppTimer_MessageTick(&t.counters);
        EXPECT_EQ(EventsSinceMark(), t.sent);
    }
    MarkMessages();
    AppTimer_MessageTick(nullptr);
    EXPECT_TRUE(EventsSinceMark().empty()) << "no counters to watch before start-up ends";
}

// A warning posted while the engine's call pumps events (the timer ticks
// there, and script events are dropped): the state reaches the script at
// the first tick after the call, not never.
TEST(MessageState, AChangeWhileTheProgramIsBusyIsSentOnceItIsFree) {
    AppTimer_ResetMessageState();
    const LKDMsgCounters warned{1, 1, 1, 0};
    // Stands for the engine's call; it must be lowered again below, or later cases would find
    // their events dropped.
    ++Shell_Events.busy;
    MarkMessages();
    AppTimer_MessageTick(&warned);
    EXPECT_TRUE(EventsSinceMark().empty());
    --Shell_Events.busy;
    MarkMessages();
    // The counters are the same as in the busy tick, so the event can come only if that tick did
    // not record the state as sent.
    AppTimer_MessageTick(&warned);
    EXPECT_EQ(EventsSinceMark(), (std::vector<std::string>{"$MessagesState 1 Preview"}));
    MarkMessages();
    AppTimer_MessageTick(&warned);
    EXPECT_TRUE(EventsSinceMark().empty()) << "sent once";
}

}  // namespace
