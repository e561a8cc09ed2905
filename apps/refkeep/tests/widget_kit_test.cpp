/*
 * Exercises the custom buttons, labels, bitmap faces, tooltips and theme switch inside a real
 * wxWidgets frame. Mouse events are made by hand and sent straight to a control's handler. Faces
 * are painted into memory bitmaps, whose pixels are compared with the expected colours. The report
 * list, theme state and bitmap settings are shared by the whole process, so the fixture resets
 * them before each test.
 */
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "apps/refkeep/tests/report_recorder.h"
#include "apps/refkeep/tests/wx_test_app.h"
#include "apps/refkeep/widgets/bitmap_face.h"
#include "apps/refkeep/widgets/chroma_static.h"
#include "apps/refkeep/widgets/owner_button.h"
#include "apps/refkeep/widgets/plx_button.h"
#include "apps/refkeep/widgets/tooltips.h"
#include "apps/refkeep/widgets/xp_themes.h"
#include "lokadis/lokadis.h"
#include "build_paths.h"

namespace {

class Kit : public ::testing::Test {
protected:
    // The cache is emptied and the bitmap path set before a control exists, so no face comes from
    // an earlier test. Events are pumped after Show so that the frame is really up before a test
    // uses it.
    void SetUp() override
    {
        ReportedMessages().clear();
        XPTheme = XPThemeApi{};
        ClearBitmapCache();
        LKDetValue("LKD", "Bitmap", (std::string(PELLIX_TEXMF_DIR) + "/refkeep//+.bmp").c_str());
        frame_ = new wxFrame(nullptr, wxID_ANY, "kit", wxDefaultPosition, wxSize(300, 200));
        panel_ = new wxPanel(frame_);
        frame_->Show();
        PumpEvents();
    }
    // Destroy only schedules the deletion of a frame, and pumping events lets it happen. The panel
    // and its controls go with the frame, which is why tests create them with new and never delete
    // them.
    void TearDown() override
    {
        frame_->Destroy();
        PumpEvents();
    }

    // The face of `control` painted in `state` into a bitmap.
    wxImage Paint(wxWindow* control, int state)
    {
        wxBitmap bitmap(control->GetClientSize());
        wxMemoryDC dc(bitmap);
        DrawOwnerButton(control, dc, state);
        // The bitmap has to be released from the drawing context before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    static std::string At(const wxImage& image, int x, int y)
    {
        return Name(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)));
    }
    // Gives the form `#RRGGBB`, so a failed comparison prints a readable colour.
    static std::string Name(const wxColour& c) { return c.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }
    // Bitmaps of a lower depth may round a channel by one.
    static bool Near(const wxImage& image, int x, int y, const wxColour& c)
    {
        return std::abs(image.GetRed(x, y) - c.Red()) <= 2 &&
               std::abs(image.GetGreen(x, y) - c.Green()) <= 2 &&
               std::abs(image.GetBlue(x, y) - c.Blue()) <= 2;
    }

    wxFrame* frame_ = nullptr;
    wxPanel* panel_ = nullptr;
};

// The coordinates are relative to the target control. The real pointer does not move, so results
// do not depend on where it is.
wxMouseEvent mouse(wxEventType type, wxWindow* target, int x, int y)
{
    wxMouseEvent event(type);
    event.SetEventObject(target);
    event.m_x = x;
    event.m_y = y;
    return event;
}

TEST_F(Kit, ButtonEdgeFollowsPointerAndPressWithoutThemes)
{
    auto* button = new PLXButton(panel_, 8, "BSaveAll", wxPoint(10, 10), wxSize(32, 32));
    wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    // The edge states are told apart by the colour of the corner pixel, which proves nothing if
    // the system's highlight and shadow are equal.
    ASSERT_NE(Name(light), Name(shadow));

    EXPECT_EQ(button->PaintState(), kFaceResting);
    // The resting button shows no edge: its corner has the plain face colour. Raised gives the
    // highlight there and pressed the shadow.
    EXPECT_TRUE(Near(Paint(button, button->PaintState()), 0, 0, face));

    auto enter = mouse(wxEVT_ENTER_WINDOW, button, 5, 5);
    button->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(button->PaintState(), kFaceRaised);
    EXPECT_TRUE(Near(Paint(button, button->PaintState()), 0, 0, light));

    auto down = mouse(wxEVT_LEFT_DOWN, button, 5, 5);
    button->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(button->PaintState(), kFacePressed);
    EXPECT_TRUE(Near(Paint(button, button->PaintState()), 0, 0, shadow));

    // Leaving while held shows it resting; coming back presses it again.
    auto away = mouse(wxEVT_MOTION, button, 50, 50);
    // The point 50,50 lies outside the 32 by 32 button while the left button is still down.
    button->GetEventHandler()->ProcessEvent(away);
    EXPECT_EQ(button->PaintState(), kFaceResting);
    auto back = mouse(wxEVT_MOTION, button, 6, 6);
    button->GetEventHandler()->ProcessEvent(back);
    EXPECT_EQ(button->PaintState(), kFacePressed);
    auto up = mouse(wxEVT_LEFT_UP, button, 6, 6);
    button->GetEventHandler()->ProcessEvent(up);
    // A capture left behind would keep sending mouse input to this button.
    EXPECT_FALSE(button->HasCapture());
}

