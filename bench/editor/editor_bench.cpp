// editor_bench: times the buffer engine on large buffers.
//   1. build a 261,000-line buffer in one insertion;
//   2. 1,000 single-line insertions at random lines of it;
//   3. insert 6 MB into the middle of a 60,000-line buffer, then undo it;
//   4. type 200 characters, one insertion each, at the start of a long
//      soft-wrapped paragraph near the top of a 250,000-line buffer, so
//      that every keystroke re-wraps the paragraph.
// Buffers wrap at 72 and record undo, as loaded sources do.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// n lines of TeX-like text, each about 60 bytes.
std::string sample_lines(int n, int seed) {
    std::string text;
    text.reserve(static_cast<size_t>(n) * 64);
    for (int i = 0; i < n; ++i) {
        text += "\\item line ";
        text += std::to_string(i + seed);
        text += " of the sample text, {with} some \\emph{markup} here\n";
    }
    return text;
}

TextBuffer* loaded_buffer(const char* name, const std::string& text) {
    TextBuffer* b = buf_create(name);
    b->flags = BUF_WRAP | BUF_UNDO;
    b->margin = 72;
    int l;
    short c;
    if (buf_inserttext(b, 0, 0, text.data(), static_cast<int>(text.size()), &l, &c) != 0)
        std::fprintf(stderr, "insertion into %s failed\n", name);
    buf_groupundo(b);
    return b;
}

}  // namespace

int main() {
    std::string big = sample_lines(261000 - 1, 0);
    auto t0 = Clock::now();
    TextBuffer* b = loaded_buffer("*261000*", big);
    double build = seconds_since(t0);
    std::printf("build %d-line buffer (%zu bytes): %.3f s\n", b->lines, big.size(), build);

    std::mt19937 rng(7);
    t0 = Clock::now();
    int refused = 0;
    for (int i = 0; i < 1000; ++i) {
        int l;
        short c;
        int line = static_cast<int>(rng() % b->lines);
        // Past 261,888 lines the limit refuses the insertion.
        static const char text[] = "a new line typed here\n";
        if (buf_inserttext(b, line, 0, text, sizeof text - 1, &l, &c, BUF_INSERT_TYPED) != 0)
            ++refused;
        buf_groupundo(b);
    }
    std::printf("1000 single-line inserts: %.3f s (%d lines now, %d refused at the line limit)\n",
                seconds_since(t0), b->lines, refused);
    buf_kill(b);

    TextBuffer* m = loaded_buffer("*60000*", sample_lines(60000, 0));
    std::string six_mb = sample_lines(6 * 1024 * 1024 / 64, 1000000);
    t0 = Clock::now();
    int l;
    short c;
    int result =
        buf_inserttext(m, 30000, 7, six_mb.data(), static_cast<int>(six_mb.size()), &l, &c);
    double insert = seconds_since(t0);
    std::printf("insert %zu bytes at line 30000 of 60000: %.3f s (result %d, %d lines)\n",
                six_mb.size(), insert, result, m->lines);
    buf_groupundo(m);
    t0 = Clock::now();
    int undone = buf_undo(m, &l, &c);
    std::printf("undo it: %.3f s (undo %d, %d lines)\n", seconds_since(t0), undone, m->lines);
    buf_kill(m);

    // Paragraphs of 400 words each, separated by blank lines.
    std::string paragraphs;
    for (int p = 0; paragraphs.size() < 250000u * 60; ++p) {
        for (int w = 0; w < 400; ++w) paragraphs += "word" + std::to_string(w % 97) + " ";
        paragraphs += "\n\n";
    }
    TextBuffer* t = loaded_buffer("*paragraphs*", paragraphs);
    int lines_before = t->lines;
    t0 = Clock::now();
    for (int i = 0; i < 200; ++i) {
        buf_inserttext(t, 100, 0, i % 6 == 5 ? " " : "x", 1, &l, &c, BUF_INSERT_TYPED);
        buf_groupundo(t);
    }
    std::printf("type 200 characters into a wrapped paragraph of a %d-line buffer: %.3f s\n",
                lines_before, seconds_since(t0));
    buf_kill(t);
    return 0;
}
