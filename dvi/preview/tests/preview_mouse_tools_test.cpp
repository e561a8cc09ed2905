// The preview's mouse tools in the window, on pages latex made here:
// links followed by a click (a document's address or file opened only
// when the user says yes, and then as one argument of the opener, never
// through a shell), the hand dragging the pages, and the rectangle tool
// zooming to a dragged box or copying it as a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>

#include "dvi/preview/hyperlink.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/tests/preview_window_fixture.h"
#include "ps/opstack.h"
#include "ps/runner.h"

namespace {

using PreviewMouseTest = PreviewWindowTest;

std::vector<std::vector<std::string>> launched;
bool record_launch(const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
}

int answer = 7;  // No
std::vector<std::string> asked;
int answer_box(const char* text, const char*, int) {
    asked.push_back(text);
    return answer;
}

std::vector<std::string> events;
int record_event(const char* name, int, long, long, long) {
    events.push_back(name);
    return 0;
}

// Presses and releases a button at (x, y) through the window's handler,
// moving through the points between.
void mouse(TeXView* view, wxEventType down, wxEventType up, const std::vector<wxPoint>& path, bool ctrl = false) {
    auto send = [&](wxEventType type, const wxPoint& at, bool dragging) {
        wxMouseEvent event(type);
        event.m_x = at.x;
        event.m_y = at.y;
        event.SetControlDown(ctrl);
        event.SetRawControlDown(ctrl);
        event.m_leftDown = dragging && down == wxEVT_LEFT_DOWN;
        event.m_rightDown = dragging && down == wxEVT_RIGHT_DOWN;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    };
    send(down, path.front(), false);
    for (size_t i = 1; i < path.size(); ++i) send(wxEVT_MOTION, path[i], true);
    send(up, path.back(), false);
}

// The first stop point of the typeset character.
const StopPoint* character(uint16_t code) {
    const StopPointList& stops = Preview_Stops();
    for (int i = 0; i < stops.count; ++i)
        if (stops.points[static_cast<size_t>(i)].code == code) return &stops.points[static_cast<size_t>(i)];
    return nullptr;
}

class LinkTool : public PreviewMouseTest {
protected:
    void SetUp() override {
        PreviewMouseTest::SetUp();
        launched.clear();
        asked.clear();
        before_ = Set_Link_Launcher(record_launch);
        Preview.shell.message_box = answer_box;
    }
    void TearDown() override {
        Set_Link_Launcher(before_);
        Preview.shell.message_box = nullptr;
        PreviewMouseTest::TearDown();
    }
    void click_on(uint16_t code) {
        view->ComposedImage();
        const StopPoint* at = character(code);
        ASSERT_NE(at, nullptr) << static_cast<char>(code);
        mouse(view, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, {wxPoint(at->x + 3, at->y - 3)});
    }
    LinkLauncher before_ = nullptr;
};

// Links as hyperref's hypertex driver writes them: a web address with
// characters a shell would act on, a run: link (written as file:) and a
// link to a section on the next page.
TEST_F(LinkTool, DocumentLinksOpenOnlyWhenTheUserSaysYesAsOneArgument) {
    const std::string text =
        "\\documentclass{article}\\usepackage[hypertex]{hyperref}\\begin{document}\n"
        "Go \\href{https://example.org/a;b|c}{Qweb} and \\href{run:./tool.sh;x}{Zrun} or \\hyperref[s]{Xsec}.\n"
        "\\newpage\\section{Later}\\label{s}Text.\n\\end{document}\n";
    ASSERT_FALSE(latex("links", text).empty());
    show(latex("links", ""), 0, 0);

    answer = 7;
    click_on('Q');
    click_on('Z');
    EXPECT_TRUE(launched.empty()) << "nothing starts without a yes";
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("https://example.org/a;b|c"), std::string::npos);

    answer = 6;
    click_on('Q');
    click_on('Z');
    ASSERT_EQ(launched.size(), 2u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/a;b|c"}));
    EXPECT_EQ(launched[1], (std::vector<std::string>{"xdg-open", home() + "/tool.sh;x"}));

    // Inside the document: no question, the view goes to the section.
    asked.clear();
    ASSERT_EQ(Preview.slide.first_page, 0);
    click_on('X');
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Preview.slide.first_page, 1);
    EXPECT_EQ(launched.size(), 2u);
}

