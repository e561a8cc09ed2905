// The status bar fields and the script's state handlers after an event.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor/editing.h"
#include "editor/line_body.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "ps/dict.h"
#include "ps/opstack.h"
#include "shell/event_state.h"
#include "shell/status_update.h"
#include "shell/tests/shell_fixture.h"

namespace {

using Lines = std::vector<std::string>;

std::map<int, std::string> fields;
void record_field(int id, const char* text) { fields[id] = text; }

class StatusUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ShellWindowHooks hooks{};
        hooks.status_text = record_field;
        Shell_SetWindowHooks(hooks);
        updateStatusBar(nullptr);  // every state off, whatever ran before
        buffer_ = buf_create("/tmp/status.tex");
        view_ = buf_attachview(buffer_, 16);
        fields.clear();
    }
    void TearDown() override {
        buf_kill(buffer_);
        updateStatusBar(nullptr);
        Shell_SetWindowHooks(ShellWindowHooks{});
    }
    TextBuffer* buffer_ = nullptr;
    Viewport* view_ = nullptr;
};

TEST_F(StatusUpdate, HandlersHearEachChangeOnceInTableOrder) {
    view_->regionend = TextPos{0, 3};
    buffer_->flags |= BUF_MODIFIED;
    MarkMessages();
    updateStatusBar(view_);
    EXPECT_EQ(EventsSinceMark("STATE "), (Lines{".File true", ".Select true", ".Save true", ".SaveAll true"}));

    MarkMessages();
    updateStatusBar(view_);
    EXPECT_TRUE(EventsSinceMark("STATE ").empty()) << "nothing changed";

    buffer_->flags &= ~BUF_MODIFIED;
    MarkMessages();
    updateStatusBar(view_);
    EXPECT_EQ(EventsSinceMark("STATE "), (Lines{".Save false", ".SaveAll false"}));
}

TEST_F(StatusUpdate, WhatAHandlerLeavesBehindIsRemovedAndReported) {
    PS_ResetStacks();
    PS_push_int(1);
    const int depth = PS_dictcount;
    view_->regionend = TextPos{0, 3};
    MarkMessages();
    updateStatusBar(view_);
    EXPECT_TRUE(PostedSinceMark("ERROR: Remove garbage returned by handler: .Select"));
    EXPECT_EQ(PS_ocount, 1);
    EXPECT_EQ(PS_dictcount, depth);
}

TEST_F(StatusUpdate, FieldsShowPositionAndMode) {
    struct Case {
        uint32_t flags;
        const char* mode;
    };
    // Read-only wins over modified, modified over saved. A mode is only
    // written when it changes, so the cases start from "Edit".
    updateStatusBar(view_);
    for (const Case& c : {Case{BUF_READONLY | BUF_MODIFIED, "View"}, Case{BUF_MODIFIED | 0x01, "Modified"},
                          Case{0x01, "Saved"}, Case{0, "Edit"}}) {
        buffer_->flags = c.flags;
        view_->cursor = TextPos{4, 2};
        updateStatusBar(view_);
        EXPECT_EQ(fields[301], "1:3") << "an empty buffer has one line";
        EXPECT_EQ(fields[303], c.mode);
    }
    updateStatusBar(nullptr);
    EXPECT_EQ(fields[301], "");
    EXPECT_EQ(fields[303], "");
}

// A logical line wrapped over several rows of the view: the status bar
// gives the file's line and the column in it, the numbers a search or
// the engine's messages use.
TEST_F(StatusUpdate, PositionIsTheFilesLineNotTheWrappedRow) {
    const std::string text = "first line\nsecond line\nthird line\nfourth line\n";
    int line = 0;
    short column = 0;
    ASSERT_EQ(buf_inserttext(buffer_, 0, 0, text.data(), static_cast<int>(text.size()), &line, &column), 0);
    // Rows 1 and 2 show one line of the file, wrapped after "second".
    buf_line(buffer_, 1)->soft = LINE_SOFT;
    struct Case {
        TextPos cursor;
        const char* shown;
    };
    for (const Case& c : {Case{{0, 3}, "1:4"}, Case{{1, 2}, "2:3"}, Case{{2, 4}, "2:17"}, Case{{3, 0}, "3:1"}}) {
        view_->cursor = c.cursor;
        updateStatusBar(view_);
        EXPECT_EQ(fields[301], c.shown) << "row " << c.cursor.line << ", column " << c.cursor.column;
    }
}

}  // namespace
