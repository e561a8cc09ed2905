// Helpers shared by the editor's tests: a fixture that kills every buffer
// it made, and readable dumps of a buffer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/buf_alloc.h"
#include "editor/editing.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"
#include "editor/viewport.h"
#include "ps/errors.h"
#include "ps/message.h"

// The messages posted while a test runs, one string each.
inline std::vector<std::string>& captured_messages() {
    static std::vector<std::string> messages;
    return messages;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Results are compared with these ids; 0 would hide a failure.
        ASSERT_NE(PSE_limitcheck, 0);
        ASSERT_NE(PSE_rangecheck, 0);
        captured_messages().clear();
        old_hook_ = PS_SetMessageHook([](const char* text, const char* suffix) {
            captured_messages().push_back(std::string(text) + (suffix ? suffix : ""));
            return 1;
        });
        saved_defaults_ = buf_defaults;
        saved_mode_ = buf_displaymapping[256];
    }
    void TearDown() override {
        while (buf_first) buf_kill(buf_first);
        buf_defaults = saved_defaults_;
        buf_displaymapping[256] = saved_mode_;
        buf_FailAllocationsAfter(-1);
        buf_SetMessageBox(nullptr);
        buf_SetViewWindowHooks(ViewWindowHooks{nullptr, nullptr});
        PS_SetMessageHook(old_hook_);
    }

    // A buffer with the given flags and margin (no undo unless asked).
    TextBuffer* make(const char* name, uint32_t flags = 0, int margin = 72) {
        TextBuffer* b = buf_create(name);
        b->flags = flags;
        b->margin = margin;
        return b;
    }

    TextBuffer* make_with(const std::string& text, uint32_t flags = 0, int margin = 72) {
        TextBuffer* b = make("*test*", flags, margin);
        if (!text.empty()) insert(b, 0, 0, text);
        return b;
    }

    static int insert(TextBuffer* b, int line, int column, const std::string& text,
                      unsigned options = 0, int* out_line = nullptr, short* out_column = nullptr) {
        int l;
        short c;
        return buf_inserttext(b, line, column, text.data(), static_cast<int>(text.size()),
                              out_line ? out_line : &l, out_column ? out_column : &c, options);
    }

    static bool has_message(const std::string& start) {
        for (const std::string& m : captured_messages())
            if (m.rfind(start, 0) == 0) return true;
        return false;
    }

private:
    PSMessageHook old_hook_ = nullptr;
    BufferDefaults saved_defaults_;
    uint16_t saved_mode_ = 0;
};

// The whole text as written out: hard ends LF, soft ends a blank.
inline std::string text_of(TextBuffer* b) {
    std::string out;
    for (int i = 0; i < b->lines; ++i) {
        const LineBody* body = buf_line(b, i);
        out.append(LineBody_text(body), body->length);
        if (i + 1 < b->lines) out += body->soft ? ' ' : '\n';
    }
    return out;
}

// Lines with their ends: "abc|" for a hard end, "abc~" for a soft one.
inline std::vector<std::string> lines_of(TextBuffer* b) {
    std::vector<std::string> out;
    for (int i = 0; i < b->lines; ++i) {
        const LineBody* body = buf_line(b, i);
        out.push_back(std::string(LineBody_text(body), body->length) + (body->soft ? "~" : "|"));
    }
    return out;
}

inline ByteSink string_sink(std::string* out) {
    return ByteSink{[](void* context, const unsigned char* bytes, int count) {
                        static_cast<std::string*>(context)->append(
                            reinterpret_cast<const char*>(bytes), count);
                        return count;
                    },
                    out};
}

// Every line's body is consistent: shared bodies for empty lines only,
// lengths within capacity and the line limit.
inline void expect_consistent(TextBuffer* b) {
    for (int i = 0; i < b->lines; ++i) {
        const LineBody* body = buf_line(b, i);
        ASSERT_NE(body, nullptr) << "line " << i;
        if (body->length == 0) {
            EXPECT_TRUE(LineBody_isshared(body)) << "empty line " << i << " owns a body";
        } else {
            EXPECT_LE(body->length, body->capacity) << "line " << i;
            EXPECT_LE(body->length, LINE_MAX_BYTES) << "line " << i;
        }
    }
    EXPECT_EQ(buf_emptyline.length, 0);
    EXPECT_EQ(buf_softemptyline.length, 0);
    EXPECT_EQ(buf_emptyline.soft, LINE_HARD);
    EXPECT_EQ(buf_softemptyline.soft, LINE_SOFT);
}
