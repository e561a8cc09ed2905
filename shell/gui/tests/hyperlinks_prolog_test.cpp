// The shipped procedures that Scrivla's and Sevok's prologs give the
// preview's links (texmf/VM/HyperLinks.ps): a link to another DVI file is
// taken and opened in the window, any other target is left to the
// program's own opening; an editor command goes to the editor's place; a
// label becomes a bookmark once. The programs' own operators are stood in
// for by procedures that report what they were asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gui/tests/gui_fixture.h"
#include "build_paths.h"

namespace {

class HyperLinks : public GuiFrame {
protected:
    void SetUp() override {
        GuiFrame::SetUp();
        ASSERT_EQ(RunScript(std::string("/.report { print (\\n) print } def"
                            " /opendvifile { (OPEN ) exch .concat .report true } def"
                            " /dvi.filename { (/docs/paper.dvi) } def"
                            " /.editplace { exch (EDIT ) exch .concat ( ) .concat exch 12 string cvs .concat .report } def"
                            " /.menuitem { pop exch (MENU ) exch .concat ( ) .concat exch 12 string cvs .concat .report } def"
                            " (") + PELLIX_TEXMF_DIR + "/VM/HyperLinks.ps) run"),
                  0);
    }
    // The lines the script reported while running script, and what it
    // left on the operand stack.
    std::vector<std::string> reported(const std::string& script, std::vector<std::string>* left) {
        MarkMessages();
        EXPECT_EQ(RunScript(script), 0) << script;
        *left = OperandStack();
        std::vector<std::string> lines;
        for (const std::string& line : MessagesSinceMark())
            if (line.rfind("OPEN ", 0) == 0 || line.rfind("EDIT ", 0) == 0 || line.rfind("MENU ", 0) == 0 ||
                line.rfind("WARNING", 0) == 0)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(HyperLinks, EachAnchorKindDoesWhatTheProgramsShow) {
    const struct {
        const char* script;
        std::vector<std::string> reports;
        std::vector<std::string> left;
    } cases[] = {
        {"(other.dvi) HyperShell", {"OPEN other.dvi"}, {"true"}},
        {"(../book/other.dvi#sec:intro) HyperShell", {"OPEN ../book/other.dvi#sec:intro"}, {"true"}},
        {"(https://example.org/) HyperShell", {}, {"false"}},
        {"(https://example.org/a.dvi.html) HyperShell", {}, {"false"}},
        {"(notes.pdf#page.2) HyperShell", {}, {"false"}},
        {"(chapter.tex:12) CallEditor", {"EDIT chapter.tex 12"}, {}},
        {"(c:/texts/a.tex:7) CallEditor", {"EDIT c:/texts/a.tex 7"}, {}},
        {"(40) CallEditor", {"EDIT /docs/paper.tex 40"}, {}},
        {"(chapter.tex:x) CallEditor", {"WARNING: The editor command names no line"}, {}},
        {"(intro) $DefineBookMark (intro) $DefineBookMark (end) $DefineBookMark",
         {"MENU &Bookmarks>intro 3900", "MENU &Bookmarks>end 3901"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> left;
        EXPECT_EQ(reported(c.script, &left), c.reports) << c.script;
        EXPECT_EQ(left, c.left) << c.script;
    }
}

}  // namespace
