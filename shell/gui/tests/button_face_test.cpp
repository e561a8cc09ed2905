// Script-drawn button faces: the drawing language against the face's
// pixels, the blue mnemonic letter in the corner, and scripts that go
// wrong (reported, with the face still drawn).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <wx/image.h>

#include "graphics/drivers/win32_driver.h"
#include "graphics/gstate.h"
#include "shell/gui/plx_button.h"
#include "shell/gui/tests/gui_fixture.h"

namespace {

// A flat button has a border of 2: its face is 40 x 40.
constexpr int FACE = 40;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The face's grey ground is its mask: the button's own colour shows there.
constexpr Rgb CLEAR{-1, -1, -1};
constexpr Rgb RED{255, 0, 0};
constexpr Rgb GREEN{0, 255, 0};
constexpr Rgb BLUE{0, 0, 255};
constexpr Rgb BLACK{0, 0, 0};

struct Probe {
    int x, y;
    Rgb colour;
};

class ScriptFaces : public GuiFrame {
protected:
    wxImage face(const std::string& label) {
        auto* button = new PLXButton(frame_, 40, label, wxDefaultPosition, wxSize(FACE + 4, FACE + 4), 0);
        EXPECT_EQ(button->FaceSize(), wxSize(FACE, FACE));
        return button->GetBitmapLabel().ConvertToImage();
    }
    static Rgb at(const wxImage& image, int x, int y) {
        if (image.IsTransparent(x, y)) return CLEAR;
        return Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }
    // Pixels of the box (x0, y0)-(x1, y1) that pass the test.
    template <typename Test>
    static int count(const wxImage& image, int x0, int y0, int x1, int y1, Test test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(image, x, y)) ? 1 : 0;
        return n;
    }
};

struct DrawCase {
    const char* name;
    const char* script;
    std::vector<Probe> probes;
};

class ScriptDrawing : public ScriptFaces, public ::testing::WithParamInterface<DrawCase> {};

