// Clipboard transfer over a clipboard double that records what it is
// given: the copy and paste tables and modes, line ends, a locked
// clipboard, and the operators that use them.
#include <string>

#include "editor/buf_alloc.h"
#include "editor/clipboard.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/psedit_fixture.h"
#include "ps/stream.h"

namespace {

// The system clipboard as the tests see it.
struct FakeClipboard {
    bool locked = false;
    bool image = false;
    bool holds_text = false;
    std::u16string text;
    std::string log;
};
FakeClipboard clip;

const ClipboardAccess fake_access = {
    [] { return clip.locked ? (clip.log += "refused;", 0) : (clip.log += "open;", 1); },
    [] { clip.log += "close;"; },
    [] { return clip.image ? 1 : 0; },
    [] { return clip.holds_text ? 1 : 0; },
    [](std::u16string* text) {
        *text = clip.text;
        return 1;
    },
    [](const std::u16string& text) {
        clip.text = text;
        clip.holds_text = true;
        clip.log += "put;";
        return 1;
    },
};

std::string& boxes() {
    static std::string text;
    return text;
}

class Clipboard : public PSEditTest {
protected:
    void SetUp() override {
        PSEditTest::SetUp();
        clip = FakeClipboard{};
        boxes().clear();
        Clipboard_SetAccess(&fake_access);
        buf_SetMessageBox([](const char* text, const char* caption, int, int, int icon) {
            boxes() += std::string(caption) + "|" + text + "|" + std::to_string(icon) + ";";
            return 1;
        });
    }
    void TearDown() override {
        buf_SetMessageBox(nullptr);
        PSEditTest::TearDown();
    }
    static TextBuffer* Make(const std::string& text, int margin = 72) {
        TextBuffer* b = buf_create("*clip*");
        b->flags = BUF_WRAP;
        b->margin = margin;
        int l;
        short c;
        if (!text.empty()) buf_inserttext(b, 0, 0, text.data(), static_cast<int>(text.size()), &l, &c);
        return b;
    }
    static std::u16string Copied(TextBuffer* b, int l1, int c1, int l2, int c2) {
        clip.text.clear();
        ScrCopyToClipboard(b, l1, c1, l2, c2);
        return clip.text;
    }
    static std::string Pasted(const std::u16string& text, std::string start = "") {
        TextBuffer* b = Make(start);
        clip.holds_text = true;
        clip.text = text;
        int l;
        short c;
        EXPECT_EQ(ScrPasteClipboard(b, 0, 0, &l, &c), 0);
        std::string out = text_of(b);
        buf_kill(b);
        return out;
    }
};

TEST_F(Clipboard, CopyModes) {
    TextBuffer* b = Make("caf\xC3\xA9 \xE9\x80");
    // Mode 0 means the table; the first copy stores mode 3.
    EXPECT_EQ(Copied(b, 0, 6, 0, 7), u"\u00E9");
    EXPECT_EQ(clipboard_copytable[256], CLIP_MODE_TABLE);
    clipboard_copytable[0x80] = 0x20AC;
    EXPECT_EQ(Copied(b, 0, 6, 0, 8), u"\u00E9\u20AC");
    // UTF-8: the two bytes of e-acute are one character.
    clipboard_copytable[256] = CLIP_MODE_UTF8;
    EXPECT_EQ(Copied(b, 0, 0, 0, 5), u"caf\u00E9");
    // A malformed sequence reads as U+FFFD and the next byte goes on.
    EXPECT_EQ(Copied(b, 0, 5, 0, 8), u" \uFFFD\uFFFD");
    // A mode the editor does not know copies nothing.
    clipboard_copytable[256] = 7;
    EXPECT_EQ(ScrCopyToClipboard(b, 0, 0, 0, 3), 0);
    EXPECT_EQ(clip.log, "open;put;close;open;put;close;open;put;close;open;put;close;");
}

TEST_F(Clipboard, CopiedLineEnds) {
    TextBuffer* b = Make("one two three\nfour", 5);
    ASSERT_EQ(lines_of(b), (std::vector<std::string>{"one two~", "three|", "four|"}));
    // A soft end is a blank, a hard one CR LF, and nothing follows the end.
    EXPECT_EQ(Copied(b, 0, 4, 2, 2), u"two three\r\nfo");
    // (line count, 0) lies after the last line's end.
    EXPECT_EQ(Copied(b, 1, 0, 3, 0), u"three\r\nfour\r\n");
    // An empty or reversed region copies nothing and leaves the clipboard alone.
    clip.log.clear();
    EXPECT_EQ(ScrCopyToClipboard(b, 1, 2, 1, 2), 0);
    EXPECT_EQ(ScrCopyToClipboard(b, 2, 0, 1, 0), 0);
    EXPECT_EQ(clip.log, "");
}

TEST_F(Clipboard, LockedClipboard) {
    TextBuffer* b = Make("text");
    clip.locked = true;
    EXPECT_EQ(ScrCopyToClipboard(b, 0, 0, 0, 4), 0);
    EXPECT_EQ(ScrClipboardStatus(), 0);
    EXPECT_EQ(boxes(),
              "Scrivla - Copy Tool - Error|Clipboard Locked by another application.\n Try again later.|1;"
              "Scrivla - Copy Tool - Error|Clipboard Locked by another application.\n Try again later.|1;");
    // A paste does nothing, silently.
    clip.text = u"x";
    clip.holds_text = true;
    int l;
    short c;
    EXPECT_EQ(ScrPasteClipboard(b, 0, 2, &l, &c), 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(text_of(b), "text");
    EXPECT_EQ(boxes().size(), 2 * std::string("Scrivla - Copy Tool - Error|Clipboard Locked by another "
                                              "application.\n Try again later.|1;")
                                      .size());
}

TEST_F(Clipboard, Status) {
    struct Case {
        bool image, text;
        int status;
    } cases[] = {{true, true, 2}, {true, false, 2}, {false, true, 1}, {false, false, 0}};
    for (const Case& c : cases) {
        clip.image = c.image;
        clip.holds_text = c.text;
        EXPECT_EQ(ScrClipboardStatus(), c.status) << c.image << c.text;
    }
}

TEST_F(Clipboard, PasteModes) {
    // The identity table in mode 3: a code without a byte becomes '?'.
    EXPECT_EQ(Pasted(u"\u20ACa\u00E9"), "?a\xE9");
    EXPECT_EQ(clipboard_pastetable[256], CLIP_MODE_TABLE);
    // Two bytes mapping to one code: the later byte wins.
    clipboard_pastetable[0x80] = 0x20AC;
    clipboard_pastetable[0xA4] = 0x20AC;
    EXPECT_EQ(Pasted(u"\u20AC"), "\xA4");
    // UTF-8, one unit at a time: surrogate halves are encoded as they come.
    clipboard_pastetable[256] = CLIP_MODE_UTF8;
    EXPECT_EQ(Pasted(u"\u20AC\u00E9x"), "\xE2\x82\xAC\xC3\xA9x");
    EXPECT_EQ(Pasted(u"\U0001F600"), "\xED\xA0\xBD\xED\xB8\x80");
}

TEST_F(Clipboard, PastedTextIsTyped) {
    struct Case {
        std::u16string text;
        std::string start, result;
    } cases[] = {
        {u"a\r\nb", "", "a\nb"},
        {u"a\rb\nc", "", "a\nb\nc"},
        {u"\tx", "", "        x"},                   // TAB expansion as when typing
        {u"ab\0cd", "", "ab"},                       // a 0 unit ends the text
        {u"in ", "text", "in text"},
    };
    for (const Case& c : cases) EXPECT_EQ(Pasted(c.text, c.start), c.result);
}

TEST_F(Clipboard, PasteGivesThePositionAfterIt) {
    TextBuffer* b = Make("xy");
    clip.holds_text = true;
    clip.text = u"12\r\n345";
    int l;
    short c;
    EXPECT_EQ(ScrPasteClipboard(b, 0, 1, &l, &c), 0);
    EXPECT_EQ(text_of(b), "x12\n345y");
    EXPECT_EQ(l, 1);
    EXPECT_EQ(c, 3);
}

TEST_F(Clipboard, HugeStringStopsAtAZeroByte) {
    static const char block[] = "abc\0def";
    int index;
    ASSERT_EQ(HugeString_Open(block, 7, &index), 0);
    char out[16] = {};
    EXPECT_EQ(PS_read(PS_fileptr(index), out, 16), 3);
    EXPECT_STREQ(out, "abc");
    PS_closefile(index);
}

TEST_F(Clipboard, Operators) {
    ASSERT_EQ(Run("(*c*) loadbuffer pop 0 0 (caf\\351\\nline) insert pop pop"), 0);
    EXPECT_EQ(Eval("clipboardstatus 0 1 1 2 copytoclipboard clipboardstatus"), "/N /T");
    EXPECT_EQ(clip.text, u"af\u00E9\r\nli");
    clip.text = u"\u00E9!";
    EXPECT_EQ(Eval("1 0 insertclipboard 1 line"), "1 2 (\xE9!line)");
    clip.image = true;
    EXPECT_EQ(Eval("clipboardstatus"), "/I");
    // The tables the script changes are the ones the transfer reads.
    EXPECT_EQ(Eval("clipboardmappings 233 16#20AC put pop 0 3 0 4 copytoclipboard"), "");
    EXPECT_EQ(clip.text, u"\u20AC");
    EXPECT_EQ(Eval("clipboardmappings pop 256 2 put 0 4 0 4 copytoclipboard"), "");
    EXPECT_EQ(clip.text, u"\u20AC");  // an empty region leaves the clipboard alone
}

}  // namespace
