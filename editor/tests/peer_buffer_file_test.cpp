// Real TeX Live sources loaded into buffers, edited and saved: the files
// come back byte-identical (cmp is the judge), in UTF-8, Latin-1 and CR LF
// alike; and a 50 MB file of 200,000 lines made of real LaTeX text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "editor/tests/file_fixture.h"

namespace {

enum Kind { kUtf8, kLatin1, kCrLf, kKinds };
const char* const kKindNames[kKinds] = {"UTF-8", "Latin-1", "CR LF"};

bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int trail = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (trail < 0 || i + trail >= s.size() + (trail == 0)) return false;
        for (int k = 1; k <= trail; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += trail + 1;
    }
    return true;
}

bool has_high_bytes(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The kind a file stands for, or -1: only files whose line ends are all
// alike (the mixed forms are made from them).
int kind_of(const std::string& bytes) {
    size_t crlf = 0, cr = 0, lf = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (bytes[i] == '\n') {
            ++lf;
        }
    }
    if (cr > 0 || (crlf > 0 && lf > 0)) return -1;
    if (crlf > 0) return kCrLf;
    if (!has_high_bytes(bytes)) return -1;
    return valid_utf8(bytes) ? kUtf8 : kLatin1;
}

class PeerFileTest : public FileTest {
protected:
    void expect_round_trip(const std::string& bytes, const std::string& what);
};

// Loads a copy of bytes, makes an edit that leaves the text as it was,
// saves, and has cmp compare the result with the bytes.
void PeerFileTest::expect_round_trip(const std::string& bytes, const std::string& what) {
    std::string file = path("copy.tex");
    std::string expected = path("expected.tex");
    ASSERT_TRUE(write_file(file, bytes));
    ASSERT_TRUE(write_file(expected, bytes));
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr) << what;
    ASSERT_FALSE(b->flags & BUF_READONLY) << what;
    touch(b);
    ASSERT_EQ(buf_save(b, 1, 0), 0) << what;
    EXPECT_EQ(std::system(("cmp -s '" + expected + "' '" + file + "'").c_str()), 0) << what;
    buf_kill(b);
    unlink(file.c_str());
    unlink(expected.c_str());
}

// The same text with CR LF line ends.
std::string with_crlf(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The same text with every third line end a CR LF and every seventh a
// lone CR.
std::string with_mixed_ends(const std::string& bytes) {
    std::string out;
    int line = 0;
    for (char c : bytes) {
        if (c != '\n') {
            out += c;
            continue;
        }
        ++line;
        out += line % 7 == 0 ? "\r" : line % 3 == 0 ? "\r\n" : "\n";
    }
    return out;
}

TEST_F(PeerFileTest, TexLiveSourcesComeBackByteIdenticalAfterAnEdit) {
    std::string root = texmf_dist();
    if (root.empty()) GTEST_SKIP() << "kpsewhich finds no TEXMFDIST";
    std::vector<std::string> sources = lines_of_text(trimmed(command_output(
        "find '" + root + "' \\( -name '*.tex' -o -name '*.sty' \\) -type f | sort")));
    ASSERT_GT(sources.size(), 100u);
    buf_backupcopies = -1;
    constexpr size_t kPerKind = 8;
    size_t found[kKinds] = {};
    for (const std::string& source : sources) {
        std::string bytes = read_file(source);
        int kind = kind_of(bytes);
        if (kind < 0 || found[kind] >= kPerKind) continue;
        ++found[kind];
        expect_round_trip(bytes, std::string(kKindNames[kind]) + ": " + source);
        // TeX Live ships its sources with LF; the CR LF form of the same
        // text must stay CR LF.
        if (kind != kCrLf) expect_round_trip(with_crlf(bytes), "as CR LF: " + source);
        if (kind != kCrLf) expect_round_trip(with_mixed_ends(bytes), "with mixed line ends: " + source);
    }
    std::printf("files checked: %zu UTF-8, %zu Latin-1, %zu CR LF\n", found[kUtf8], found[kLatin1],
                found[kCrLf]);
    EXPECT_GT(found[kUtf8], 0u);
    EXPECT_GT(found[kLatin1], 0u);
}

// Fonts are binary files whose bytes 13 and 10 fall anywhere: to the
// editor they are lone CRs and LFs mixed. A character typed at the start
// leaves every other byte as it was.
TEST_F(PeerFileTest, TexLiveFontFilesKeepTheirBytesAfterAnEdit) {
    buf_backupcopies = -1;
    for (const char* font : {"cmr10.pfb", "cmr10.tfm", "ptmr8r.tfm"}) {
        SCOPED_TRACE(font);
        const std::string found = find_tex_file(font);
        if (found.empty()) continue;
        const std::string bytes = read_file(found);
        ASSERT_NE(bytes.find('\r'), std::string::npos) << "a font with lone CRs";
        const std::string file = path(font);
        ASSERT_TRUE(write_file(file, bytes));
        TextBuffer* b = buf_load(file.c_str());
        ASSERT_NE(b, nullptr);
        ASSERT_FALSE(b->flags & BUF_READONLY);
        insert(b, 0, 0, "x");
        ASSERT_EQ(buf_save(b, 1, 0), 0);
        EXPECT_TRUE(read_file(file) == "x" + bytes);
        buf_kill(b);
    }
}

// Long lines of real LaTeX source, 200,000 of them, about 50 MB.
std::string big_latex_text() {
    std::vector<std::string> source = lines_of_text(read_file(find_tex_file("latex.ltx")));
    std::string out;
    out.reserve(52u << 20);
    size_t at = 0;
    for (int line = 0; line < 200000; ++line) {
        std::string joined;
        while (joined.size() < 250) {
            const std::string& piece = source[at++ % source.size()];
            if (piece.empty()) continue;
            joined += joined.empty() ? piece : " " + piece;
        }
        out += joined + "\n";
    }
    return out;
}

// Without soft wrapping the file fits the buffer and comes back whole;
// wrapped at the margin its lines would pass the buffer's line limit, so
// it loads read-only and is never saved over.
TEST_F(PeerFileTest, FiftyMegabytesOfLatexLoadAndSaveIdentically) {
    if (find_tex_file("latex.ltx").empty()) GTEST_SKIP() << "no latex.ltx";
    std::string text = big_latex_text();
    ASSERT_GT(text.size(), 50u << 20);
    std::string file = path("big.tex");
    ASSERT_TRUE(write_file(file, text));
    buf_backupcopies = -1;
    buf_defaults.flags = BUF_UNDO;
    TextBuffer* b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    ASSERT_FALSE(b->flags & BUF_READONLY);
    EXPECT_EQ(b->lines, 200000);
    touch(b);
    ASSERT_EQ(buf_save(b, 1, 0), 0);
    EXPECT_TRUE(read_file(file) == text);
    buf_kill(b);

    buf_defaults.flags = BUF_WRAP | BUF_UNDO;
    b = buf_load(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->flags & BUF_READONLY);
    EXPECT_TRUE(asked("I can't load entire file"));
    b->flags = (b->flags & ~BUF_READONLY) | BUF_MODIFIED;
    EXPECT_EQ(buf_save(b, 1, 0), PSE_invalidaccess);
    EXPECT_TRUE(read_file(file) == text);
}

}  // namespace
