// The frame's pane decorations during a paint: only the parts the paint's
// update region meets are drawn; outside a paint, every part.
#include <gtest/gtest.h>

#include <wx/aui/framemanager.h>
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

// The art of a frame's panes, counting the parts it is asked to draw.
class CountingArt : public UpdatedPartsDockArt {
public:
    int* asked;
    explicit CountingArt(int* count) : asked(count) {}
    void DrawSash(wxDC& dc, wxWindow* w, int o, const wxRect& r) override {
        ++*asked;
        UpdatedPartsDockArt::DrawSash(dc, w, o, r);
    }
    void DrawBackground(wxDC& dc, wxWindow* w, int o, const wxRect& r) override {
        ++*asked;
        UpdatedPartsDockArt::DrawBackground(dc, w, o, r);
    }
    void DrawCaption(wxDC& dc, wxWindow* w, const wxString& t, const wxRect& r, wxAuiPaneInfo& p) override {
        ++*asked;
        UpdatedPartsDockArt::DrawCaption(dc, w, t, r, p);
    }
    void DrawBorder(wxDC& dc, wxWindow* w, const wxRect& r, wxAuiPaneInfo& p) override {
        ++*asked;
        UpdatedPartsDockArt::DrawBorder(dc, w, r, p);
    }
};

// A child inside a pane that repaints makes the frame paint under it (on
// GTK); that paint meets no pane part and draws none, while a paint over a
// caption still draws it.
TEST(DockArt, AFramePaintUnderAChildAloneLeavesThePartsAlone) {
    pellix::testing::Start_Wx_Toolkit("shell_window_tests");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "panes", wxDefaultPosition, wxSize(500, 400));
    frame->SetBackgroundStyle(wxBG_STYLE_PAINT);
    int asked = 0;
    auto* panes = new FramePanes(frame);
    panes->SetArtProvider(new CountingArt(&asked));
    auto* side = new wxWindow(frame, wxID_ANY);
    auto* centre = new wxWindow(frame, wxID_ANY);
    int centre_paints = 0;
    centre->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(centre);
        ++centre_paints;
    });
    panes->AddPane(side, wxAuiPaneInfo().Name("side").Caption("Side").Left().BestSize(120, 300));
    panes->AddPane(centre, wxAuiPaneInfo().Name("centre").CenterPane().PaneBorder(true));
    panes->Update();
    frame->Show();
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return centre_paints > 0 && asked > 0; }));

    // The window may be painted whole again as it settles: the corner is
    // refreshed until a cycle paints the child and asks for no part.
    ASSERT_TRUE(Run_Wx_Events_Until([&] {
        if (centre_paints > 0 && asked == 0) return true;
        centre_paints = asked = 0;
        centre->RefreshRect(wxRect(10, 10, 20, 20));
        return false;
    })) << "a paint under the child alone draws no part";

    const wxAuiPaneInfo& info = panes->GetPane("side");
    wxRect caption = info.rect;
    caption.height = 10;
    caption.Offset(0, -12);
    asked = 0;
    frame->RefreshRect(caption);
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return asked > 0; })) << "a paint over the side pane's caption";
    panes->UnInit();
    delete panes;
    frame->Destroy();
}

}  // namespace