// y grows downwards in a script; a rectangle rises from the current point.
TEST_P(ScriptDrawing, FaceShowsTheDrawing) {
    MarkMessages();
    const wxImage image = face(std::string("S") + GetParam().script);
    for (const Probe& p : GetParam().probes) EXPECT_EQ(at(image, p.x, p.y), p.colour) << p.x << ", " << p.y;
    EXPECT_EQ(MessagesSinceMark(), std::vector<std::string>{}) << "a good script draws silently";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptDrawing,
    ::testing::Values(
        DrawCase{"NothingKeepsTheGround", "", {{20, 20, CLEAR}}},
        DrawCase{"RectangleRisesFromThePoint", "255 0 0 c 0 20 m 20 20 r",
                 {{5, 5, RED}, {15, 15, RED}, {30, 30, CLEAR}, {5, 30, CLEAR}, {30, 5, CLEAR}}},
        DrawCase{"DefaultColourIsBlack", "10 30 m 20 20 r", {{20, 20, BLACK}, {5, 20, CLEAR}, {20, 35, CLEAR}}},
        // 0 10 h makes ten units the face's height: scale 4; content ten
        // units wide fills the face.
        DrawCase{"HeightRangeScales", "10 w 0 10 h 0 0 255 c 0 10 m 10 10 r", {{2, 2, BLUE}, {37, 37, BLUE}, {20, 20, BLUE}}},
        DrawCase{"HeightRangeOffsets", "10 w 5 15 h 0 0 255 c 0 10 m 10 5 r", {{20, 2, BLUE}, {20, 17, BLUE}, {20, 22, CLEAR}}},
        // Without a content width the content starts at the centre.
        DrawCase{"HeightRangeCentresNoWidth", "0 10 h 0 0 255 c 0 10 m 2 10 r", {{25, 20, BLUE}, {15, 20, CLEAR}}},
        // A content width of 5 at scale 4 is 20 pixels, centred.
        DrawCase{"WidthCentres", "5 w 0 10 h 0 255 0 c 0 10 m 5 10 r",
                 {{20, 20, GREEN}, {12, 20, GREEN}, {27, 20, GREEN}, {5, 20, CLEAR}, {35, 20, CLEAR}}},
        DrawCase{"LaterCommandsPaintOver", "255 0 0 c 0 40 m 40 40 r 0 0 255 c 20 40 m 20 20 r",
                 {{10, 10, RED}, {30, 10, RED}, {10, 30, RED}, {30, 30, BLUE}}},
        DrawCase{"NumbersCarryNoLetters", "0 255 0 c 0 40 m 40.0 4e1 r", {{35, 35, GREEN}, {5, 5, GREEN}}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// 't' draws the rest of the script with the button's font in the last
// colour, at the face's top left.
TEST_F(ScriptFaces, TextInTheLastColourAtTheTopLeft) {
    const wxImage image = face("S255 0 0 c tMM");
    const auto red = [](const Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; };
    EXPECT_GT(count(image, 0, 0, FACE / 2, FACE / 2, red), 0);
    EXPECT_EQ(count(image, 0, FACE / 2 + 4, FACE, FACE, red), 0) << "nothing below the text";
}

// The letter after '&' is drawn upper case in blue in the lower right
// corner, with no blue anywhere else.
TEST_F(ScriptFaces, MnemonicLetterIsBlueInTheCorner) {
    const auto blue = [](const Rgb& c) { return c.b > 200 && c.r < 60 && c.g < 60; };
    const wxImage marked = face("S0 40 m 255 0 0 c 10 10 r &w");
    EXPECT_GT(count(marked, FACE / 2, FACE / 2, FACE, FACE, blue), 4);
    EXPECT_EQ(count(marked, 0, 0, FACE, FACE / 3, blue), 0);
    EXPECT_EQ(count(marked, 0, 0, FACE / 3, FACE, blue), 0);
    EXPECT_EQ(count(face("S0 40 m 255 0 0 c 10 10 r"), 0, 0, FACE, FACE, blue), 0) << "no '&', no letter";
}

struct BadCase {
    const char* name;
    const char* script;
    const char* message;
    Rgb centre;  // what the face still shows at its centre
};

class BadScripts : public ScriptFaces, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadScripts, AreReportedAndTheFaceIsStillDrawn) {
    MarkMessages();
    const wxImage image = face(std::string("S") + GetParam().script);
    EXPECT_TRUE(PostedSinceMark(GetParam().message)) << ::testing::PrintToString(MessagesSinceMark());
    EXPECT_EQ(at(image, FACE / 2, FACE / 2), GetParam().centre);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, BadScripts,
    ::testing::Values(
        BadCase{"UnknownCommand", "q 255 0 0 c 0 40 m 40 40 r", "WARNING: Wrong Script command: q 255 0 0 c", RED},
        BadCase{"UnknownCommandNamesTheScript", "255 0 0 c 0 40 m 40 40 r Q",
                "WARNING: In the script: 255 0 0 c 0 40 m 40 40 r Q", RED},
        BadCase{"MissingNumbers", "255 c 0 40 m 40 40 r", "missing numbers for the command: c", BLACK},
        BadCase{"MissingNumbersForTheRectangle", "255 0 0 c 0 40 m 40 r 0 40 m 40 40 r",
                "missing numbers for the command: r", RED},
        BadCase{"HugeRectangle", "255 0 0 c 0 40 m 1e30 1e30 r", "held to the face's reach", RED},
        BadCase{"HugeScale", "255 0 0 c 0 1e-30 h 0 40 m 40 40 r", "held to the face's reach", RED},
        BadCase{"InfiniteNumber", "255 0 0 c 0 1e999 m 40 40 r", "held to the face's reach", CLEAR},
        BadCase{"EmptyHeightRange", "5 5 h 255 0 0 c 0 40 m 40 40 r", "an empty height range", RED},
        BadCase{"UnknownFont", "3 12 f 255 0 0 c 0 40 m 40 40 r", "ERROR: Unspecified Font: 3", RED},
        BadCase{"TextBeforeAnyFont", "255 0 0 c 0 40 m 40 40 r 65 66 s", "a text before any font", RED},
        BadCase{"Alignment", "a 255 0 0 c 0 40 m 40 40 r", "ERROR: Draw_Script ignores text alignment specification",
                RED}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// While a page holds the display driver a face gets its ground and its
// letter only.
TEST_F(ScriptFaces, BusyDriverLeavesTheGround) {
    PS_GState.driver = &Win32_Driver;
    MarkMessages();
    const wxImage image = face("S255 0 0 c 0 40 m 40 40 r");
    PS_GState.driver = nullptr;
    EXPECT_TRUE(PostedSinceMark("ERROR: PLXButton::Draw_Page - unsharable graphical resource busy"));
    EXPECT_EQ(at(image, FACE / 2, FACE / 2), CLEAR);
}

// A raised face fits in what the toolkit's button leaves for it (its
// theme pads a button by far more than a classic frame): a face larger
// than that room is cropped on every side, "ext" shown for "Text".
TEST_F(ScriptFaces, EveryFaceFitsItsButton) {
    frame_->Show();
    for (const char* label : {"TText", "tText", "SShadow"}) {
        for (const wxSize size : {wxSize(60, 24), wxSize(44, 44), wxSize(120, 30)}) {
            SCOPED_TRACE(std::string(label) + " at " + std::to_string(size.x) + " x " + std::to_string(size.y));
            auto* button = new PLXButton(frame_, 41, label, wxDefaultPosition, size, 0);
            const wxSize face = button->GetBitmapLabel().GetSize();
            EXPECT_EQ(face, button->FaceSize());
            button->InvalidateBestSize();
            const wxSize needed = button->GetBestSize();
            EXPECT_LE(needed.x, size.x);
            // The theme's least button is taller than a short one's face
            // needs, which says nothing of the face: tall buttons only.
            if (size.y >= 40) EXPECT_LE(needed.y, size.y);
            button->Destroy();
        }
    }
}

}  // namespace
