// The editor's lines the preview takes after an edit: from the logical
// line the first change lies in up to the last one that differs from the
// lines the preview keeps; the lines at the end that read as kept are not
// handed over. Soft-wrapped pieces read as one line joined by a blank.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dvi/preview/preview_state.h"
#include "dvi/source_text.h"
#include "editor/editing.h"
#include "editor/line_body.h"
#include "editor/text_buffer.h"
#include "shell/tex_link_hooks.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* NAME = "/tmp/source-lines-since.tex";

TextBuffer* document() {
    TextBuffer* b = buf_create(NAME);
    const char* text =
        "\\documentclass{article}\n\\begin{document}\nFirst paragraph.\n\nA long line wrapped\ninto two pieces.\n"
        "Last paragraph.\n\\end{document}\n";  // and an empty last line
    int line = 0;
    short column = 0;
    buf_inserttext(b, 0, 0, text, static_cast<int>(std::strlen(text)), &line, &column);
    buf_line(b, 4)->soft = LINE_SOFT;  // lines 5 and 6 read as one
    return b;
}

void insert(TextBuffer* b, int line, int column, const char* text) {
    int l = 0;
    short c = 0;
    buf_inserttext(b, line, column, text, static_cast<int>(std::strlen(text)), &l, &c);
}

TEST(SourceLinesSince, OnlyTheLinesBetweenTheChangesAreHandedOver) {
    Install_TeX_Link_Hooks();
    ASSERT_NE(Preview.shell.source_lines, nullptr);
    ASSERT_NE(Preview.shell.source_lines_since, nullptr);
    const struct {
        const char* what;
        std::function<void(TextBuffer*)> edit;
        size_t first;
        Lines handed;
        size_t same_last;
    } cases[] = {
        {"a key in the first paragraph", [](TextBuffer* b) { insert(b, 2, 5, "x"); }, 2, {"Firstx paragraph."}, 5},
        {"a key in the second piece of a wrapped line", [](TextBuffer* b) { insert(b, 5, 0, "y"); }, 4,
         {"A long line wrapped yinto two pieces."}, 3},
        {"a new line before the last paragraph", [](TextBuffer* b) { insert(b, 6, 0, "New.\n"); }, 5, {"New."}, 3},
        {"a key on the last line", [](TextBuffer* b) { insert(b, 7, 0, "%"); }, 6, {"%\\end{document}"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextBuffer* b = document();
        Lines kept;
        ASSERT_TRUE(Preview.shell.source_lines(NAME, &kept));
        const uint32_t since = b->edits;
        c.edit(b);
        size_t first = 0, same_last = 0;
        Lines handed;
        ASSERT_TRUE(Preview.shell.source_lines_since(NAME, since, kept, &first, &handed, &same_last));
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(same_last, c.same_last);
        // The kept text brought up to date is the one made afresh.
        Lines now;
        ASSERT_TRUE(Preview.shell.source_lines(NAME, &now));
        SourceText updated(kept);
        updated.replace_from(first, &handed, same_last);
        EXPECT_EQ(updated.text, SourceText(now).text);
        buf_kill(b);
    }
}

}  // namespace
