// Random inserts and deletes checked against a plain model of the text.
#include <random>

#include "editor/tests/editor_fixture.h"
#include "ps/xalloc.h"

namespace {

using ModelTest = EditorTest;

constexpr int kSteps = 200000;

// The text as lines, edited the simplest possible way. A blank read when a
// line already holds LINE_MAX_BYTES columns ends it softly even without
// wrapping, as the limit is the wrap column then.
struct Model {
    // The blank that a soft end replaces is not part of the text; only the flag tells of it.
    struct Line {
        std::string text;
        bool soft = false;
    };
    std::vector<Line> lines;

    // Brings a position into the text the way a deletion does: a line past the end becomes the end
    // of the last line, and a negative line becomes the start whatever the column. There must be
    // at least one line, or the last one would be looked up at index -1.
    void clamp(int& line, int& column) const {
        int n = static_cast<int>(lines.size());
        if (column < 0) column = 0;
        if (line < 0) line = column = 0;
        if (line >= n) {
            line = n - 1;
            column = static_cast<int>(lines[line].text.size());
        }
        column = std::min<int>(column, static_cast<int>(lines[line].text.size()));
    }

    // false when a line would exceed the limit (nothing changes then).
    bool insert(int line, int column, const std::string& text, int* end_line, int* end_column) {
        if (column < 0) column = 0;
        if (line < 0) line = column = 0;
        // All work is done on a copy, so a refusal can return at any point and leave the lines as
        // they were.
        std::vector<Line> next = lines;
        // Unlike a deletion, an insertion past the end does not fall back to the last line but
        // opens a new one.
        if (line >= static_cast<int>(next.size())) {
            line = static_cast<int>(next.size());
            column = 0;
            next.emplace_back();
        }
        column = std::min<int>(column, static_cast<int>(next[line].text.size()));
        // The inserted text is cut into pieces at its line ends. There is at least one piece; the
        // first joins what stands before the position and the last gets what stood behind it.
        std::vector<Line> pieces{Line{}};
        // This is the column in the resulting line, so for the first piece it includes the text
        // before the position. The blank rule uses it, while the cut of a full line looks at the
        // length of the piece alone. Ten letters and a blank inserted at column 31990 thus end the
        // line softly at 32000.
        size_t h = column;
        auto end_piece = [&](bool soft) {
            pieces.back().soft = soft;
            pieces.emplace_back();
            h = 0;
        };
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\n' || c == '\r') {
                // Skipping the '\n' here keeps a pair from ending two lines.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                end_piece(false);
            } else if (c == ' ' && h >= static_cast<size_t>(LINE_MAX_BYTES)) {
                end_piece(true);
            } else {
                // A full line ends where more text follows it.
                if (pieces.back().text.size() == static_cast<size_t>(LINE_MAX_BYTES))
                    end_piece(false);
                pieces.back().text += c;
                ++h;
            }
        }
        // The old line is copied because its text is overwritten next, while its tail and its kind
        // of end are still needed for the last piece.
        Line old = next[line];
        std::string tail = old.text.substr(column);
        next[line].text = old.text.substr(0, column) + pieces[0].text;
        next[line].soft = pieces[0].soft;
        for (size_t k = 1; k < pieces.size(); ++k) next.insert(next.begin() + line + k, pieces[k]);
        // Taken only after the insertions above, which may move the elements of the vector. With a
        // single piece this is the line just rebuilt, and the tail simply goes back on. Inserting
        // "x\ny" at column 2 of "abcd" gives "abx" and "ycd"; the end column is the length 3 less
        // the tail's 2, so 1.
        Line& last = next[line + pieces.size() - 1];
        last.text += tail;
        last.soft = old.soft;
        // The limit is checked after the join, as pieces that fit on their own can be too long
        // together with the old text. On refusal the end position is not set.
        for (const Line& l : next)
            if (l.text.size() > static_cast<size_t>(LINE_MAX_BYTES)) return false;
        *end_line = line + static_cast<int>(pieces.size()) - 1;
        *end_column = static_cast<int>(next[*end_line].text.size() - tail.size());
        lines = std::move(next);
        return true;
    }

    bool erase(int l1, int c1, int l2, int c2) {
        clamp(l1, c1);
        clamp(l2, c2);
        // Positions compare by line first and then by column, so a reversed range is swapped and
        // removes the same text as a forward one.
        if (std::make_pair(l2, c2) < std::make_pair(l1, c1)) {
            std::swap(l1, l2);
            std::swap(c1, c2);
        }
        // Built before any line is removed, since it reads the last line of the range. The end of
        // that line survives, so the joined line takes over its softness.
        Line joined{lines[l1].text.substr(0, c1) + lines[l2].text.substr(c2), lines[l2].soft};
        // Within a single line the text can only shrink, so only a join of two lines can break the
        // limit.
        if (l1 != l2 && joined.text.size() > static_cast<size_t>(LINE_MAX_BYTES)) return false;
        lines.erase(lines.begin() + l1 + 1, lines.begin() + l2 + 1);
        lines[l1] = joined;
        return true;
    }
};

