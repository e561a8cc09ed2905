// The keyword file made of a manual's words: keys Guidara decodes back to
// the words, destinations and key list within what Guidara reads.
#include "apps/guidara/documentation_data.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace guidara
