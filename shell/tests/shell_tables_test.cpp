// The shell's small rules: key codes, the joined command line, message
// kinds and colours, the frame's geometry and the view's scrolling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "shell/app_messages.h"
#include "shell/command_line.h"
#include "shell/frame_geometry.h"
#include "shell/key_codes.h"
#include "shell/update_step.h"
#include "shell/tests/shell_fixture.h"

namespace {

TEST(KeyCodes, SpecialKeysMoveIntoTheScriptsRange) {
    struct Case {
        int toolkit, script;
    };
    for (const Case& c : {Case{300, 128}, Case{396, 224}, Case{397, 397}, Case{299, 299}, Case{193, 225},
                          Case{212, 244}, Case{213, 213}, Case{65, 65}})
        EXPECT_EQ(Map_KeyCode(c.toolkit), c.script) << c.toolkit;
    MarkMessages();
    EXPECT_EQ(Map_KeyCode(0), 0);
    EXPECT_TRUE(PostedSinceMark("ERROR: ZERO Key: Key=0(0)"));
}

TEST(CommandLine, ArgumentsWithBlanksAreQuoted) {
    struct Case {
        std::vector<const char*> args;
        const char* line;
    };
    const Case cases[] = {
        {{"scrivla"}, ""},
        {{"scrivla", "a b", "c"}, "\"a b\" c"},
        {{"scrivla", "-d", "/tmp/x.tex"}, "-d /tmp/x.tex"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        EXPECT_STREQ(Join_Command_Line(static_cast<int>(argv.size()), argv.data()), c.line);
    }
}

TEST(CommandLine, AnArgumentThatNoLongerFitsIsLeftOutWhole) {
    const std::string first(1000, 'a'), second(30, 'b');
    char* argv[] = {const_cast<char*>("scrivla"), const_cast<char*>(first.c_str()),
                    const_cast<char*>(second.c_str())};
    EXPECT_EQ(std::string(Join_Command_Line(3, argv)), first);
}

// The newest message in the ring and its kind.
std::pair<std::string, int> newest_message() {
    const char* texts[1];
    if (LKDGetMessages(texts, 1) != 1) return {"", -1};
    return {texts[0], static_cast<unsigned char>(texts[0][-1])};
}

TEST(PrintMessage, KindFromWordsOrColourEscape) {
    struct Case {
        const char* text;
        const char* shown;
        int kind;
    };
    const Case cases[] = {
        {"Run: latex", "Scrivla: Run: latex", LKD_KIND_RUN},
        {"INFO: ready", "Scrivla: INFO: ready", LKD_KIND_RUN},
        {"WARNING: font", "Scrivla: WARNING: font", LKD_KIND_WARNING},
        {"ERROR: gone", "Scrivla: ERROR: gone", LKD_KIND_ERROR},
        {"plain words", "Scrivla: plain words", LKD_KIND_PLAIN},
        // Coloured: the escape goes and the words no longer decide.
        {"\x1b" "255,0,0CERROR in red", "Scrivla: ERROR in red", LKD_COLOUR_KIND(255, 0, 0)},
        // An escape not ended by 'C' is cut out, the words decide.
        {"\x1b" "1,2XWARNING: w", "Scrivla: WARNING: w", LKD_KIND_WARNING},
    };
    for (const Case& c : cases) {
        App_PrintMessage(c.text, nullptr);
        const auto [shown, kind] = newest_message();
        EXPECT_EQ(shown, c.shown);
        if (c.kind == LKD_COLOUR_KIND(255, 0, 0)) {
            const char* texts[1];
            LKDGetMessages(texts, 1);
            EXPECT_EQ(static_cast<unsigned char>(texts[0][-1]), 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(texts[0][-4]), 255);
            EXPECT_EQ(static_cast<unsigned char>(texts[0][-3]), 0);
        } else {
            EXPECT_EQ(kind, c.kind) << c.text;
        }
    }
}

AppDVIContext page_context;
AppDVIContext current_page() { return page_context; }

TEST(PrintMessage, ALineNamesTheDVIPageWhenItChanges) {
    int document = 0;
    App_SetDVIContextSource(current_page);
    struct Step {
        AppDVIContext context;
        std::vector<std::string> posted;
    };
    const Step steps[] = {
        {{&document, "paper.dvi", 7, 1, 5}, {"paper.dvi 7/2 of 5", "INFO: drawn"}},
        {{&document, "paper.dvi", 7, 1, 5}, {"INFO: drawn"}},
        {{&document, "paper.dvi", 0, -1, 5}, {"paper.dvi", "INFO: drawn"}},
        {{nullptr, nullptr, 0, -1, 0}, {"Out of any DVI file context", "INFO: drawn"}},
    };
    for (const Step& s : steps) {
        page_context = s.context;
        MarkMessages();
        App_MessageContext("INFO: drawn", nullptr);
        EXPECT_EQ(MessagesSinceMark(), s.posted);
    }
    App_SetDVIContextSource(nullptr);
}

TEST(PrintMessage, TextAndSuffixAreCutTo255Bytes) {
    const std::string text(300, 'x');
    App_PrintMessage(text.c_str(), "tail");
    // The ring keeps 100 characters; what reaches it is the cut text.
    EXPECT_EQ(newest_message().first, ("Scrivla: " + text).substr(0, LKD_MESSAGE_TEXT_LIMIT));
}

// A stored frame stays within the work area: on a 1920 x 1080 screen, and
// on a 1600 x 1200 one whose panels take 40 pixels at the top and the
// bottom, where a frame of 1500 rows would hide its bottom bars.
TEST(FrameGeometry, StoredPlacesAreKeptInTheWorkArea) {
    const WorkArea screen{0, 0, 1920, 1080}, panels{0, 40, 1600, 1120};
    struct Case {
        WorkArea work;
        FrameGeometry stored, fitted;
    };
    const Case cases[] = {
        {screen, {100, 50, 700, 500, 0}, {100, 50, 800, 600, 0}},       // too small
        {screen, {1800, 10, 800, 600, 0}, {1120, 10, 800, 600, 0}},     // past the right edge
        {screen, {-30, -5, 2500, 1300, 1}, {0, 0, 1920, 1080, 1}},      // larger than the screen
        {screen, {10, 900, 900, 600, 0}, {10, 480, 900, 600, 0}},       // past the bottom
        {panels, {0, 0, 1400, 1500, 0}, {0, 40, 1400, 1120, 0}},        // taller than the area
        {panels, {100, 10, 1000, 700, 0}, {100, 40, 1000, 700, 0}},     // under the top panel
        {panels, {100, 600, 1000, 700, 0}, {100, 460, 1000, 700, 0}},   // over the bottom panel
        {{0, 0, 640, 480}, {0, 0, 1000, 800, 0}, {0, 0, 640, 480, 0}},  // an area below the minimum
    };
    for (const Case& c : cases) {
        const FrameGeometry g = Frame_FitGeometry(c.stored, c.work);
        EXPECT_EQ(std::vector<int>({g.x, g.y, g.w, g.h, g.maximised}),
                  std::vector<int>({c.fitted.x, c.fitted.y, c.fitted.w, c.fitted.h, c.fitted.maximised}));
    }
    const FrameGeometry d = Frame_DefaultGeometry(screen);
    EXPECT_EQ(std::vector<int>({d.x, d.y, d.w, d.h}), std::vector<int>({448, 10, 1024, 1060}));
    const FrameGeometry p = Frame_DefaultGeometry(panels);
    EXPECT_EQ(std::vector<int>({p.x, p.y, p.w, p.h}), std::vector<int>({288, 50, 1024, 1100}));
}

TEST(ScrollOrigin, TheCursorStaysInsideTheMargins) {
    struct Case {
        int rows, columns;
        TextPos cursor, origin;
        TextPos want;
    };
    const Case cases[] = {
        {20, 80, {0, 0}, {0, 0}, {0, 0}},      // line 0 with a margin of 2 keeps the top
        {20, 80, {30, 0}, {0, 0}, {13, 0}},    // below: two lines of margin under the cursor
        {20, 80, {10, 0}, {9, 0}, {8, 0}},     // near the top: two lines above it
        {4, 80, {3, 0}, {0, 0}, {0, 0}},       // four rows: no margin, the cursor fits
        {4, 80, {4, 0}, {0, 0}, {1, 0}},
        {20, 80, {0, 90}, {0, 0}, {0, 16}},    // five columns of margin to the right
        {20, 80, {0, 3}, {0, 10}, {0, 0}},     // left margin pushes back to 0
        {20, 8, {0, 20}, {0, 0}, {0, 13}},     // eight columns: no column margin
    };
    for (const Case& c : cases) {
        Viewport view{};
        view.rows = c.rows;
        view.columns = static_cast<int16_t>(c.columns);
        view.cursor = c.cursor;
        view.origin = c.origin;
        Update_ScrollOrigin(&view, c.cursor.column, 2, 5);
        EXPECT_EQ(view.origin.line, c.want.line) << "cursor " << c.cursor.line << "," << c.cursor.column;
        EXPECT_EQ(view.origin.column, c.want.column) << "cursor " << c.cursor.line << "," << c.cursor.column;
    }
}

}  // namespace