// Most texts are 1 to 12 bytes, about one in eleven is up to 400, and about five in a thousand are
// up to 33000. Those last ones get no line ends, so that they can fill a line and reach the limit.
// Bytes are drawn singly, so a two-byte character may come out split, and a '\r' may happen to be
// followed by a '\n', which then reads as one line end.
std::string random_text(std::mt19937& rng) {
    static const char alphabet[] = "abcdefghij  KLM\t\\{}%\xC3\xA9";
    int kind = rng() % 1000 < 995 ? rng() % 99 : 99;
    int length = kind < 90 ? rng() % 12 + 1 : kind < 99 ? rng() % 400 + 1 : rng() % 33000 + 1;
    std::string s;
    for (int i = 0; i < length; ++i) {
        int r = rng() % 60;
        if (r == 0 && kind < 99)
            s += '\n';
        else if (r == 1 && kind < 99)
            s += "\r\n";
        else if (r == 2 && kind < 99)
            s += '\r';
        else
            s += alphabet[rng() % (sizeof alphabet - 1)];
    }
    return s;
}

// The line counts are compared first because the loop indexes the model by the buffer's lines. A
// failed ASSERT leaves only this function, so the caller has to look for the failure itself.
void expect_same(TextBuffer* b, const Model& m, int step) {
    ASSERT_EQ(b->lines, static_cast<int>(m.lines.size())) << "step " << step;
    for (int i = 0; i < b->lines; ++i) {
        const LineBody* body = buf_line(b, i);
        ASSERT_EQ(std::string(LineBody_text(body), body->length), m.lines[i].text)
            << "line " << i << " at step " << step;
        ASSERT_EQ(body->soft != 0, m.lines[i].soft) << "line " << i << " at step " << step;
    }
}

TEST_F(ModelTest, RandomEditsAgreeWithModel) {
    // The first insertion allocates a line buffer that outlives its text buffer. Doing it before
    // the base is taken keeps it out of the block count compared at the end.
    insert(make("*warm*"), 0, 0, "x");
    buf_kill(buf_find("*warm*"));
    size_t base = pellix::xalloc_blocks();

    TextBuffer* b = make("*model*", BUF_UNDO);
    Model m;
    // The fixed seed repeats the same edits on each run, so a step number from a failure leads
    // back to the same place.
    std::mt19937 rng(12);
    int l;
    short c;
    ASSERT_EQ(insert(b, 0, 0, "start\nof the\ntext"), 0);
    m.lines = {{"start"}, {"of the"}, {"text"}};
    int refused = 0;
    for (int step = 0; step < kSteps; ++step) {
        int lines = b->lines;
        // With fewer than three lines the step is an insertion, so the model does not run out of
        // lines, which its clamp relies on.
        if (rng() % 100 < 52 || lines < 3) {
            // Lines run from -1 to one past the last and columns from -2 to 37, so positions
            // outside the text are tried as well.
            int line = static_cast<int>(rng() % (lines + 2)) - 1;
            int column = static_cast<int>(rng() % 40) - 2;
            std::string text = random_text(rng);
            int want_line = 0, want_column = 0;
            bool ok = m.insert(line, column, text, &want_line, &want_column);
            int result =
                buf_inserttext(b, line, column, text.data(), static_cast<int>(text.size()), &l, &c);
            if (ok) {
                ASSERT_EQ(result, 0) << "step " << step;
                ASSERT_EQ(std::make_pair(l, int(c)), std::make_pair(want_line, want_column))
                    << "step " << step;
            } else {
                ASSERT_EQ(result, PSE_limitcheck) << "step " << step;
                ++refused;
            }
        } else {
            int l1 = static_cast<int>(rng() % (lines + 1));
            // One span in fifty reaches up to 299 lines. The others run from -1 to 2, so an end
            // before the start comes up often.
            int span =
                rng() % 50 == 0 ? static_cast<int>(rng() % 300) : static_cast<int>(rng() % 4) - 1;
            int l2 = std::min<int>(lines, l1 + span);
            int c1 = static_cast<int>(rng() % 30), c2 = static_cast<int>(rng() % 30);
            if (l2 < 0) l2 = 0;
            bool ok = m.erase(l1, c1, l2, c2);
            int error = 0;
            buf_delete(b, l1, c1, l2, c2, &error);
            ASSERT_EQ(error, ok ? 0 : PSE_limitcheck) << "step " << step;
        }
        if (step % 5 == 0) buf_groupundo(b);
        // Comparing the whole text is slow, so it is done only now and then; between these steps
        // the results, and the end positions of insertions, are still checked each time.
        if (step % 997 == 0) expect_same(b, m, step);
        if (HasFatalFailure()) return;
    }
    expect_same(b, m, kSteps);
    expect_consistent(b);
    EXPECT_GT(refused, 0);  // the line limit was reached at least once
    buf_kill(b);
    // Killing the buffer has to give back its lines, index and undo records, or blocks would
    // remain over the base.
    EXPECT_EQ(pellix::xalloc_blocks(), base);
}

