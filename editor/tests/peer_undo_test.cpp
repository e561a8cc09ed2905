// Random edit groups on slices of real files: undoing them all gives the
// original bytes (and lines), redoing them all the final ones.
#include <random>

#include "editor/tests/editor_fixture.h"
#include "editor/tests/peer_files.h"

namespace {

using UndoPeerTest = EditorTest;

std::string written(TextBuffer* b) {
    std::string out;
    int last = b->lines - 1;
    // An empty buffer has no last line to measure, so it is left out and reads as "".
    if (last >= 0) buf_writeregion(b, 0, 0, last, buf_line(b, last)->length, string_sink(&out), 0);
    return out;
}

void random_position(TextBuffer* b, std::mt19937& rng, int* line, short* column) {
    // The distance to (line count, 0) includes the final line end. The modulo keeps the shift
    // below it, so that position itself is never drawn, and an empty buffer avoids a modulo by 0.
    int64_t total = buf_dist(b, 0, 0, b->lines, 0);
    buf_shift(b, 0, 0, static_cast<int>(total ? rng() % total : 0), line, column);
}

void random_edit(TextBuffer* b, const std::string& source, std::mt19937& rng) {
    int line;
    short column;
    random_position(b, rng, &line, &column);
    int l;
    short c;
    // Values 2 and 3 both fall to the default, so about half of the edits delete.
    switch (rng() % 4) {
        case 0: {  // a piece of the file itself
            size_t at = rng() % source.size();
            // The length is 1 to 300 bytes, cut by substr at the end of the source; the source
            // must not be empty.
            std::string piece = source.substr(at, rng() % 300 + 1);
            buf_inserttext(b, line, column, piece.data(), static_cast<int>(piece.size()), &l, &c);
            break;
        }
        case 1: {  // typing
            static const char typed[] = "abc de\tf \\x{y}\n";
            std::string t(1, typed[rng() % (sizeof typed - 1)]);
            buf_inserttext(b, line, column, t.data(), 1, &l, &c, BUF_INSERT_TYPED);
            break;
        }
        default: {  // a deletion of a few characters or a few lines
            int n = rng() % 3 == 0 ? static_cast<int>(rng() % 2000) : static_cast<int>(rng() % 40);
            // A negative shift puts (l, c) before (line, column), so buf_delete gets its ends in
            // either order. n may be 0, which deletes nothing and can leave a whole group empty.
            buf_shift(b, line, column, rng() % 2 ? n : -n, &l, &c);
            buf_delete(b, line, column, l, c);
            break;
        }
    }
}

TEST_F(UndoPeerTest, UndoAllAndRedoAllOnSlicesOfRealFiles) {
    std::vector<std::string> sources;
    for (const char* name : {"latex.ltx", "article.cls", "amsmath.sty", "tabularx.sty"}) {
        std::string path = find_tex_file(name);
        if (!path.empty()) sources.push_back(read_file(path));
    }
    if (sources.empty()) GTEST_SKIP() << "kpsewhich finds none of the source files";
    // The fixed seed repeats the same edits in each run over the same source files.
    std::mt19937 rng(2024);
    int groups = 0, changed_slices = 0;
    constexpr int kGroupsPerSlice = 10;  // within the default ring of 32
    for (int margin : {10, 72}) {
        for (uint32_t wrap : {0u, static_cast<uint32_t>(BUF_WRAP)}) {
            for (int slice = 0; slice < 25; ++slice) {
                const std::string& source = sources[rng() % sources.size()];
                // Needs a source of at least 2 bytes. The slice may start and end in the middle of
                // a line.
                size_t at = rng() % (source.size() - 1);
                std::string original = source.substr(at, rng() % 20000 + 1);
                TextBuffer* b = make("*slice*", wrap, margin);
                int l;
                short c;
                buf_inserttext(b, 0, 0, original.data(), static_cast<int>(original.size()), &l, &c);
                ASSERT_EQ(written(b), original);
                std::vector<std::string> lines_before = lines_of(b);
                // Undo is switched on only after the fill, so undoing everything stops at the
                // slice and not at an empty buffer.
                b->flags |= BUF_UNDO;
                int closed = 0;
                for (int g = 0; g < kGroupsPerSlice; ++g, ++groups) {
                    for (int k = rng() % 5 + 1; k > 0; --k) random_edit(b, original, rng);
                    closed += buf_groupundo(b);  // 0 when every edit of it was empty
                    // Now and then the script switches wrapping or moves the
                    // margin; the recorded steps still replay exactly.
                    if (rng() % 8 == 0) b->flags ^= BUF_WRAP;
                    // Moves the margin by -4 to 4 from the base: 6 to 14 for 10, 68 to 76 for 72.
                    if (rng() % 8 == 0) b->margin = margin + static_cast<int>(rng() % 9) - 4;
                }
                std::string final_text = written(b);
                if (final_text != original) ++changed_slices;
                std::vector<std::string> lines_after = lines_of(b);
                int undone = 0;
                while (buf_undo(b, &l, &c)) ++undone;
                // One undo call takes back one closed group, so the counts match only if empty
                // groups left no record.
                EXPECT_EQ(undone, closed);
                ASSERT_EQ(written(b), original) << "margin " << margin << " wrap " << wrap;
                // The loop may have left the margin moved. The wrap flag is not put back, so the
                // old soft breaks must come from the undo itself.
                b->margin = margin;
                EXPECT_EQ(lines_of(b), lines_before) << "margin " << margin << " wrap " << wrap;
                int redone = 0;
                while (buf_redo(b, &l, &c)) ++redone;
                EXPECT_EQ(redone, closed);
                ASSERT_EQ(written(b), final_text) << "margin " << margin << " wrap " << wrap;
                // The redo ran at the base margin, yet the lines must break as they did under the
                // margins in force during the edits.
                EXPECT_EQ(lines_of(b), lines_after);
                expect_consistent(b);
                buf_kill(b);
            }
        }
    }
    // 2 margins by 2 wrap settings by 25 slices by 10 groups.
    EXPECT_EQ(groups, 1000);
    EXPECT_GT(changed_slices, 90);
}

}  // namespace
