// The preview window on real DVI files made here by latex: a page painted
// by the window matches dvirender's rendering of that page at the same
// resolution, resizing and scrolling repaint without errors, and a DVI
// file that is rewritten is drawn anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagjpeg.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>
// After the window classes it works on.
#include <wx/caret.h>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_table.h"
#include "dvi/lokadis_font_locator.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/page_render.h"
#include "dvi/preview/preview_links.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/texview.h"
#include "dvi/texpk/texpk_family.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/drivers/win32_driver.h"
#include "graphics/graphics_family.h"
#include "graphics/picture.h"
#include "lokadis/lokadis.h"
#include "platform/drawn_caret.h"
#include "platform/process.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/opstack.h"
#include "ps/paper_size.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "dvi/preview/tests/preview_window_fixture.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;

namespace {

using TeXViewTest = PreviewWindowTest;


ic::Image crop(const ic::Image& image, int x0, int y0, int w, int h) {
    ic::Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.at(x, y) = image.at(x0 + x, y0 + y);
    return out;
}

long dark_pixels(const ic::Image& image, int x0, int y0, int w, int h) {
    long dark = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) dark += image.at(x, y).r < 128;
    return dark;
}

// The smallest rectangle holding every black pixel of the page body
// (x1, y1 one past); the page starts at the 8-pixel margin, inside its frame.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box ink_box(const ic::Image& image) {
    Box box;
    for (int y = 8; y < image.height; ++y)
        for (int x = 8; x < image.width; ++x) {
            const ic::Rgb& p = image.at(x, y);
            if (p.r > 10 || p.g > 10 || p.b > 10) continue;
            box.x0 = std::min(box.x0, x);
            box.y0 = std::min(box.y0, y);
            box.x1 = std::max(box.x1, x + 1);
            box.y1 = std::max(box.y1, y + 1);
        }
    return box;
}

// Messages of kind 5 posted since the counter was last reset.
int errors_since_reset() { return LKDMsgInfo() ? LKDMsgInfo()->errors : 0; }
void reset_errors() {
    if (LKDMsgInfo()) LKDMsgInfo()->errors = 0;
}


TEST_F(TeXViewTest, PagePixelsMatchDvirender) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 100, 100);
    ASSERT_EQ(view->GetClientSize(), wxSize(700, 600));
    const ic::Image window = painted(view);

    // Zoom 1 is two pixels a point: 144 dpi.
    const std::string png = home() + "/dvirender-page.png";
    ASSERT_TRUE(run({DVIRENDER_PATH, "-r", "144", "-p", "1", "-o", png, dvi}));
    ic::Image reference;
    std::string error;
    ASSERT_TRUE(ic::read_png(png, &reference, &error)) << error;
    // The page of a document that asks for none is the installation's paper.
    const PaperSize paper = Installation_Paper();
    ASSERT_EQ(reference.width, std::lround(paper.width * 2));
    ASSERT_EQ(reference.height, std::lround(paper.height * 2));

    // The page's top-left corner lies at the margin less the scroll
    // origin: window pixel (8 - 100, 8 - 100) is page pixel (0, 0).
    const ic::Image expected = crop(reference, 92, 92, 700, 600);
    ASSERT_GT(dark_pixels(expected, 0, 0, 700, 600), 2000) << "the reference shows no text";
    const ic::MatchResult match = ic::match_images(window, expected);
    ASSERT_TRUE(match.same_size);
    if (match.mismatch_fraction() > 0.002) {
        ic::write_png(std::string(PELLIX_BINARY_DIR) + "/preview-window-diff.png", match.diff, &error);
        ic::write_png(std::string(PELLIX_BINARY_DIR) + "/preview-window.png", window, &error);
    }
    EXPECT_LE(match.mismatch_fraction(), 0.002);
    EXPECT_EQ(Preview_Placement_Count(), 1);
}

