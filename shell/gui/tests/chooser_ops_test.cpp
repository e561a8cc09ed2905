// The file and colour dialogs, answered by the test: the filter and the
// proposed name the dialog gets, the path in the script's buffer, Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gui/choosers.h"
#include "shell/gui/tests/gui_fixture.h"

namespace {

// The filter is a std::string since its text contains NULs, at which a plain C string would end.
struct FilterCase {
    std::string win32;
    const char* toolkit;
};

class Filter : public ::testing::TestWithParam<FilterCase> {};

// The length is passed along with the data, so the conversion can tell an inner NUL from the end
// of the text even when the closing empty text is missing.
TEST_P(Filter, SeparatingNulsBecomeBars) {
    EXPECT_EQ(Chooser_Filter(GetParam().win32.data(), GetParam().win32.size()), GetParam().toolkit);
}

using namespace std::string_literals;
// The s suffix keeps the NULs and counts them: "TeX\0*.tex\0"s has 10 characters, its last NUL
// included.
INSTANTIATE_TEST_SUITE_P(
    Forms, Filter,
    ::testing::Values(FilterCase{"TeX files\0*.tex\0All files\0*.*\0\0"s, "TeX files|*.tex|All files|*.*"},
                      FilterCase{"TeX\0*.tex\0"s, "TeX|*.tex"},            // the final empty text missing
                      FilterCase{"TeX\0*.tex\0\0Ignored\0*\0"s, "TeX|*.tex"},  // nothing after the end
                      FilterCase{""s, ""}));

// The choosers are plain functions without an object of their own, so the answer to give and the
// arguments received pass through these globals.
wxString chosen_path;
wxString asked_title, asked_filter, asked_proposal;
bool asked_save = false;
bool pick_file(const wxString& title, const wxString& filter, bool save, wxString* path) {
    asked_title = title;
    // path carries the proposal in and the answer out, so it has to be read before it is
    // overwritten.
    asked_proposal = *path;
    asked_save = save;
    asked_filter = filter;
    *path = chosen_path;
    // An empty answer stands for Cancel.
    return !chosen_path.empty();
}

wxColour colour_seen;
bool colour_ok = true;
bool pick_colour(wxColour* colour) {
    colour_seen = *colour;
    // On Cancel the colour is left as it came in.
    if (colour_ok) *colour = wxColour(10, 20, 30);
    return colour_ok;
}

class Choosers : public GuiFrame {
protected:
    void SetUp() override {
        GuiFrame::SetUp();
        // The former choosers are kept so that TearDown can put them back, and later tests do not
        // get these answers.
        file_before_ = Chooser_SetFile(pick_file);
        colour_before_ = Chooser_SetColour(pick_colour);
    }
    void TearDown() override {
        Chooser_SetFile(file_before_);
        Chooser_SetColour(colour_before_);
        GuiFrame::TearDown();
    }
    FileChooser file_before_ = nullptr;
    ColourChooser colour_before_ = nullptr;
};

struct FileCase {
    const char* name;
    const char* proposed;  // what the buffer holds: the name the dialog proposes
    const char* path;      // what the user picks; empty: Cancel
    int flags;
    // The string's size in bytes, which must hold the path and a closing NUL: "/home/u/a.tex" has
    // 13 bytes, so 14 is the least that fits. The proposed name needs no NUL and may fill the
    // string, as the 15 bytes of "/home/u/doc.tex" do, but a longer one would fail in putinterval
    // before the dialog is asked.
    int buffer;
    bool save;  // the dialog asked for a name to save under
    // The operands expected afterwards, bottom first.
    std::vector<std::string> stack;
};

class ChooseFile : public Choosers, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ChooseFile, PathFillsTheBuffer) {
    chosen_path = wxString::FromUTF8(GetParam().path);
    // The doubled backslashes reach the script as \000, its own escape for a NUL. The new string
    // is all zeros, so the proposal copied to its start ends at the first zero. An error is caught
    // by stopped and its name pushed on top of the operands, so RunScript gives 0 for the failing
    // case too.
    const std::string script = "{ (Open a file) (TeX\\000*.tex\\000\\000) " + std::to_string(GetParam().flags) + " " +
                               std::to_string(GetParam().buffer) + " string dup 0 (" + GetParam().proposed +
                               ") putinterval choosefile } stopped { $error /errorname get } if";
    ASSERT_EQ(RunScript(script), 0);
    EXPECT_EQ(OperandStack(), GetParam().stack);
    // Checked for the failing case as well: whether the path fits is known only after the dialog
    // has answered.
    EXPECT_EQ(asked_title, "Open a file");
    EXPECT_EQ(asked_filter, "TeX|*.tex");
    EXPECT_EQ(asked_save, GetParam().save);
    EXPECT_EQ(asked_proposal, GetParam().proposed);
}

// A path that does not fit the buffer would name another file: the error
// leaves the operands, the buffer's first byte cleared.
INSTANTIATE_TEST_SUITE_P(
    Answers, ChooseFile,
    ::testing::Values(FileCase{"Fits", "", "/home/u/a.tex", 0, 64, false, {"(/home/u/a.tex)", "true"}},
                      FileCase{"JustFitsWithItsEnd", "", "/home/u/a.tex", 0, 14, false, {"(/home/u/a.tex)", "true"}},
                      FileCase{"TooLongIsARangeError", "", "/home/user/documents/thesis.tex", 0, 10, false,
                               {"(Open a file)", "(TeX\0*.tex\0\0)"s, "0", "("s + std::string(10, '\0') + ")", "/rangecheck"}},
                      FileCase{"OverwritePromptMeansSave", "", "/home/u/b.tex", 2, 64, true, {"(/home/u/b.tex)", "true"}},
                      FileCase{"Cancelled", "", "", 2, 64, true, {"false"}},
                      FileCase{"TheBuffersNameIsProposed", "/home/u/doc.pdf", "/home/u/other.pdf", 2, 64, true,
                               {"(/home/u/other.pdf)", "true"}},
                      FileCase{"AProposedNameFillingTheBuffer", "/home/u/doc.tex", "/home/u/a.tex", 0, 15, false,
                               {"(/home/u/a.tex)", "true"}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(Choosers, ChooseColorStartsAtTheGivenColour) {
    // SetUp does not reset this global, so it is set before each script.
    colour_ok = true;
    ASSERT_EQ(RunScript("200 100 300 choosecolor"), 0);
    // The 300 given for blue arrives at the dialog as 255.
    EXPECT_EQ(colour_seen, wxColour(200, 100, 255)) << "channels are kept to 0..255";
    EXPECT_EQ(OperandStack(), (std::vector<std::string>{"10", "20", "30", "true"}));
    colour_ok = false;
    ASSERT_EQ(RunScript("1 2 3 choosecolor"), 0);
    // Cancel leaves false alone, without the three channels that were given.
    EXPECT_EQ(OperandStack(), std::vector<std::string>{"false"});
}

}  // namespace