TEST_F(ModelTest, RandomEditsWithWrappingKeepTheText) {
    std::mt19937 rng(99);
    for (int margin : {10, 30, 72}) {
        TextBuffer* b = make("*wrapmodel*", BUF_UNDO | BUF_WRAP, margin);
        // The model is one flat string. A line end and a soft end both count as one byte, so an
        // offset means the same place in the string and in the buffer however the lines are
        // wrapped.
        std::string model;
        int l;
        short c;
        for (int step = 0; step < 20000; ++step) {
            // The distance to the start of the line past the last one includes an end for the last
            // line, which is not text, so one is taken off when there are lines.
            int64_t total = buf_dist(b, 0, 0, b->lines, 0) - (b->lines ? 1 : 0);
            ASSERT_EQ(total, static_cast<int64_t>(model.size()));
            int64_t at = total ? rng() % (total + 1) : 0;
            int line = 0;
            short column = 0;
            // Turns the byte offset into the line and column where it falls under the present
            // wrapping.
            buf_shift(b, 0, 0, static_cast<int>(at), &line, &column);
            if (rng() % 100 < 55 || total < 10) {
                std::string text;
                // Three of the nine characters are blanks, so soft ends form and vanish all the
                // time.
                for (int k = rng() % 20 + 1; k > 0; --k) text += "ab cd\n  x"[rng() % 9];
                ASSERT_EQ(buf_inserttext(b, line, column, text.data(),
                                         static_cast<int>(text.size()), &l, &c),
                          0);
                if (b->lines == 0) at = 0;
                model.insert(static_cast<size_t>(at), text);
            } else {
                // Cut to what is left behind the offset, so both sides remove exactly n bytes.
                int n = std::min<int64_t>(rng() % 30, total - at);
                int l2;
                short c2;
                buf_shift(b, line, column, n, &l2, &c2);
                buf_delete(b, line, column, l2, c2);
                model.erase(static_cast<size_t>(at), n);
            }
            if (step % 10 == 0) buf_groupundo(b);
            if (step % 50 == 0) {
                // Soft ends are read back as blanks here, so this holds only if rewrapping never
                // drops, adds or swaps a byte.
                ASSERT_EQ(text_of(b), model) << "step " << step;
            }
        }
        EXPECT_EQ(text_of(b), model);
        for (int i = 0; i + 1 < b->lines; ++i) {
            const LineBody* body = buf_line(b, i);
            if (body->soft) {
                // Checked only at the end, when all edits are done: a shorter soft piece would be
                // one that should have been joined with the line after it.
                EXPECT_GE(body->length, margin) << "soft piece " << i << " margin " << margin;
            }
        }
        expect_consistent(b);
        buf_kill(b);
    }
}

}  // namespace