// The script's "HyperShell" sees a target outside the document first:
// taken, the program neither asks nor opens; declined or undefined, the
// program asks and opens as always. A label of the document never
// reaches it. A file reaches it as its path from the document's folder,
// also behind hyperref's "file:".
TEST_F(LinkTool, TheScriptsHyperShellDecidesFirst) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    const std::string beside = dvi.substr(0, dvi.rfind('/')) + "/other.dvi";
    Preview.shell.run_procedure = [](const char* text) { PS_runstring(text); };
    answer = 6;
    const struct {
        const char* shell;
        const char* link;
        size_t asked, launched;
        std::string seen;
    } cases[] = {
        {"/HyperShell { /seen exch def true } def", "html:<a href=\"other.dvi\">", 0, 0, beside},
        {"/HyperShell { /seen exch def true } def", "html:<a href=\"file:other.dvi\">", 0, 0, beside},
        {"/HyperShell { /seen exch def false } def", "html:<a href=\"https://example.org/\">", 1, 1,
         "https://example.org/"},
        {"userdict /HyperShell undef", "html:<a href=\"https://example.org/\">", 1, 1, ""},
        {"/HyperShell { /seen exch def true } def", "html:<a href=\"#nowhere\">", 0, 0, ""},
    };
    for (const auto& c : cases) {
        asked.clear();
        launched.clear();
        ASSERT_EQ(PS_runstring("/seen () def"), 0);
        ASSERT_EQ(PS_runstring(c.shell), 0);
        const int depth = PS_ocount;
        EXPECT_EQ(DVI_HyperLink(c.link), 0);
        EXPECT_EQ(PS_ocount, depth) << c.link << ": the stack as it was";
        EXPECT_EQ(asked.size(), c.asked) << c.shell << " " << c.link;
        EXPECT_EQ(launched.size(), c.launched) << c.shell << " " << c.link;
        ASSERT_EQ(PS_runstring("seen"), 0);
        EXPECT_EQ(std::string(PS_top().value.string, PS_top().length), c.seen) << c.shell << " " << c.link;
        --PS_ocount;
    }
    ASSERT_EQ(PS_runstring("userdict /HyperShell undef"), 0);
    Preview.shell.run_procedure = nullptr;
}

// A "do" link's command line may choose what the program shows (the
// instance, a file) but never hand it one of its options: "-export:"
// writes a file, although the user was asked to "open". Nothing is asked
// then, and the program gets nothing; the link that only shows goes on.
std::vector<std::string> handed_lines;
void record_line(const char* line) { handed_lines.push_back(line); }

TEST_F(LinkTool, DoLinksNeverHandTheProgramItsWritingOptions) {
    const std::string text =
        "\\documentclass{article}\\begin{document}\n"
        "\\special{html:<a do=\"-export:" + home() + "/victim.pdf\">}Qone\\special{html:</a>}\n"
        "\\special{html:<a do=\"-!2 other.dvi -export:victim.pdf\">}Ztwo\\special{html:</a>}\n"
        "\\special{html:<a do=\"-!2 other.dvi\">}Xthree\\special{html:</a>}\n\\end{document}\n";
    ASSERT_FALSE(latex("dolinks", text).empty());
    show(latex("dolinks", ""), 0, 0);
    handed_lines.clear();
    Preview.shell.command_line = record_line;
    answer = 6;
    click_on('Q');
    click_on('Z');
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_TRUE(handed_lines.empty()) << handed_lines.front();
    click_on('X');
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(handed_lines, std::vector<std::string>{"-!2 other.dvi"});
    Preview.shell.command_line = nullptr;
}

// An html: text that is not a link, or a link without an address,
// starts nothing and asks nothing.
TEST_F(LinkTool, MalformedAnchorsDoNothing) {
    answer = 6;
    for (const char* text : {"", "html:", "html:<b href=\"x\">", "html:<a href>", "ps: 0 0 moveto", "html:<a>"})
        EXPECT_EQ(DVI_HyperLink(text), 0) << text;
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(asked.empty());
}

class MouseTools : public PreviewMouseTest {
protected:
    void SetUp() override {
        PreviewMouseTest::SetUp();
        events.clear();
        Preview.shell.script_event = record_event;
        const std::string dvi = latex("sample2e", "");
        ASSERT_FALSE(dvi.empty());
        show(dvi, 0, 0);
        before_ = bytes();
    }
    void TearDown() override {
        Preview.shell.script_event = nullptr;
        Preview.shell.message_box = nullptr;
        PreviewMouseTest::TearDown();
    }
    std::vector<uint8_t> bytes() {
        const PixelImage image = view->ComposedImage();
        return std::vector<uint8_t>(image.data, image.data + static_cast<size_t>(image.stride) * image.height);
    }
    std::vector<uint8_t> before_;
};