TEST_F(Kit, ReleaseInsideSendsTheCommandReleaseOutsideDoesNot)
{
    auto* button = new PLXButton(panel_, 7, "BNewEntry", wxPoint(10, 10), wxSize(32, 32));
    std::vector<int> commands;
    panel_->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { commands.push_back(e.GetId()); });

    // Both rounds press inside. The second releases at x = 80, beyond the width of 32, so only the
    // first may send command 7.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{80, 5}}) {
        auto down = mouse(wxEVT_LEFT_DOWN, button, 5, 5);
        button->GetEventHandler()->ProcessEvent(down);
        auto up = mouse(wxEVT_LEFT_UP, button, x, y);
        button->GetEventHandler()->ProcessEvent(up);
    }
    EXPECT_EQ(commands, std::vector<int>{7});
    // The capture has to end after a release outside as well, although no command is sent.
    EXPECT_FALSE(button->HasCapture());

    // A double click is a second press.
    auto dclick = mouse(wxEVT_LEFT_DCLICK, button, 5, 5);
    // The toolkit delivers the second press of a quick pair as a double click. A button that
    // ignored it would lose every other click of a fast series.
    button->GetEventHandler()->ProcessEvent(dclick);
    auto up = mouse(wxEVT_LEFT_UP, button, 5, 5);
    button->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(commands, (std::vector<int>{7, 7}));
}

struct FaceCase {
    const char* face;
    int result;
    wxColour centre;  // NullColour: not checked
};

class Faces : public Kit, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(Faces, PaintByTheirFirstCharacter)
{
    auto* control = new PLXButton(panel_, 1, GetParam().face, wxPoint(0, 0), wxSize(24, 24));
    wxBitmap bitmap(control->GetClientSize());
    wxMemoryDC dc(bitmap);
    // The result is 1 for a face that was drawn and 0 for an unknown one.
    EXPECT_EQ(DrawOwnerButton(control, dc, kFaceResting), GetParam().result);
    dc.SelectObject(wxNullBitmap);
    if (GetParam().centre.IsOk()) {
        EXPECT_EQ(At(bitmap.ConvertToImage(), 12, 12), Name(GetParam().centre));
    }
    // Compares two truth values, so the error report must appear for an unknown face and must be
    // absent for a known one.
    EXPECT_EQ(Reported("ERROR: Unknown OWNERDRAW Button: "), GetParam().result == 0);
}

