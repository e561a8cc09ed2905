/*
 * Feeds ls-R text to the reader and compares the directory and name pairs it reports. Most tests
 * go through read_text, which reads from memory with a chosen prefix; the last one uses real
 * files, because ReadLsRFile takes its prefix from the file's folder. Together they cover line
 * endings, network package headers, very long lines, random bytes and files that cannot be read as
 * a database.
 */
#include "lokadis/search/lsr_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace pellix::lokadis;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

struct Read {
    Entries entries;
    LsRSummary summary;
};

// Collects what the callback receives as owned strings, since the views need not outlive the call.
// The default prefix replaces the leading "./" of directory lines, so "./doc:" is reported as
// "/root/doc/".
Read read_text(const std::string& text, const std::string& prefix = "/root/") {
    Read result;
    std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (text.empty())
        in = std::fopen("/dev/null", "r");
    result.summary = ReadLsR(in, prefix, [&](std::string_view dir, std::string_view name) {
        result.entries.emplace_back(dir, name);
    });
    std::fclose(in);
    return result;
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Mixes usable lines with ones that must vanish: a name before the first directory, "." and "..",
// a name with a slash, a hidden directory and one that climbs with "..". Five entries are left.
// "/abs/dir:" shows that an absolute directory keeps its own path, and also that no blank line is
// needed before a header.
const char* const kSample =
    "% ls-R -- filename database for kpathsea; do not change this line.\n"
    "before.tfm\n"
    "./:\n"
    "ls-R\n"
    "\n"
    "./fonts/tfm/public/cm:\n"
    "cmr10.tfm\n"
    "CMR10.TFM\n"
    ".\n"
    "..\n"
    "sub/escape.tfm\n"
    "\n"
    "./.svn:\n"
    "entries\n"
    "\n"
    "./fonts/../../etc:\n"
    "passwd\n"
    "\n"
    "./tex/latex/base/:\n"
    "article.cls\n"
    "/abs/dir:\n"
    "abs.sty\n";

TEST(LsRReader, ReadsDirectoriesAndFilesWithLfOrCrlf) {
    const Entries expected = {
        {"/root/", "ls-R"},
        {"/root/fonts/tfm/public/cm/", "cmr10.tfm"},
        {"/root/fonts/tfm/public/cm/", "CMR10.TFM"},
        {"/root/tex/latex/base/", "article.cls"},
        {"/abs/dir/", "abs.sty"},
    };
    for (bool crlf : {false, true}) {
        Read read = read_text(crlf ? with_crlf(kSample) : kSample);
        EXPECT_EQ(read.entries, expected) << (crlf ? "CRLF" : "LF");
        EXPECT_EQ(read.summary.files, expected.size());
        EXPECT_EQ(read.summary.prefix, "/root/");
    }
}

TEST(LsRReader, NetworkPackagesSetThePrefix) {
    // "orphan" and "lost.tex" come before a directory line and are dropped, the second because a
    // package line ends the current directory. ":bad" has no second colon, so the prefix stays
    // ":pkgB:".
    Read read = read_text("orphan\n:pkgA:whatever\nlost.tex\n./doc:\na.pdf\n:pkgB:\n./:\nb.sty\n:bad\n");
    EXPECT_EQ(read.entries, (Entries{{":pkgA:doc/", "a.pdf"}, {":pkgB:", "b.sty"}}));
    EXPECT_EQ(read.summary.prefix, ":pkgB:");
}

TEST(LsRReader, LongLinesAreReadWhole) {
    std::string dir(300, 'd');
    std::string name(300, 'n');
    std::string huge(200000, 'h');
    // The lengths, 300 and 200000 characters, would show up a fixed line buffer that cuts or
    // splits a line.
    Read read = read_text("./" + dir + ":\r\n" + name + "\r\n" + huge + "\n");
    EXPECT_EQ(read.entries, (Entries{{"/root/" + dir + "/", name}, {"/root/" + dir + "/", huge}}));
}

TEST(LsRReader, BinaryJunkEndsWithoutHarm) {
    // The fixed seed makes a failure repeatable. Newlines and colons are made frequent so that the
    // junk forms many short lines and headers.
    std::mt19937 random(12345);
    std::string junk;
    for (int i = 0; i < 1 << 20; ++i)
        junk += static_cast<char>(random() % 8 == 0 ? '\n' : random() % 5 == 0 ? ':' : random() % 256);
    Read read = read_text(junk);
    for (const auto& [dir, name] : read.entries) {
        EXPECT_TRUE(dir.back() == '/' || dir.back() == ':') << dir;
        // The length 2 is needed: without it the string would end at the NUL and only the slash
        // would be looked for.
        EXPECT_EQ(name.find_first_of(std::string("/\0", 2)), std::string::npos);
        EXPECT_NE(name, "..");
    }
}

TEST(LsRReader, FileFormNeedsARegularFile) {
    std::string base = (fs::temp_directory_path() / "lsr-XXXXXX").string();
    // mkdtemp writes the real folder name over the X's in base, so base is the finished path from
    // here on.
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    fs::path dir = base;
    std::ofstream(dir / "ls-R") << "./x:\ny.tfm\n";
    Entries entries;
    auto summary = ReadLsRFile((dir / "ls-R").string(), [&](std::string_view d, std::string_view n) {
        entries.emplace_back(d, n);
    });
    ASSERT_TRUE(summary);
    EXPECT_EQ(entries, (Entries{{base + "/x/", "y.tfm"}}));

    ASSERT_EQ(mkfifo((dir / "fifo-ls-R").c_str(), 0600), 0);  // must not block
    EXPECT_FALSE(ReadLsRFile((dir / "fifo-ls-R").string(), [](std::string_view, std::string_view) {}));
    EXPECT_FALSE(ReadLsRFile((dir / "absent").string(), [](std::string_view, std::string_view) {}));
    fs::remove_all(dir);
}

}  // namespace