// On a page without source specials (latex's own DVI file) the text tool
// selects from the character pressed on to the one released on, and the
// selection shows on the window.
TEST_F(MouseTools, TextToolSelectsWhatIsDraggedOver) {
    const StopPointList& stops = Preview_Stops();
    ASSERT_GT(stops.count, 100);
    // Two characters 20 apart on one line.
    int first = 0;
    auto on_one_line = [&](int i) {
        const StopPoint& a = stops.points[static_cast<size_t>(i)];
        const StopPoint& b = stops.points[static_cast<size_t>(i) + 20];
        return Stop_Is_Char(a) && Stop_Is_Char(b) && a.y == b.y && b.x - a.x > 60;
    };
    while (first + 20 < stops.count && !on_one_line(first)) ++first;
    ASSERT_LT(first + 20, stops.count);
    const StopPoint from = stops.points[static_cast<size_t>(first)];
    const StopPoint to = stops.points[static_cast<size_t>(first) + 20];
    mouse(view, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP,
          {wxPoint(from.x + 1, from.y - 3), wxPoint((from.x + to.x) / 2, to.y - 3), wxPoint(to.x + 1, to.y - 3)});
    const PreviewSelection& selection = Preview_Selection();
    ASSERT_TRUE(selection.active);
    EXPECT_EQ(selection.first, first);
    EXPECT_EQ(selection.last, first + 20);
    EXPECT_NE(bytes(), before_);
    EXPECT_TRUE(events.empty()) << "a drag is not a click";
    // A click drops it and is a button-up for the script.
    mouse(view, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, {wxPoint(from.x + 1, from.y - 3)});
    EXPECT_FALSE(Preview_Selection().active);
    EXPECT_EQ(bytes(), before_);
    EXPECT_EQ(events, (std::vector<std::string>{"DVI_LBUTTONUP"}));
}

TEST_F(MouseTools, HandDragsThePagesAndAClickIsAButtonUp) {
    mouse(view, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, {wxPoint(300, 300), wxPoint(280, 260), wxPoint(250, 200)});
    EXPECT_EQ(Preview.slide.scroll_x, 50);
    EXPECT_EQ(Preview.slide.scroll_y, 100);
    EXPECT_TRUE(events.empty());
    // Dragged down past the top of the first page: it stops there.
    mouse(view, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, {wxPoint(300, 100), wxPoint(300, 500)});
    EXPECT_EQ(Preview.slide.scroll_y, 0);
    EXPECT_EQ(Preview.slide.first_page, 0);
    mouse(view, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, {wxPoint(300, 300)});
    EXPECT_EQ(events, (std::vector<std::string>{"DVI_RBUTTONUP"}));
    // With the whole page in the window there is nothing to drag, and a
    // right click is still one.
    Preview.slide.zoom = 0.2f;
    Update_Slide_Size(&Preview.slide, Preview.page_pt);
    view->Refresh(false);
    mouse(view, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, {wxPoint(300, 300), wxPoint(200, 200)});
    EXPECT_EQ(events, (std::vector<std::string>{"DVI_RBUTTONUP", "DVI_RBUTTONUP"}));
}

TEST_F(MouseTools, ZoomBoxFillsTheWindowAndItsRubberBandLeavesNoTrace) {
    // While dragged the box shows; a box of 4 pixels does nothing.
    mouse(view, wxEVT_RIGHT_DOWN, wxEVT_MOTION, {wxPoint(100, 100), wxPoint(160, 150)}, true);
    EXPECT_NE(bytes(), before_);
    mouse(view, wxEVT_MOTION, wxEVT_RIGHT_UP, {wxPoint(102, 104), wxPoint(103, 104)}, true);
    EXPECT_EQ(bytes(), before_);
    EXPECT_FLOAT_EQ(Preview.slide.zoom, 1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"DVI_MBUTTONUP"}));

    mouse(view, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, {wxPoint(100, 100), wxPoint(240, 200)}, true);
    EXPECT_FLOAT_EQ(Preview.slide.zoom, 5.0f) << "600 / 100 and 700 / 140";
    EXPECT_EQ(events.size(), 1u);
    // The box's centre is the window's centre.
    EXPECT_EQ(Preview.slide.scroll_x, static_cast<int>(5 * (70 + 0 + 100 - 8)) + 8 - 350);
}

TEST_F(MouseTools, SnapshotPutsTheRectangleOnTheClipboard) {
    Preview.shell.message_box = answer_box;
    asked.clear();
    mouse(view, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, {wxPoint(50, 60), wxPoint(250, 160)}, true);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "The selected area has been copied into the Clipboard.");
    EXPECT_EQ(bytes(), before_);
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxBitmapDataObject picture;
    ASSERT_TRUE(wxTheClipboard->GetData(picture));
    wxTheClipboard->Close();
    EXPECT_EQ(picture.GetBitmap().GetWidth(), 200);
    EXPECT_EQ(picture.GetBitmap().GetHeight(), 100);
}

}  // namespace