// `C` and `c` fill with three decimal channels, and text after a line break does not disturb the
// numbers. `1BSaveAll` fails although a valid face name follows the digit, since the first
// character decides. An empty face is unknown too.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Faces,
    ::testing::Values(FaceCase{"C10,200,30", 1, wxColour(10, 200, 30)},
                      FaceCase{"c1,2,3\nsecond line", 1, wxColour(1, 2, 3)},
                      FaceCase{"TOK", 1, wxNullColour},
                      FaceCase{"1BSaveAll", 0, wxNullColour},
                      FaceCase{"", 0, wxNullColour}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(Kit, BitmapFaceReplacesTheKeyColourByTheBackground)
{
    wxBitmap bitmap(24, 24);
    wxMemoryDC dc(bitmap);
    ASSERT_EQ(DrawBitmapFace(dc, 0, 0, 23, 23, "Normal", false, RGBColour(1, 2, 3)), 1);
    dc.SelectObject(wxNullBitmap);
    wxImage image = bitmap.ConvertToImage();
    // The corner holds the bitmap's key colour and must show the background passed in, while the
    // disc in the centre keeps its own colour.
    EXPECT_EQ(At(image, 0, 0), Name(wxColour(1, 2, 3)));     // key corner
    EXPECT_EQ(At(image, 12, 12), Name(wxColour(0, 153, 0)));  // the green disc
    // A missing bitmap is signalled by the result 0.
    EXPECT_EQ(DrawBitmapFace(dc, 0, 0, 23, 23, "NoSuchFace", false, 0), 0);
}

TEST_F(Kit, MenuFaceIsASmallBitmapWithAWhiteKey)
{
    wxBitmap face = MenuBitmapFace("Errors;T192");
    ASSERT_TRUE(face.IsOk());
    wxImage image = face.ConvertToImage();
    EXPECT_EQ(At(image, 0, 0), "#FFFFFF");
    // A face that cannot be found gives an invalid bitmap, so callers have to test IsOk before
    // using it.
    EXPECT_FALSE(MenuBitmapFace("NoSuchFace").IsOk());
}

TEST_F(Kit, ColouredLabelDrawsInItsColour)
{
    auto* label = new ChromaStatic(panel_, 100, "WWWW", wxPoint(0, 0));
    // Red is the colour until SetColour is called.
    EXPECT_EQ(label->Colour(), RGBColour(255, 0, 0));
    // Blue sits in the high byte, so this is half-strength blue and not red.
    label->SetColour(0x800000);
    wxSize size = label->GetBestSize();
    wxBitmap shot(size);
    wxMemoryDC dc(shot);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    label->PaintOn(dc);
    dc.SelectObject(wxNullBitmap);
    wxImage image = shot.ConvertToImage();
    // One matching pixel is enough. Smoothed letter edges blend with the ground, so the test uses
    // limits instead of an exact colour: blue above 0x60, where the full value is 0x80, with red
    // and green below 0x20. The white ground cannot match because its red is 255.
    bool dark_blue = false;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            dark_blue |= image.GetBlue(x, y) > 0x60 && image.GetRed(x, y) < 0x20 &&
                         image.GetGreen(x, y) < 0x20;
    EXPECT_TRUE(dark_blue);
}

TEST_F(Kit, TooltipsSkipStaticTextsAndAskTheDialog)
{
    auto* text = new wxStaticText(panel_, 12, "Add &Field:");
    auto* edit = new wxTextCtrl(panel_, 200, "");
    auto* button = new PLXButton(panel_, 300, "BDeleteField");
    // The callback stands in for the dialog and builds the tip from the control's id, so a tip
    // given to the wrong control would show.
    AddToolTips(panel_, [](wxWindow* child) { return "tip " + std::to_string(child->GetId()); });
    // The casts give the braced list one element type, without which the loop would not compile.
    for (wxWindow* w : {static_cast<wxWindow*>(text), static_cast<wxWindow*>(edit),
                        static_cast<wxWindow*>(button)}) {
        auto enter = mouse(wxEVT_ENTER_WINDOW, w, 1, 1);
        w->GetEventHandler()->ProcessEvent(enter);
    }
    // The callback would have answered `tip 12`, so an empty text shows that the static text was
    // passed over.
    EXPECT_EQ(text->GetToolTipText(), "");
    EXPECT_EQ(edit->GetToolTipText(), "tip 200");
    EXPECT_EQ(button->GetToolTipText(), "tip 300");
    RemoveToolTips(panel_);
    EXPECT_EQ(edit->GetToolTipText(), "");
}

TEST_F(Kit, ThemedFramesAreDrawnOnlyForFramedFacesOutOfRest)
{
    auto* framed = new PLXButton(panel_, 8, "C10,20,30", wxPoint(0, 0), wxSize(30, 30));
    auto* flat = new PLXButton(panel_, 9, "c10,20,30", wxPoint(40, 0), wxSize(30, 30));
    // Switched on by hand, without a manifest. SetUp puts the state back before the next test.
    XPTheme.themes_on = true;
    struct Case {
        PLXButton* button;
        int state;
        bool themed;
    };
    // Capital `C` has a frame and small `c` has none. A native frame is expected only for a framed
    // face that is pressed or raised, so the flat button stays unthemed even when pressed.
    for (const Case& c : {Case{framed, kFacePressed, true}, Case{framed, kFaceRaised, true},
                          Case{framed, kFaceResting, false}, Case{flat, kFacePressed, false}}) {
        wxImage image = Paint(c.button, c.state);
        EXPECT_EQ(XPTheme.drawn_by_theme, c.themed) << c.button->GetLabel() << " " << c.state;
        // The colour fill keeps a wider margin inside a native frame.
        int inset = c.button == flat ? 0 : c.themed ? 5 : 3;
        // `#0A141E` is 10,20,30 in hex. The fill must begin exactly at the inset: 5 pixels in for
        // a themed frame, 3 for a plain one and 0 for the flat face. The pixel just before it must
        // still belong to the frame.
        EXPECT_EQ(At(image, inset, inset), "#0A141E");
        if (inset > 0) {
            EXPECT_NE(At(image, inset - 1, inset - 1), "#0A141E");
        }
    }
}

TEST_F(Kit, ThemesNeedAManifestBesideTheProgram)
{
    // Only the path is needed, to form the manifest's name. The test creates no program file
    // there.
    std::string program = std::string(getenv("HOME")) + "/refkeep";
    InitXPThemes(program);
    EXPECT_FALSE(XPTheme.themes_on);
    // A missing manifest is a normal state and must not produce a report.
    EXPECT_TRUE(ReportedMessages().empty());
    // The temporary stream closes at the end of the statement, so the manifest is complete on disk
    // before the next call looks for it.
    std::ofstream(program + ".manifest") << "<assembly/>";
    InitXPThemes(program);
    EXPECT_TRUE(XPTheme.themes_on);
    EXPECT_TRUE(Reported("XP Themes Mode is ON"));
    FreeXPThemes();
    EXPECT_FALSE(XPTheme.themes_on);
    // A manifest left behind would make the first expectation fail in a later run with the same
    // home directory.
    std::filesystem::remove(program + ".manifest");
}

}  // namespace