// The preview draws through the confined page path: a document that
// redefines moveto through each of its channels starts nothing, the page
// is drawn, and nothing it defined outlives the page.
TEST_F(TeXViewTest, DocumentContentStaysInsideItsPage) {
    const std::string mark = home() + "/started-by-preview-document";
    const std::string payload =
        "userdict /moveto { (touch " + mark + ") (r) pipefile closefile systemdict /moveto get exec } put";
    std::ofstream(home() + "/payload.pro") << payload << "\n";
    std::ofstream(home() + "/payload.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 60\n" << payload
                                           << "\n0 0 100 60 rectfill 0 0 moveto\n";
    const std::string dvi = latex("payload", "\\documentclass{article}\\usepackage{graphicx}\\begin{document}\n"
                                             "\\special{header=payload.pro}\\special{!" + payload + "}\n"
                                             "Text \\special{ps: " + payload + "}\\special{ps: 0 0 moveto}"
                                             "\\includegraphics{payload} after.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    const ic::Image window = painted(view);
    EXPECT_GT(dark_pixels(window, 0, 0, window.width, window.height), 500);
    EXPECT_NE(access(mark.c_str(), F_OK), 0);
    PS_ocount = 0;
    ASSERT_EQ(PS_runstring("userdict /moveto known"), 0);
    ASSERT_EQ(PS_ocount, 1);
    EXPECT_FALSE(PS_ostack[0].value.word);
    PS_ocount = 0;
}

TEST_F(TeXViewTest, PageFrameShadowAndBackgroundAroundThePage) {
    const std::string dvi = latex("blank", "\\documentclass{article}\\pagestyle{empty}\\begin{document}"
                                           "\\null\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    // Scrolled as far right as the row goes, the page's bottom 300 pixels
    // above the window's.
    show(dvi, 1240 - 700, 1584 - 300);
    const ic::Image window = painted(view);
    const PagePlacement& page = Preview_Placements()[0];
    ASSERT_EQ(Preview_Placement_Count(), 1);
    EXPECT_EQ(page.x1 - page.x0, 1224);
    const int right = page.x1, bottom = page.y1;
    ASSERT_EQ(right, 700 - 8);
    ASSERT_EQ(bottom, 8 + 300);
    EXPECT_EQ(window.at(right - 5, bottom - 5), (ic::Rgb{255, 255, 255})) << "page body";
    EXPECT_EQ(window.at(right, bottom - 20), (ic::Rgb{0, 0, 0})) << "frame";
    const ic::Rgb shadow = window.at(right + 3, bottom - 20);
    EXPECT_TRUE(shadow.r == shadow.g && shadow.r > 60 && shadow.r < 200) << "shadow";
    EXPECT_NE(window.at(right + 7, bottom - 20), shadow) << "background beyond the shadow";
    EXPECT_EQ(window.at(right - 20, bottom + 3), shadow) << "shadow below";
    EXPECT_NE(window.at(right - 20, bottom + 20), shadow) << "background below";
}

// standalone's pictures each ask for their own paper: each page shows on
// it, the row of the page shown first laid out on that page's paper, the
// next row below the first page, the taller second page whole (it was cut
// to the document's paper, or to the first page's).
TEST_F(TeXViewTest, StandalonePagesShowOnTheirOwnPaper) {
    if (!run({"kpsewhich", "standalone.cls"})) GTEST_SKIP() << "needs standalone.cls (texlive-latex-extra)";
    const std::string dvi = latex("pictures", "\\documentclass[tikz]{standalone}\n\\begin{document}\n"
                                              "\\begin{tikzpicture}\\draw (0,0) rectangle (4,2);\\end{tikzpicture}\n"
                                              "\\begin{tikzpicture}\\fill (0,0) circle (1.5);\\end{tikzpicture}\n"
                                              "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    const ic::Image window = painted(view);
    ASSERT_EQ(Preview_Placement_Count(), 2);
    // dvips's papers of the pictures, at the preview's 2 pixels a point.
    const PagePlacement& wide = Preview_Placements()[0];
    const PagePlacement& round = Preview_Placements()[1];
    EXPECT_NEAR(wide.width_pt, 113.784, 0.01);
    EXPECT_NEAR(wide.height_pt, 57.091, 0.01);
    EXPECT_EQ(wide.x1 - wide.x0, 227);
    EXPECT_EQ(wide.y1 - wide.y0, 114);
    // The disc's square: 3 cm.
    EXPECT_NEAR(round.width_pt, 85.04, 0.01);
    EXPECT_NEAR(round.height_pt, 85.04, 0.01);
    EXPECT_EQ(round.x1 - round.x0, 170);
    EXPECT_EQ(round.y1 - round.y0, 170);
    EXPECT_EQ(round.y0, wide.y1 + 2 * Preview.slide.margin);
    // The disc fills its page: its lower part, below the first page's
    // height, is drawn too.
    const int below = round.y0 + (wide.y1 - wide.y0) + 10;
    EXPECT_GT(dark_pixels(window, round.x0 + 40, below, 90, round.y1 - below - 20), 1000);
}

// A zoom asked for stops where the page shown first, on the paper its
// PostScript asks for, would pass the toolkit's coordinates, not where the
// document's paper would: a small picture zooms on past the document's
// bound, and a wide page stops before it (its row grew 120,000 pixels
// wide). Fitting its width fits the page's paper to the window.
TEST_F(TeXViewTest, ZoomStopsWhereThePagesOwnPaperReachesTheLimit) {
    const std::string dvi = latex("papers", "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
                                            "Letter.\\newpage\n"
                                            "\\special{ps:: << /PageSize [40 40] >> setpagedevice}Small.\\newpage\n"
                                            "\\special{ps:: << /PageSize [3000 200] >> setpagedevice}Wide.\n"
                                            "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    // The document's paper bounds the zoom at about 26.
    const struct {
        int page;
        float paper_width, asked;
        bool stopped;
    } cases[] = {{1, 40, 100, false}, {2, 3000, 20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_FLOAT_EQ(Preview_Page_Paper(c.page).width, c.paper_width);
        Preview.slide.first_page = c.page;
        Set_Zoom_Factor(1);
        Set_Zoom_Factor(c.asked);
        const float bound = SLIDE_MAX_PIXELS / (Preview.slide.scale * c.paper_width);
        EXPECT_FLOAT_EQ(Preview.slide.zoom, c.stopped ? bound : c.asked);
        EXPECT_LE(Preview.slide.page_width, SLIDE_MAX_PIXELS);
    }
    // Fitting the small picture's width fills the window with it.
    Preview.slide.first_page = 1;
    Set_Zoom_Factor(1);
    Fit_Zoom_Factor(SLIDE_FIT_WIDTH);
    EXPECT_NEAR(Preview.slide.page_width, Preview.slide.window_width - 2 * Preview.slide.margin, 1);
    // The wide page turned to after the small picture's zoom: its row is
    // laid out as it is painted, within the limit.
    Set_Zoom_Factor(100);
    Preview.slide.first_page = 2;
    New_Page("the next page");
    painted(view);
    EXPECT_FLOAT_EQ(Preview.slide.zoom, SLIDE_MAX_PIXELS / (Preview.slide.scale * 3000));
    EXPECT_LE(Preview.slide.page_width, SLIDE_MAX_PIXELS);
}

TEST_F(TeXViewTest, ResizingAndScrollingRepaintWithoutErrors) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    reset_errors();
    for (const wxSize size : {wxSize(400, 300), wxSize(900, 700), wxSize(1300, 500)})
        size_window(size.x, size.y);
    // Wider than the row: centred.
    EXPECT_EQ(Preview.slide.scroll_x, (1240 - view->GetClientSize().x) / 2);
    for (int kind : {SCROLL_PAGE_DOWN, SCROLL_LINE_DOWN, SCROLL_BOTTOM, SCROLL_LINE_DOWN, SCROLL_TOP}) {
        view->DoScroll(false, kind, 1);
        view->Refresh(false);
        view->Update();
        run_events(50);
    }
    // Past the bottom of page 1 the next row came.
    EXPECT_EQ(Preview.slide.first_page, 1);
    EXPECT_EQ(Preview.slide.scroll_y, 0);
    EXPECT_GE(Preview_Placement_Count(), 1);
    EXPECT_EQ(errors_since_reset(), 0);
}

TEST_F(TeXViewTest, RewrittenFileIsDrawnAnew) {
    const char* head = "\\documentclass{article}\\pagestyle{empty}\\begin{document}\\noindent";
    std::string dvi = latex("moving", std::string(head) + "\\rule{1in}{1in}\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    const Box before = ink_box(painted(view));
    // A one-inch square at 144 dpi.
    EXPECT_NEAR(before.x1 - before.x0, 144, 2);
    EXPECT_NEAR(before.y1 - before.y0, 144, 2);

    wxMilliSleep(20);  // a new modification time, whatever the clock's grain
    dvi = latex("moving", std::string(head) + "\\hspace*{2in}\\rule{1in}{1in}\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const Box after = ink_box(painted(view));
    EXPECT_NEAR(after.x0 - before.x0, 288, 2);
    EXPECT_EQ(after.y0, before.y0);
}

// A page drawn on the screen finds the screen's device named in the page
// device, as PostScript asks for it.
TEST_F(TeXViewTest, ThePageDeviceNamesTheScreen) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    painted(view);
    PS_ResetStacks();
    ASSERT_EQ(PS_runstring_open("currentpagedevice dup /OutputDevice get 32 string cvs"
                                " exch /PageDeviceName get 32 string cvs", 1),
              0);
    ASSERT_EQ(PS_ocount, 2);
    EXPECT_EQ(std::string(PS_top(1).value.string, PS_top(1).length), "Display");
    EXPECT_EQ(std::string(PS_top().value.string, PS_top().length), "Display");
    PS_ResetStacks();
}

TEST_F(TeXViewTest, PaintDuringAScriptKeepsItsStacks) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    PS_ResetStacks();
    ASSERT_EQ(PS_runstring_open("7 8 /scratch 4 dict def scratch begin", 1), 0);
    const int operands = PS_ocount, dictionaries = PS_dictcount;
    const ic::Image window = painted(view);
    EXPECT_GT(dark_pixels(window, 0, 0, window.width, window.height), 1000);
    ASSERT_EQ(PS_ocount, operands);
    EXPECT_EQ(PS_top().value.integer, 8);
    EXPECT_EQ(PS_dictcount, dictionaries);
    PS_ResetStacks();
}

TEST_F(TeXViewTest, CaretMovesAndItsBoxInverts) {
    auto* editing = new TeXView(frame, 1, wxID_ANY, wxPoint(0, 0), wxSize(150, 90), nullptr);
    ASSERT_EQ(Current_Preview(), editing);
    wxCaret* caret = editing->GetCaret();
    ASSERT_NE(caret, nullptr);
    struct Case {
        int x, y, h;
        wxPoint at;
        wxSize size;
    } cases[] = {
        {10, 20, 1, {10, 20}, {3, 10}},   // to the point
        {5, -4, 0, {15, 16}, {3, 10}},    // by the offset
        {40, 50, 12, {40, 50}, {3, 12}},  // to the point, 12 high
    };
    for (const Case& c : cases) {
        Move_DVI_Caret(c.x, c.y, c.h);
        EXPECT_EQ(caret->GetPosition(), c.at) << c.h;
        EXPECT_EQ(caret->GetSize(), c.size) << c.h;
    }
    // Unfocused, the caret shows as a box one pixel larger all round,
    // inverted on the composed image of the window; moved, the box goes
    // with it and leaves nothing behind.
    ASSERT_TRUE(editing->CaretBoxShown());
    Move_DVI_Caret(-50, -50, 1);  // out of the window while composing
    PixelImage image = editing->ComposedImage();
    ASSERT_NE(image.data, nullptr);
    auto pixel = [&](int x, int y) {
        image = editing->ComposedImage();
        uint32_t value;
        std::memcpy(&value, image.data + y * image.stride + 4 * x, 4);
        return value & 0xFFFFFF;
    };
    const uint32_t page_inside = pixel(40, 50), page_outside = pixel(45, 50);
    Move_DVI_Caret(40, 50, 12);
    EXPECT_EQ(pixel(39, 49), page_inside ^ 0xFFFFFF);
    EXPECT_EQ(pixel(43, 62), page_inside ^ 0xFFFFFF);
    EXPECT_EQ(pixel(45, 50), page_outside);
    Move_DVI_Caret(-50, -50, 1);
    EXPECT_EQ(pixel(39, 49), page_inside);

    // Focused, the caret shows as itself, inverted, and blinks: each blink
    // puts the page's pixels back or inverts them again. A move shows it
    // at once, also in a blink that had taken it away.
    auto focus = [&](bool on) {
        wxFocusEvent event(on ? wxEVT_SET_FOCUS : wxEVT_KILL_FOCUS, editing->GetId());
        event.SetEventObject(editing);
        editing->GetEventHandler()->ProcessEvent(event);
    };
    auto blink = [&] { static_cast<DrawnCaret*>(editing->GetCaret())->BlinkOnce(); };
    focus(true);
    Move_DVI_Caret(40, 50, 12);
    EXPECT_TRUE(editing->CaretBarShown());
    EXPECT_EQ(pixel(40, 50), page_inside ^ 0xFFFFFF);
    EXPECT_EQ(pixel(42, 61), page_inside ^ 0xFFFFFF);
    EXPECT_EQ(pixel(39, 49), page_inside);
    EXPECT_EQ(pixel(43, 62), page_inside);
    blink();
    EXPECT_EQ(pixel(40, 50), page_inside);
    Move_DVI_Caret(41, 50, 12);
    EXPECT_EQ(pixel(41, 50), page_inside ^ 0xFFFFFF);
    EXPECT_EQ(pixel(40, 50), page_inside);
    blink();
    blink();
    EXPECT_EQ(pixel(41, 50), page_inside ^ 0xFFFFFF);
    // A new size at the same place.
    Move_DVI_Caret(41, 50, 4);
    EXPECT_EQ(pixel(41, 53), page_inside ^ 0xFFFFFF);
    EXPECT_EQ(pixel(41, 54), page_inside);
    // The focus gone, the box again, whatever the blink.
    blink();
    focus(false);
    EXPECT_FALSE(editing->CaretBarShown());
    EXPECT_EQ(pixel(40, 49), page_inside ^ 0xFFFFFF);
    editing->Destroy();  // at the next idle time
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([] { return Current_Preview() == nullptr; }));
}

// hyperref's links are found under their text as the hypertex driver
// writes them (html: anchors) and as the dvips driver does (pdfmark
// /Link annotations): a web link, a link to a section of the document
// and a run: link (the hypertex driver writes it as a file: link), each
// with the html: text the link tool reads; the label a jump went to is
// framed.
TEST_F(TeXViewTest, LinksAreFoundUnderTheirText) {
    struct Driver {
        const char* name;
        const char* option;
        const char* run_link;
    } drivers[] = {{"links-hypertex", "[hypertex]", "\"file:./tool.sh\""}, {"links-dvips", "", "\"run:./tool.sh\""}};
    for (const Driver& driver : drivers) {
        SCOPED_TRACE(driver.name);
        const std::string text = std::string("\\documentclass{article}\\usepackage") + driver.option +
                                 "{hyperref}\\begin{document}\\section{Intro}\\label{s}\n"
                                 "Go to \\href{https://example.org/x}{Qlink} and \\hyperref[s]{Qsec}, or "
                                 "\\href{run:./tool.sh}{Qrun}.\n\\end{document}\n";
        ASSERT_FALSE(latex(driver.name, text).empty());
        const std::string dvi = latex(driver.name, "");  // the label known
        show(dvi, 0, 0);
        painted(view);
        const StopPointList& stops = Preview_Stops();
        std::vector<const StopPoint*> words;  // Qlink, Qsec, Qrun, then Go
        for (int i = 0; i < stops.count; ++i)
            if (stops.points[static_cast<size_t>(i)].code == 'Q') words.push_back(&stops.points[static_cast<size_t>(i)]);
        for (int i = 0; i < stops.count; ++i)
            if (stops.points[static_cast<size_t>(i)].code == 'G') words.push_back(&stops.points[static_cast<size_t>(i)]);
        ASSERT_EQ(words.size(), 4u);
        const char* targets[] = {"\"https://example.org/x\"", "\"#section.1\"", driver.run_link};
        for (int w = 0; w < 3; ++w) {
            char found[256];
            EXPECT_EQ(Find_Link_At(words[w]->x + 3, words[w]->y - 3, found, sizeof found), DISPLAY_HREF) << targets[w];
            EXPECT_EQ(std::string(found), std::string("html:<a href=") + targets[w] + ">");
        }
        EXPECT_EQ(Find_Link_At(words[3]->x + 3, words[3]->y - 3), nullptr);
        // Far off any text: nothing; a buffer is left empty.
        char none[8] = "x";
        EXPECT_EQ(Find_Link_At(2, 2, none, sizeof none), 0);
        EXPECT_STREQ(none, "");

        // Going to the section's label frames it, four pixels outside.
        EXPECT_EQ(Goto_Target_Item(Preview.document), nullptr);
        ASSERT_EQ(Goto_Label("section.1"), 1);
        const ic::Image image = painted(view);
        const DisplayItem* label = Goto_Target_Item(Preview.document);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->kind, DISPLAY_NAME);
        EXPECT_LT(image.at(label->x0 - 4, (label->y0 + label->y1) / 2).r, 64);
        EXPECT_LT(image.at(label->x1 + 4, label->y0 - 4).r, 64);
        EXPECT_GT(image.at(label->x0 - 6, (label->y0 + label->y1) / 2).r, 192);
    }
}

// loadmetafile's pictures come through the toolkit's reader: a PNG file
// gives its size and its pixels; a file of text is not a picture.
TEST_F(TeXViewTest, PicturesAreReadByTheToolkit) {
    Preview_Use_Picture_Reader();
    wxImage image(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) image.SetRGB(x, y, static_cast<unsigned char>(80 * x), static_cast<unsigned char>(100 * y), 7);
    const std::string png = home() + "/picture.png";
    ASSERT_TRUE(image.SaveFile(png, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(Load_Picture(png.c_str()), nullptr);
    int width = 0, height = 0;
    ASSERT_EQ(Picture_Size(&width, &height), 1);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, -2);
    const std::string text = home() + "/picture.txt";
    std::ofstream(text) << "not a picture";
    EXPECT_STREQ(Load_Picture(text.c_str()), "Image was not loaded");
    Picture_SetReader(nullptr);
}

// Document content loads a picture only once the memory limit allowed the
// size its header claims: the toolkit's own PNG, BMP and JPEG files give
// theirs, and load as they do outside the document.
TEST_F(TeXViewTest, ADocumentsPicturesLoadOnceTheirHeadersGaveTheirSize) {
    Preview_Use_Picture_Reader();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    wxImage image(3, 2);
    PS_SafeSetDocumentFolder(home());
    const int scope = PS_BeginDocument();
    for (const auto& [name, type] : {std::pair{"picture.png", wxBITMAP_TYPE_PNG}, std::pair{"picture.bmp", wxBITMAP_TYPE_BMP},
                                     std::pair{"picture.jpg", wxBITMAP_TYPE_JPEG}}) {
        const std::string path = home() + "/" + name;
        ASSERT_TRUE(image.SaveFile(path, type)) << name;
        EXPECT_EQ(Load_Picture(path.c_str()), nullptr) << name;
        int width = 0, height = 0;
        ASSERT_EQ(Picture_Size(&width, &height), 1) << name;
        EXPECT_EQ(width, 3) << name;
        EXPECT_EQ(height, -2) << name;
        Picture_Forget();
    }
    PS_EndDocument(scope);
    PS_SafeSetDocumentFolder("");
    Picture_SetReader(nullptr);
}

TEST_F(TeXViewTest, ClassFactoryMakesNoPreview) {
    wxObject* made = wxCreateDynamicObject("TeXView");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Current_Preview(), view);
    delete made;
    EXPECT_EQ(Current_Preview(), view);
}

// setpagesize gives the program's page size, on which the preview lays
// its pages out while it is there.
TEST_F(TeXViewTest, SetpagesizeLaysThePreviewOutOnThatPage) {
    ASSERT_EQ(PS_runstring("300 400 setpagesize"), 0);
    EXPECT_EQ(Preview.page_pt.width, 300.0f);
    EXPECT_EQ(Preview.page_pt.height, 400.0f);
    const DVI_Slide& s = Preview.slide;
    EXPECT_EQ(s.page_width, static_cast<int>(s.scale * 300 * s.zoom));
    EXPECT_EQ(s.page_height, static_cast<int>(s.zoom * (s.scale * 400)));
    EXPECT_EQ(s.slide_height, s.page_height + 2 * s.margin);
    // Back to the fixture's page (a preview made later starts on it).
    ASSERT_EQ(PS_runstring("612 792 setpagesize"), 0);
    EXPECT_EQ(s.page_width, static_cast<int>(s.scale * 612 * s.zoom));
    delete view;
    view = nullptr;
    ASSERT_EQ(PS_runstring("500 600 setpagesize"), 0);
    EXPECT_EQ(Preview.page_pt.width, 612.0f) << "without a preview nothing follows the page size";
}

TEST_F(TeXViewTest, WheelStepsItsLinesOrAPage) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    // A window of its own: the steps follow its height, with the scroll
    // bars the document gave it.
    size_window(640, 480);
    const int height = view->GetClientSize().y;
    const int line = height / 16 + 1;
    const int line_up = 1 - height / 16;
    const int page = height - height / 5;
    struct Case {
        int rotation, lines_per_action;
        int moved;
    } cases[] = {
        {-120, 3, 3 * line},    // one notch: the lines the desktop gives a notch
        {-120, 1, line},        // a desktop set to one line a notch
        {-360, 3, 9 * line},    // three notches at once: three times as far
        {-60, 3, 0},            // half a notch waits
        {-60, 3, 3 * line},     // and completes with the next half
        {-1200, 3, 16 * line},  // ten at once: at most a window's height
        {-120, -1, page},       // scrolling by pages
        {120, 3, 3 * line_up},
    };
    for (const Case& c : cases) {
        const int before = Preview.slide.scroll_y;
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = c.rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = c.lines_per_action;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(Preview.slide.scroll_y - before, c.moved) << c.rotation << " " << c.lines_per_action;
    }
}

TEST_F(TeXViewTest, PageWithoutAKnownStartGoesToTheScript) {
    PS_ResetStacks();
    ASSERT_EQ(PS_runstring("/DVIPageFault { userdict /missing 3 -1 roll put userdict /faultpage 3 -1 roll put "
                           "userdict /faultfile 3 -1 roll put } def"),
              0);
    DVI_Document document;
    document.path = "/nowhere/lost.dvi";
    document.page_count = 3;
    document.page_offsets = {0, -1};  // page 2 has no entry at all
    Preview.document = &document;
    auto canvas = pellix::gdi::DeviceContext::create_image(50, 50);
    struct Case {
        int page;
        bool missing;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        int origin[2] = {0, 0};
        EXPECT_EQ(App_Paint(canvas.get(), 0, c.page, origin), 1);
        ASSERT_EQ(PS_runstring_open("faultfile faultpage missing", 1), 0);
        ASSERT_GE(PS_ocount, 3);
        EXPECT_EQ(PS_top().value.word != 0, c.missing) << c.page;
        EXPECT_EQ(PS_top(1).value.integer, c.page);
        EXPECT_EQ(std::string(PS_top(2).value.string, PS_top(2).length), document.path);
        PS_ResetStacks();
    }
    Preview.document = nullptr;
}

int typesetting_requests = 0;

TEST_F(TeXViewTest, EnginePageNotYetTypesetContinuesTheEngine) {
    DVIBUF buffer{};
    DVI_EngineLink engine;
    engine.buffer = &buffer;
    DVI_Document document;
    document.engine = &engine;
    document.page_count = 1;
    document.page_offsets = {15, 400};
    Preview.document = &document;
    // The engine is asked once and ends its run without another page.
    Preview.shell.continue_typesetting = [](DVI_Document* d, int) {
        ++typesetting_requests;
        d->engine->buffer->more_pages = 0;
    };
    wxBitmap bitmap(100, 100, 24);
    wxMemoryDC dc(bitmap);
    const int origin[2] = {8, 8};
    const int placed = Preview_Placement_Count();
    struct Case {
        int more_pages;
        int requests;
    } cases[] = {{1, 1}, {0, 0}};
    for (const Case& c : cases) {
        typesetting_requests = 0;
        buffer.more_pages = c.more_pages;
        EXPECT_EQ(Draw_Page(view, dc, 50, 50, 1, origin), 0);
        EXPECT_EQ(typesetting_requests, c.requests);
        EXPECT_EQ(Preview_Placement_Count(), placed);
    }
    Preview.shell = PreviewShellOps{};
    Preview.document = nullptr;  // a paint may come before the next test
}

struct ScriptCall {
    std::string name;
    int code;
    long a1, a2;
    bool operator==(const ScriptCall&) const = default;
};
std::vector<ScriptCall> script_calls;
int undefined_key_parameter = 0;

TEST_F(TeXViewTest, KeysScrollOrBecomeScriptEvents) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 200, 300);
    script_calls.clear();
    Preview.shell.script_event = [](const char* name, int code, long a1, long a2, long) {
        script_calls.push_back({name, code, a1, a2});
        return 0;
    };
    Preview.shell.undefined_key = &undefined_key_parameter;
    auto send = [&](wxEventType type, int key, bool ctrl, bool alt, bool shift, wxChar unicode = 0) {
        wxKeyEvent event(type);
        event.m_keyCode = key;
        event.m_uniChar = unicode;
        event.SetControlDown(ctrl);
        event.SetRawControlDown(ctrl);
        event.m_altDown = alt;
        event.m_shiftDown = shift;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    };
    // The view has no caret: Ctrl with the arrows goes to the ends.
    send(wxEVT_KEY_DOWN, WXK_LEFT, true, false, false);
    EXPECT_EQ(Preview.slide.scroll_x, 0);
    send(wxEVT_KEY_DOWN, WXK_DOWN, true, false, false);
    EXPECT_EQ(Preview.slide.scroll_y, view->GetScrollRange(wxVERTICAL) - view->GetScrollThumb(wxVERTICAL));
    send(wxEVT_KEY_DOWN, WXK_UP, true, false, false);
    EXPECT_EQ(Preview.slide.scroll_y, 0);
    EXPECT_TRUE(script_calls.empty());

    send(wxEVT_CHAR, 'a', false, true, false, 'a');   // Alt+letter: a command key
    send(wxEVT_CHAR, 'a', true, false, false, 'a');   // Ctrl+letter too
    send(wxEVT_CHAR, '@', true, true, false, '@');    // AltGr types
    send(wxEVT_CHAR, 'x', false, false, true, 'X');
    send(wxEVT_KEY_UP, WXK_SHIFT, false, false, true);
    send(wxEVT_KEY_UP, WXK_ALT, false, true, false);
    send(wxEVT_KEY_DOWN, WXK_F5, false, false, false);
    const std::vector<ScriptCall> want = {
        {"DVI_UniChar", 1, '@', 0},
        {"DVI_UniChar", 1, 'X', 0},
        {"KeyUp", 32, WXK_SHIFT, 4},
        {"KeyDown", 2, WXK_F5, 0},
    };
    EXPECT_EQ(script_calls, want);
    Preview.shell = PreviewShellOps{};
}

}  // namespace
