// The real ls-R database of the installed TeX Live tree, checked against
// what kpsewhich finds through it.
#include "lokadis/search/lsr_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unistd.h>

using namespace pellix::lokadis;

namespace {

// Runs kpsewhich through the shell and returns its output without the trailing newlines. A missing
// tool gives empty output, because the shell's complaint goes to /dev/null, and the test below
// takes that as a reason to skip.
std::string kpsewhich(const std::string& arguments) {
    std::FILE* pipe = popen(("kpsewhich " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, n);
    pclose(pipe);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

TEST(LsRReaderPeer, DistributionDatabaseListsWhatKpsewhichFinds) {
    std::string dist = kpsewhich("-var-value TEXMFDIST");
    if (dist.empty() || access((dist + "/ls-R").c_str(), R_OK) != 0)
        GTEST_SKIP() << "no TeX Live distribution tree with an ls-R";
    const std::set<std::string> wanted = {"cmr10.tfm", "article.cls", "cmr10.pfb", "8r.enc", "dvips.enc", "texnansi.enc"};
    std::map<std::string, std::vector<std::string>> found;
    std::size_t hidden = 0;
    // The views are copied into strings before they are kept. dir already ends in its separator,
    // so joining dir and name gives a full path.
    auto summary = ReadLsRFile(dist + "/ls-R", [&](std::string_view dir, std::string_view name) {
        // Counts directories with a component that begins with a dot; the reader is expected to
        // drop them.
        if (dir.find("/.") != std::string_view::npos)
            ++hidden;
        if (wanted.count(std::string(name)))
            found[std::string(name)].push_back(std::string(dir) + std::string(name));
    });
    ASSERT_TRUE(summary);
    EXPECT_GT(summary->files, 1000u);
    EXPECT_EQ(summary->prefix, dist + "/");
    EXPECT_EQ(hidden, 0u);
    int compared = 0;
    for (const std::string& name : wanted) {
        std::string theirs = kpsewhich(name);
        // rfind with position 0 tests only the start of the string, so this asks whether the path
        // lies under dist.
        if (theirs.rfind(dist + "/", 0) != 0)
            continue;  // not installed here, or found in another tree first
        ++compared;
        const std::vector<std::string>& ours = found[name];
        // One name may be listed in several folders, so kpsewhich's choice must be among ours, not
        // equal to the first.
        EXPECT_NE(std::find(ours.begin(), ours.end(), theirs), ours.end()) << name << ": kpsewhich gives " << theirs;
        for (const std::string& path : ours)
            EXPECT_EQ(access(path.c_str(), R_OK), 0) << path;
    }
    // Without this check the test would pass even if each name had been skipped in the loop.
    EXPECT_GT(compared, 0) << "kpsewhich found none of the names in " << dist;
}

}  // namespace
