// Sevok's keys as the user presses them, through the X server onto the
// page: every key of the prolog's tables (the keys, the keys with Control
// and the characters typed), the keys the menus name and the page's own
// scrolling keys, a row each, with what the key does to the page shown,
// the zoom, the scroll position or the document. The file dialog is
// answered by the test, the prolog's own dialogs through their fields.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <string>

#include "dvi/dvi_document.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/texview.h"
#include "ps/runner.h"
#include "shell/gui/choosers.h"
#include "shell/script_events.h"
#include "shell/tests/key_table.h"
#include "apps/sevok/tests/viewer_fixture.h"
#include "tests/program_kit/message_ring.h"
#include "tests/wx_toolkit/real_input.h"

namespace sevok_test {
namespace {

using pellix::testing::kControl;
using pellix::testing::kNoModifier;
using pellix::testing::kShift;

// Three pages of plain TeX, a word of its own on each; the DVI file's path.
std::string three_pages(const std::string& name) {
    const std::string folder = Home() + "/" + name;
    mkdir(folder.c_str(), 0700);
    return Typeset(folder, name, "Alpha\n\\vfil\\eject\nBeta\n\\vfil\\eject\nGamma\n\\bye\n", "tex");
}

std::string chosen;
bool choose(const wxString&, const wxString&, bool, wxString* path) {
    *path = wxString::FromUTF8(chosen);
    return !chosen.empty();
}

TEST(ViewerKeys, EveryKeyOfThePageDoesItsCommand) {
    const std::string dvi = three_pages("keys");
    const std::string other = three_pages("other");
    ASSERT_EQ(ReceiveCommandLine(dvi.c_str()), 0);
    ASSERT_TRUE(Preview.document && Preview.document->page_count == 3);
    const FileChooser chooser_before = Chooser_SetFile(choose);
    chosen = other;

    const auto page = [](int shown) {
        return [=] { return Preview.slide.first_page == shown; };
    };
    const auto on_page = [](int shown) {
        return [=] {
            const std::string go = std::to_string(shown) + " .gotopage";
            ASSERT_EQ(PS_runstring(go.c_str()), 0);
        };
    };
    float zoom = 0;
    const auto keep_zoom = [&] {
        ASSERT_EQ(PS_runstring("1 setzoomfactor"), 0);
        zoom = Preview.slide.zoom;
    };
    const auto zoomed = [&](float by) { return [&, by] { return std::fabs(Preview.slide.zoom - zoom * by) < 1e-3f; }; };
    int top = 0;
    const auto keep_top = [&] { top = Preview.slide.scroll_y; };
    const auto reopened = [&](const std::string& path) {
        const int opened = pellix::testing::Count_Posted("INFO: Opened " + path);
        return [=] { return pellix::testing::Count_Posted("INFO: Opened " + path) > opened; };
    };
    std::function<bool()> reloaded;
    const auto count_reloads = [&] { reloaded = reopened(dvi); };
    ScriptDialogAnswer dialog;
    Press_Key_Table([] { return Current_Preview(); },
        {
            {"next page", "space", kNoModifier, on_page(0), page(1)},
            {"next page", "n", kNoModifier, on_page(0), page(1)},
            {"previous page", "BackSpace", kNoModifier, on_page(2), page(1)},
            {"previous page", "p", kNoModifier, on_page(2), page(1)},
            {"first page", "Home", kNoModifier, on_page(2), page(0)},
            {"first page", "KP_Home", kNoModifier, on_page(2), page(0)},
            {"last page", "End", kNoModifier, on_page(0), page(2)},
            {"last page", "KP_End", kNoModifier, on_page(0), page(2)},
            {"zooms in", "plus", kShift, keep_zoom, zoomed(1.25f)},
            {"zooms in", "equal", kNoModifier, keep_zoom, zoomed(1.25f)},
            {"zooms out", "minus", kNoModifier, keep_zoom, zoomed(0.8f)},
            {"zooms in", "plus", kControl | kShift, keep_zoom, zoomed(1.25f)},
            {"zooms in", "equal", kControl, keep_zoom, zoomed(1.25f)},
            {"zooms in", "KP_Add", kControl, keep_zoom, zoomed(1.25f)},
            {"zooms out", "minus", kControl, keep_zoom, zoomed(0.8f)},
            {"zooms out", "KP_Subtract", kControl, keep_zoom, zoomed(0.8f)},
            // A page larger than the window scrolls.
            {"scrolls down a window", "Next", kNoModifier, [&] { keep_zoom(); on_page(0)(); keep_top(); },
             [&] { return Preview.slide.scroll_y > top; }},
            {"scrolls down", "Down", kNoModifier, keep_top, [&] { return Preview.slide.scroll_y > top; }},
            {"scrolls up", "Up", kNoModifier, keep_top, [&] { return Preview.slide.scroll_y < top; }},
            {"scrolls up a window", "Prior", kNoModifier, keep_top, [&] { return Preview.slide.scroll_y < top; }},
            {"reloads", "F5", kNoModifier, count_reloads, [&] { return reloaded(); }},
            {"reloads", "r", kControl, count_reloads, [&] { return reloaded(); }},
            {"goes to the page asked for", "g", kControl, [&] { on_page(0)(); dialog.Arm("3"); },
             [&] { return dialog.Answered() == "Go to Page" && Preview.slide.first_page == 2; }},
            {"finds the text asked for", "f", kControl, [&] { on_page(0)(); dialog.Arm("Beta"); },
             [&] { return dialog.Answered() == "Find" && Preview.slide.first_page == 1; }},
            {"finds the text searched last again", "F3", kNoModifier, on_page(0), page(1)},
            {"finds the text searched last back", "F3", kShift, on_page(2), page(1)},
            {"opens a file", "o", kControl, [&] { reloaded = reopened(other); }, [&] { return reloaded(); }},
        });
    Chooser_SetFile(chooser_before);
}

}  // namespace
}  // namespace sevok_test
