// BibTeX itself as the judge: a database saved by Refkeep must give the
// same bibliography as the file it was loaded from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "apps/refkeep/bib_loader.h"
#include "apps/refkeep/bib_writer.h"
#include "apps/refkeep/tests/bib_fixture.h"

namespace {

using BibtexPeer = BibTest;

std::string run_output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
    pclose(pipe);
    return text;
}

// The .bbl that bibtex makes for every entry of `bib` (a name without
// ".bib" in the test folder) with the given style.
std::string bibliography(const std::filesystem::path& dir, const std::string& bib,
                         const std::string& style)
{
    std::string aux = bib + "-" + style;
    std::ofstream((dir / (aux + ".aux")).string())
        << "\\citation{*}\n\\bibstyle{" << style << "}\n\\bibdata{" << bib << "}\n";
    run_output("cd '" + dir.string() + "' && bibtex -terse " + aux + " 2>&1");
    return BibTest::ReadFile((dir / (aux + ".bbl")).string());
}

class SavedDatabase : public BibtexPeer, public ::testing::WithParamInterface<const char*> {};

TEST_P(SavedDatabase, GivesTheSameBibliographyAsTheOriginal)
{
    if (std::system("command -v bibtex >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bibtex";
    std::string source = run_output(std::string("kpsewhich ") + GetParam());
    if (!source.empty() && source.back() == '\n') source.pop_back();
    if (source.empty()) GTEST_SKIP() << GetParam() << " not installed";

    std::filesystem::copy_file(source, dir_ / "orig.bib");
    std::filesystem::copy_file(source, dir_ / "saved.bib");
    auto file = LoadBibFile((dir_ / "saved.bib").string());
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->error_count, 0) << file->load_messages;
    ASSERT_EQ(SaveBibFile(*file), 1);

    for (const char* style : {"plain", "alpha"}) {
        std::string expected = bibliography(dir_, "orig", style);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(bibliography(dir_, "saved", style), expected) << style;
    }
}

INSTANTIATE_TEST_SUITE_P(TeXLive, SavedDatabase,
                         ::testing::Values("xampl.bib", "oberdiek-bundle.bib"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find_first_of(".-"));
                         });

}  // namespace
