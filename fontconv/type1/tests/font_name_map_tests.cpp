// Stored font names: the mapping section with whole names and wildcard
// keys, the subset prefix, the one-name cache and the switched-off state.
#include <gtest/gtest.h>

#include <fstream>

#include "fontconv/type1/font_name_map.h"
#include "fontconv/type1/tests/type1_test_support.h"

using namespace type1_tests;
using gtest_graphics::MessagesContain;

namespace {

class FontNames : public Type1Test {
protected:
    // The decoy entry CMR10=Wrong sits under another heading, so a lookup that ignored section
    // names would show up as Wrong in the results.
    std::string Ini(const std::string& section_lines) {
        std::string path = ScratchPath("names.ini");
        std::ofstream(path) << "[Other]\nCMR10=Wrong\n[PDF Font Name Mapping]\n" << section_lines;
        return path;
    }
    FontNameMap map_{};
};

TEST_F(FontNames, WholeNamesThenLongestWildcardFirst) {
    // A wildcard key replaces only the part before its star and keeps the rest: CMR*=Roman- turns
    // CMR10 into Roman-10. CMR10*=Never doesn't match CMR10, since nothing is left for the star,
    // and a name that no key matches is stored as it is.
    const struct {
        std::string section;
        const char* name;
        std::string stored;
    } cases[] = {
        {"CM*=StdCM\n", "CMR10", "StdCMR10"},
        {"CM*=StdCM\nCMR10*=Never\n", "CMR10", "StdCMR10"},
        {"CM*=StdCM\nCMR*=Roman-\n", "CMR10", "Roman-10"},
        {"CMR10=ComputerModern\nCM*=StdCM\n", "CMR10", "ComputerModern"},
        {"*=Any-\n", "Times-Roman", "Any-Times-Roman"},
        {"CM*=\n", "CMR10", "R10"},
        {"CM*=StdCM\n", "Helvetica", "Helvetica"},
    };
    for (const auto& c : cases) {
        // A map remembers its last name, and nearly all cases ask for CMR10, so each case needs a
        // new one.
        FontNameMap map{};
        EXPECT_EQ(FontNameMap_Map(&map, Ini(c.section), c.name, 0), c.stored) << c.section;
    }
    EXPECT_TRUE(MessagesContain("Store font CMR10 as StdCMR10"));
    EXPECT_TRUE(MessagesContain("WARNING: Font is loaded into PDF without name mapping: Helvetica"));
}

TEST_F(FontNames, SubsetPrefixIsTheTagInBase26LeastSignificantFirst) {
    EXPECT_EQ(FontName_SubsetPrefix(1), "BAAAAA+");
    EXPECT_EQ(FontName_SubsetPrefix(26), "ABAAAA+");
    // Six letters hold the tag modulo 26^6: 4294967295 leaves 279062207, whose lowest digit 21
    // gives the V in front.
    EXPECT_EQ(FontName_SubsetPrefix(0xFFFFFFFFu), "VXLRMX+");
    EXPECT_EQ(FontNameMap_Map(&map_, Ini("CM*=StdCM\n"), "CMR10", 27), "BBAAAA+StdCMR10");
}

TEST_F(FontNames, TheSameNameTwiceInARowGivesTheSameText) {
    std::string ini = Ini("CM*=StdCM\n");
    EXPECT_EQ(FontNameMap_Map(&map_, ini, "CMR10", 1), "BAAAAA+StdCMR10");
    // The cached text wins over the new tag 2; only the change to CMBX10 below makes the tag count
    // again.
    EXPECT_EQ(FontNameMap_Map(&map_, ini, "CMR10", 2), "BAAAAA+StdCMR10");
    EXPECT_EQ(FontNameMap_Map(&map_, ini, "CMBX10", 2), "CAAAAA+StdCMBX10");
}

TEST_F(FontNames, WithoutTheSectionMappingIsOffForGood) {
    std::string path = ScratchPath("empty.ini");
    std::ofstream(path) << "[Other]\nCMR10=Wrong\n";
    EXPECT_EQ(FontNameMap_Map(&map_, path, "CMR10", 0), "CMR10");
    EXPECT_TRUE(MessagesContain("WARNING: Name Mapping for fonts embedded into PDF is switched off"));
    // A section that appears later changes nothing.
    EXPECT_EQ(FontNameMap_Map(&map_, Ini("CM*=StdCM\n"), "CMBX10", 0), "CMBX10");
}

}  // namespace
