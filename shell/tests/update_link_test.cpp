// What the update step tells the typesetting link: edits of a TeX input
// buffer from their first line, and where the caret is in logical lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "shell/event_state.h"
#include "shell/script_events.h"
#include "shell/update_step.h"
#include "shell/tests/shell_fixture.h"

namespace {

// The fakes below append here in call order, so a test checks which callbacks ran and in what
// sequence.
std::vector<std::string> calls;

bool buffer_changed(TextBuffer* buffer) {
    calls.push_back("changed from " + std::to_string(buffer->firstmodline));
    // The update step hands this result on to caret_moved as its invalidated argument.
    return true;
}

int caret_moved(Viewport*, int line, int column, bool selection_changed, bool invalidated) {
    calls.push_back("caret " + std::to_string(line) + ":" + std::to_string(column) +
                    (selection_changed ? " selection" : "") + (invalidated ? " invalidated" : ""));
    // Nonzero means a place was found; update() returns it for a TeX input view.
    return 1;
}

void restart() { calls.push_back("restart"); }

class UpdateLink : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        Shell_SetPreviewLink(ShellPreviewLink{restart, buffer_changed, caret_moved, nullptr});
        buffer_ = buf_create("/tmp/link.tex");
        const char* text = "first\nsecond\nthird\n";
        int line = 0;
        short column = 0;
        buf_inserttext(buffer_, 0, 0, text, static_cast<int>(std::strlen(text)), &line, &column);
        buffer_->flags |= BUF_TEXINPUT;
        view_ = buf_attachview(buffer_, 16);
        view_->rows = 20;
        view_->columns = 80;
        // As drawn: no scrolling or selection change pending.
        for (int32_t& p : view_->painted) p = 0;
    }
    void TearDown() override {
        // Puts an empty link back so that later tests do not write into calls.
        Shell_SetPreviewLink(ShellPreviewLink{});
        // As closing the view's window does: events of this view made it the
        // one the page's keys go to.
        if (Shell_Events.main_source_view == view_) Shell_Events.main_source_view = nullptr;
        buf_kill(buffer_);
    }
    TextBuffer* buffer_ = nullptr;
    Viewport* view_ = nullptr;
};

TEST_F(UpdateLink, AnEditInvalidatesFromItsFirstLine) {
    view_->cursor = TextPos{2, 3};
    buffer_->firstmodline = 1;
    EXPECT_EQ(update(view_), 1);
    // The caret is reported 1-based, so cursor {2, 3} becomes 3:4; the buffer's change comes first
    // because its result feeds caret_moved.
    EXPECT_EQ(calls, (std::vector<std::string>{"changed from 1", "caret 3:4 invalidated"}));
}

TEST_F(UpdateLink, AnEventWithoutEditsOnlyMovesTheCaret) {
    view_->cursor = TextPos{1, 0};
    view_->regionend = TextPos{1, 2};
    ScrEvent(view_, "Menu", 1, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"caret 2:1 selection"}));
}

TEST_F(UpdateLink, AnotherBufferIsNoBusinessOfTheLink) {
    // With the flag cleared update() does not reach the link, although firstmodline 0 marks an
    // edit.
    buffer_->flags &= ~BUF_TEXINPUT;
    buffer_->firstmodline = 0;
    EXPECT_EQ(update(view_), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(UpdateLink, ARestartAskedDuringAnEventFollowsItsUpdate) {
    // update() takes a restart request outside its view check, so a null view does not hold it
    // back.
    ScrEvent(nullptr, "AskRestart", 0);
    EXPECT_EQ(calls, std::vector<std::string>{"restart"});
    calls.clear();
    ScrEvent(nullptr, "Menu", 1, 1);
    EXPECT_TRUE(calls.empty()) << "the request does not outlive its event";
}

}  // namespace
