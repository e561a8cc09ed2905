// The frame's pane decorations during a paint: only the parts the paint's
// update region meets are drawn; outside a paint, every part.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/window.h>

#include "shell/dock_art.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

using pellix::testing::Run_Wx_Events_Until;

TEST(DockArt, APaintDrawsOnlyThePartsItsUpdateRegionMeets) {
    pellix::testing::Start_Wx_Toolkit("shell_window_tests");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "parts", wxDefaultPosition, wxSize(400, 300));
    const wxRect near_part(0, 0, 20, 20), far_part(300, 200, 20, 20);
    int paints = 0;
    const wxRect between(150, 100, 20, 20);
    bool near_drawn = false, far_drawn = false, between_drawn = false;
    wxRect painted;
    frame->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(frame);
        near_drawn = Dock_Part_Needed(dc, frame, near_part);
        far_drawn = Dock_Part_Needed(dc, frame, far_part);
        between_drawn = Dock_Part_Needed(dc, frame, between);
        painted = frame->GetUpdateRegion().GetBox();
        ++paints;
    });
    auto* child = new wxWindow(frame, wxID_ANY, wxPoint(5, 5), wxSize(40, 40));
    child->Bind(wxEVT_PAINT, [child](wxPaintEvent&) { wxPaintDC dc(child); });
    frame->Show();
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return paints > 0; }));
    EXPECT_TRUE(near_drawn && far_drawn) << "the first paint covers the window";

    // A child window that repaints has the frame paint under it (on GTK):
    // the frame's paint that follows a refresh of the child's corner. The
    // window may be painted whole again as it settles on the screen, so the
    // corner is refreshed until a paint of less than the whole comes.
    ASSERT_TRUE(Run_Wx_Events_Until([&] {
        if (paints > 0 && painted.width <= 40 && painted.height <= 40) return true;
        child->RefreshRect(wxRect(0, 0, 10, 10));
        return false;
    }));
    EXPECT_TRUE(near_drawn) << "the part the refreshed rectangle meets";
    EXPECT_FALSE(far_drawn) << "a part away from it";

    // Two children far apart that repaint together: the paint's update
    // region is their bounding box, but a part between them lies outside
    // what the paint draws.
    auto* far_child = new wxWindow(frame, wxID_ANY, wxPoint(300, 200), wxSize(40, 40));
    far_child->Bind(wxEVT_PAINT, [far_child](wxPaintEvent&) { wxPaintDC dc(far_child); });
    paints = 0;
    ASSERT_TRUE(Run_Wx_Events_Until([&] {
        if (paints > 0 && painted.Contains(between) && painted.width < 390) return true;
        child->RefreshRect(wxRect(0, 0, 10, 10));
        far_child->RefreshRect(wxRect(0, 0, 10, 10));
        return false;
    }));
    EXPECT_TRUE(near_drawn) << "a part one of the children's rectangles meets";
    EXPECT_FALSE(between_drawn) << "a part between them";

    wxBitmap bitmap(50, 50);
    wxMemoryDC other(bitmap);
    EXPECT_TRUE(Dock_Part_Needed(other, frame, far_part)) << "not a paint: every part";
    frame->Destroy();
}

}  // namespace
