// The keyword file made of a manual's words: keys Guidara decodes back to
// the words, destinations and key list within what Guidara reads.
#include "apps/guidara/documentation_data.h"
#include "guidara_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace guidara {
namespace {

using Pages = std::vector<std::set<std::string>>;

TEST(KeywordFileText, WritesEachWordWithItsPagesAsEscapedKeys) {
    const Pages pages = {{"\\hbox", "{tabular*}"}, {}, {"\\hbox"}};
    EXPECT_EQ(KeywordFileText(pages), "[Keywords]\n#5Chbox=page=1#page=3\n#7Btabular#2A#7D=page=1\n");
}

TEST(KeywordFileText, StaysWithinTheRoomGuidaraReads) {
    // A word on every one of 200 pages: its destinations stop at 127
    // characters.
    Pages pages(200);
    for (auto& page : pages)
        page.insert("\\everywhere");
    // 4000 words of one page each: more keys than a key list holds; the
    // word of many pages is kept.
    for (int i = 0; i < 4000; ++i)
        pages[0].insert("\\word" + std::to_string(i));
    std::istringstream text(KeywordFileText(pages));
    std::string line;
    std::size_t keys = 1;
    bool everywhere = false;
    std::getline(text, line);
    while (std::getline(text, line)) {
        const std::string key = line.substr(0, line.find('='));
        const std::string destinations = line.substr(line.find('=') + 1);
        EXPECT_LE(destinations.size(), 127u) << line;
        keys += key.size() + 1;
        everywhere = everywhere || key == "#5Ceverywhere";
    }
    EXPECT_LE(keys, 32000u);
    EXPECT_GT(keys, 31000u) << "the room is used";
    EXPECT_TRUE(everywhere);
}

// A TeX tree holds a thousand manuals and more; the package manuals late
// in the alphabet (hyperref's) are the ones an author looks up most.
TEST(InstalledManuals, TakesEveryManualOfTheDocumentationFolders) {
    testing::SetUpWorld();
    const std::string ini = testing::TestRoot() + "/guidara.INI";
    testing::WriteFile(ini, "[DOC]\nTeX Live>Guide=texlive/guide.pdf\n");
    std::vector<std::string> labels = {"texlive/guide.pdf"};
    for (int i = 0; i < 150; ++i)
        labels.push_back("generic/pkg" + std::to_string(100 + i) + "/manual.pdf");
    labels.push_back("latex/hyperref/hyperref-doc.pdf");
    for (const std::string& label : labels)
        testing::WriteFile(testing::DocRoot() + "/" + label, "%PDF-1.4\nstartxref\n");

    const std::vector<Manual> manuals = InstalledManuals(ini, DataLimits{});
    ASSERT_EQ(manuals.size(), labels.size());
    EXPECT_EQ(manuals.front().label, "texlive/guide.pdf");
    EXPECT_TRUE(manuals.front().keywords);
    const auto hyperref = std::find_if(manuals.begin(), manuals.end(), [](const Manual& manual) {
        return manual.label == "latex/hyperref/hyperref-doc.pdf";
    });
    ASSERT_NE(hyperref, manuals.end());
    EXPECT_FALSE(hyperref->keywords);
    EXPECT_EQ(hyperref->path, testing::DocRoot() + "/latex/hyperref/hyperref-doc.pdf");

    // Held to fewer, the LaTeX packages' manuals are kept first.
    DataLimits two;
    two.manuals = 2;
    const std::vector<Manual> kept = InstalledManuals(ini, two);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].label, "latex/hyperref/hyperref-doc.pdf");
}

}  // namespace
}  // namespace guidara
