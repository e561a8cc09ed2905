/*
 * Checks how a reader's command template is turned into a command line. The table cases hand
 * ExpandReaderTemplate a root, a document path and a made-up program finder, so their results
 * don't depend on what is installed. The last test leaves the finder out and looks for programs in
 * the folder of the test world.
 */
#include "apps/guidara/reader_template.h"
#include "guidara_world.h"

#include <gtest/gtest.h>

namespace guidara {
namespace {

// An empty result means that the program was not found. The 31-letter name is known so that the
// longest name accepted between angle brackets has something to expand to.
std::string FakePrograms(const std::string& name) {
    if (name == "xdvi" || name == std::string(31, 'p'))
        return "/tex/bin/" + name;
    return "";
}

struct TemplateCase {
    const char* name;
    const char* reader_template;
    const char* parameters;
    const char* command;
};

void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

class Templates : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(Templates, Expand) {
    const TemplateCase& c = GetParam();
    EXPECT_EQ(ExpandReaderTemplate(c.reader_template, "/root", "C:\\doc\\x.tex", c.parameters, FakePrograms), c.command);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Templates,
    ::testing::Values(
        TemplateCase{"BracesWithParameters", "^.dvi {#}", "12", "C:\\doc\\x.dvi 12"},
        TemplateCase{"BracesWithoutParameters", "^.dvi {#}", "", "C:\\doc\\x.dvi "},
        TemplateCase{"ProgramFromTeXBin", "<xdvi> -sourceposition {\"#\"} ^.dvi", "12 x.tex",
                     "/tex/bin/xdvi -sourceposition \"12 x.tex\" C:\\doc\\x.dvi"},
        TemplateCase{"ProgramInBracesIsSkippedWhole", "{<xdvi> #}^", "", "C:\\doc\\x"},
        TemplateCase{"MissingProgramIsNothing", "<nothing> ^.ps", "", " C:\\doc\\x.ps"},
        TemplateCase{"LongestProgramName", "<ppppppppppppppppppppppppppppppp>", "", "/tex/bin/ppppppppppppppppppppppppppppppp"},
        TemplateCase{"NameTooLongIsNotLookedUp", "<pppppppppppppppppppppppppppppppp>", "", ""},
        TemplateCase{"UnclosedNameStaysText", "a <b", "", "a <b"},
        TemplateCase{"RootTwice", "%s/bin/view %s/d/^", "", "/root/bin/view /root/d/C:\\doc\\x"},
        TemplateCase{"ThirdRootStaysText", "%s%s%s", "", "/root/root%s"},
        TemplateCase{"TildeTakesTheNextCharacter", "~^~#~{~~~<x>", "7", "^#{~<x>"},
        TemplateCase{"TildeAtTheEndIsDropped", "view ^~", "", "view C:\\doc\\x"},
        TemplateCase{"ClosingBraceAloneIsDropped", "a}b", "", "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderTemplate, ProgramsAreFoundThroughTheTeXBinFolder) {
    testing::SetUpWorld();
    testing::WriteFile(testing::BinRoot() + "/dviview", "");
    // No finder is passed, so the program has to be a file that exists in BinRoot.
    EXPECT_EQ(ExpandReaderTemplate("<dviview> ^.dvi", "", "/d/x.tex", ""), testing::BinRoot() + "/dviview /d/x.dvi");
    EXPECT_EQ(ExpandReaderTemplate("<absent> ^.dvi", "", "/d/x.tex", ""), " /d/x.dvi");
}

}  // namespace
}  // namespace guidara
