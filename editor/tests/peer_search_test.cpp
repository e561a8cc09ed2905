// Forward and backward buf_search against grep -F -o -b on latex.ltx.
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "editor/search.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/peer_files.h"

namespace {

using SearchPeerTest = EditorTest;

// Words and two-word phrases spread over the file.
std::vector<std::string> patterns_from(const std::string& text, size_t count) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        if (w.size() >= 3 && w.size() <= 24) words.push_back(w);
    }
    std::set<std::string> seen;
    std::vector<std::string> out;
    // Aims at about twice as many samples as needed, since repeated ones are dropped; the + 1
    // keeps the step from being 0. With 10,000 words and a count of 200 the step is 10000 / 400 +
    // 1 = 26, which leaves 385 samples for 200 patterns.
    size_t step = words.size() / (count * 2) + 1;
    for (size_t i = 0; i + 1 < words.size() && out.size() < count; i += step) {
        // The fourth of each four accepted patterns is a phrase. Its words are joined by one space
        // whatever stood between them in the text, so it may match nowhere; grep and buf_search
        // must then agree on no hits.
        std::string p = (out.size() % 4 == 3) ? words[i] + " " + words[i + 1] : words[i];
        if (seen.insert(p).second) out.push_back(p);
    }
    return out;
}

// A pattern that cannot overlap itself has one set of non-overlapping
// matches, whichever end the search starts from.
bool self_overlapping(const std::string& p) {
    // Looks for a start of p, k bytes long, that is also its end. "that" has one at k = 1: in
    // "thathat" a forward search takes offset 0 and a backward one offset 3.
    for (size_t k = 1; k < p.size(); ++k)
        if (p.compare(0, k, p, p.size() - k, k) == 0) return true;
    return false;
}

std::vector<int64_t> grep_offsets(const std::string& file, const std::string& pattern) {
    // The pattern travels in a file because LaTeX words are full of backslashes, quotes and dollar
    // signs that the shell would change on a command line.
    std::string pattern_file = testing::TempDir() + "/editor_grep_" + std::to_string(getpid());
    write_file(pattern_file, pattern + "\n");
    std::string out =
        command_output("LC_ALL=C grep -F -o -b -f '" + pattern_file + "' '" + file + "'");
    unlink(pattern_file.c_str());
    std::vector<int64_t> offsets;
    std::istringstream in(out);
    // Each line reads "offset:match", with the offset counted in bytes from the start of the file;
    // only the part before the first colon is parsed.
    std::string line;
    while (std::getline(in, line)) offsets.push_back(std::stoll(line.substr(0, line.find(':'))));
    return offsets;
}

std::vector<int64_t> forward_hits(TextBuffer* b, const std::string& p) {
    std::vector<int64_t> hits;
    int line = 0;
    short column = 0;
    int l;
    short c;
    while (buf_search(b, line, column, p.data(), static_cast<int>(p.size()), 0, &l, &c) != 0) {
        // A forward search reports the position after the match, so the length is taken off to get
        // grep's offset: an end at 14 for a 4-byte pattern gives 10. Going on from that end keeps
        // hits from overlapping, as grep -o does.
        hits.push_back(buf_dist(b, 0, 0, l, c) - static_cast<int64_t>(p.size()));
        line = l;
        column = c;
    }
    return hits;
}

std::vector<int64_t> backward_hits(TextBuffer* b, const std::string& p) {
    std::vector<int64_t> hits;
    // Starts at (line count, 0), the position past the last line, so a match at the very end is
    // found too. Hits come last to first and are reversed below to compare with grep.
    int line = b->lines;
    short column = 0;
    int l;
    short c;
    while (buf_search(b, line, column, p.data(), static_cast<int>(p.size()), BUF_SEARCH_BACKWARD,
                      &l, &c) != 0) {
        hits.push_back(buf_dist(b, 0, 0, l, c));
        line = l;
        column = c;
    }
    std::reverse(hits.begin(), hits.end());
    return hits;
}

TEST_F(SearchPeerTest, HitsEqualGrepOnLatexLtx) {
    std::string path = find_tex_file("latex.ltx");
    if (path.empty()) GTEST_SKIP() << "kpsewhich finds no latex.ltx";
    std::string text = read_file(path);
    std::vector<std::string> patterns = patterns_from(text, 200);
    ASSERT_EQ(patterns.size(), 200u);
    // Both runs must give the same offsets, so soft breaks may neither hide a match nor count as
    // bytes.
    for (uint32_t flags : {0u, static_cast<uint32_t>(BUF_WRAP)}) {
        TextBuffer* b = make("*latex.ltx*", flags, 72);
        int l;
        short c;
        ASSERT_EQ(buf_inserttext(b, 0, 0, text.data(), static_cast<int>(text.size()), &l, &c), 0);
        size_t compared_backward = 0, total_hits = 0;
        for (const std::string& p : patterns) {
            std::vector<int64_t> want = grep_offsets(path, p);
            total_hits += want.size();
            EXPECT_EQ(forward_hits(b, p), want) << "forward '" << p << "' wrap " << flags;
            if (!self_overlapping(p)) {
                EXPECT_EQ(backward_hits(b, p), want) << "backward '" << p << "' wrap " << flags;
                ++compared_backward;
            }
        }
        EXPECT_GT(compared_backward, 150u);
        EXPECT_GT(total_hits, 1000u);
        buf_kill(b);
    }
}

}  // namespace
