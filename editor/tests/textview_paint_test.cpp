// The text view's paint, drawn into a bitmap and read back by pixels: the
// rows of the buffer and the end-of-file mark, the margin's markers and
// continuation bars, syntax colours, the selection, the X region and the
// line-end marks, and the cell grid of the display font.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "editor/psedit_tables.h"
#include "editor/spell.h"
#include "editor/spell_ops.h"
#include "editor/tex_line_parser.h"
#include "editor/tests/editor_fixture.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "editor/textview_display.h"
#include "editor/textview_paint.h"
#include "ps/kernel.h"
#include "ps/runner.h"

namespace {

// These must stay equal to the values SetUp gives the palette, since the tests find a drawn part
// by its colour alone. kSelected has the same value as kWhite, so counting it proves something
// only in cells whose background is the highlight.
const wxColour kWhite(255, 255, 255), kBlack(0, 0, 0), kHighlight(0, 0, 255), kMarks(0, 160, 0),
    kXRegion(255, 100, 100), kSelected(255, 255, 255);

// Each test starts from the same palette, font and line-end marks, because SetUp sets them all
// again. The marks, the font and most colours are global state that the tests below change and
// leave changed.
class TextViewPaint : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // wx must be running before the display font is made and measured or a bitmap is created,
        // so this comes before the other drawing setup.
        pellix::testing::Start_Wx_Toolkit("textview_paint_tests");
        // Fills in the default palette, so it has to come before the ScrSetColour calls; run after
        // them it would put the defaults back over the test's colours.
        ScrInitColours();
        scr_syntaxcolouring = true;
        // Colours no default shares, so every pixel tells what drew it.
        ScrSetColour(SCR_PLAIN_TEXT, 0, 0, 0);
        ScrSetColour(SCR_BACKGROUND, 255, 255, 255);
        ScrSetColour(SCR_SELECTED_TEXT, 255, 255, 255);
        ScrSetColour(SCR_SELECTION, 0, 0, 255);
        ScrSetColour(SCR_XREGION, 255, 100, 100);
        ScrSetColour(SCR_MARKS, 0, 160, 0);
        // Besides choosing the font, this computes scr_cell, from which paint, cells and strip
        // take their geometry. The face has a fixed pitch, so a character column and a cell are
        // the same thing.
        ScrSetDisplayFont("DejaVu Sans Mono", 16, 400, 0);
        psedit_linebreakmarks = LineBreakMarks{};
    }

    // A view of the text (lines end with '\n', soft ones with '\r').
    Viewport* view_of(const std::string& text, uint32_t flags = BUF_WRAP) {
        TextBuffer* b = make_with(text, flags);
        Viewport* v = buf_attachview(b, 4);
        // A region whose start equals its end is empty, so a new view shows no selection and no X
        // region until a test sets one.
        v->regionstart = v->regionend = TextPos{0, 0};
        v->xstart = v->xend = TextPos{0, 0};
        return v;
    }

    // Paints rows x 30 cells.
    wxImage paint(Viewport* view, int rows = 10) {
        // The margin takes the first x0 pixels and the text the rest, so the view has exactly 30
        // columns. Tests that compare this image with a kept canvas must give that canvas the same
        // width and height.
        const int width = scr_cell.x0 + 30 * scr_cell.width;
        wxBitmap bitmap(width, rows * scr_cell.height);
        {
            // The inner scope ends the DC, and with it the DC's hold on the bitmap, before the
            // pixels are read below.
            wxMemoryDC dc(bitmap);
            TextView_Paint(dc, view, width, rows * scr_cell.height);
        }
        return bitmap.ConvertToImage();
    }

    static bool same_pixels(const wxImage& a, const wxImage& b) {
        // The sizes are compared first because std::equal is given no end for the second buffer;
        // images of different sizes must not reach it. Each pixel is three bytes, red, green and
        // blue.
        return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    }

    // A window's canvas, painted as the window paints it: only the rows
    // whose drawing changed since its last paint.
    struct KeptCanvas {
        // The bitmap and the kept rows belong together: a row that TextView_Paint skips is shown
        // by the pixels left from an earlier paint. A new bitmap with old kept rows would leave
        // those rows blank, so both live and die in one object.
        KeptCanvas(Viewport* shown, int w, int h) : view(shown), width(w), height(h), bitmap(w, h) {}
        Viewport* view;
        int width, height;
        wxBitmap bitmap;
        TextViewRows kept;
        // The rows drawn.
        int paint() {
            wxMemoryDC dc(bitmap);
            // Passing the kept rows is what lets unchanged rows be skipped; the fixture's own
            // paint leaves them out and so draws everything. The return value is the number of
            // rows drawn, which the tests compare with the number a change should touch.
            return TextView_Paint(dc, view, width, height, &kept);
        }
        wxImage image() const { return bitmap.ConvertToImage(); }
    };

    // Pixels of the colour in a rectangle; glyph edges are smoothed, so a
    // text pixel counts when every channel is within 48 of the colour.
    static int count(const wxImage& image, wxRect area, const wxColour& c) {
        // Clipping keeps the pixel reads inside the image when a test asks for cells beyond it.
        // GetBottom and GetRight name the last row and column inside the rectangle, hence the <=
        // in the loops; an empty rectangle gives a count of 0.
        area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
        // For a channel of 255 this accepts 207 to 255. The colours that tests tell apart must
        // therefore differ by more than 48 in at least one channel, as black and the marks' green
        // do with 0 against 160.
        auto close = [](int a, int b) { return a - b <= 48 && b - a <= 48; };
        int n = 0;
        for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
            for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
                if (close(image.GetRed(x, y), c.Red()) && close(image.GetGreen(x, y), c.Green()) &&
                    close(image.GetBlue(x, y), c.Blue()))
                    ++n;
        return n;
    }

    // The text cells [first, first+n) of a row.
    static wxRect cells(int row, int first, int n) {
        // Rows and cells count from the top left of the visible text, not from the start of the
        // buffer. With a cell 10 pixels wide x0 is 22, so cells(0, 3, 3) covers x from 52 to 81.
        return wxRect(scr_cell.x0 + first * scr_cell.width, row * scr_cell.height, n * scr_cell.width, scr_cell.height);
    }
    static wxRect strip(int row) {
        // The margin without the half cell next to the text. With a cell 10 pixels wide that is 22
        // - 5 = 17 pixels, so nothing drawn at the edge of the first character is counted as
        // margin.
        return wxRect(0, row * scr_cell.height, scr_cell.x0 - scr_cell.half, scr_cell.height);
    }
};

TEST_F(TextViewPaint, ShortBufferShowsItsLinesTheEndMarkAndEmptyRows) {
    Viewport* v = view_of("one\ntwo\nsix", 0);
    // Index -1 is not a palette entry: it switches syntax colouring off, as 30 switches it on, so
    // the text is drawn in the plain colour that the counts look for. SetUp turns colouring on
    // again for the next test.
    ScrSetColour(-1, 0, 0, 0);
    const wxImage image = paint(v);
    for (int row = 0; row < 3; ++row)
        EXPECT_GT(count(image, cells(row, 0, 3), kBlack), 0) << "text on row " << row;
    EXPECT_GT(count(image, cells(3, 0, 5), kMarks), 0) << "<EOF> on the fourth row";
    EXPECT_EQ(count(image, cells(3, 0, 5), kBlack), 0);
    // Every pixel of these rows must be background, so the expected count is the whole area of 30
    // cells and not just more than zero.
    for (int row = 4; row < 10; ++row)
        EXPECT_EQ(count(image, cells(row, 0, 30), kWhite), 30 * scr_cell.width * scr_cell.height) << "row " << row;
    // Painting also writes the size of the window, in cells, back into the view.
    EXPECT_EQ(v->rows, 10);
    EXPECT_EQ(v->columns, 30);
}

TEST_F(TextViewPaint, ScrolledViewStartsAtItsOrigin) {
    Viewport* v = view_of("aaaa\nbbbb\n    x", 0);
    ScrSetColour(-1, 0, 0, 0);
    v->origin = TextPos{2, 4};
    const wxImage image = paint(v);
    EXPECT_GT(count(image, cells(0, 0, 1), kBlack), 0) << "the x of line 2 in the first cell";
    EXPECT_GT(count(image, cells(1, 0, 5), kMarks), 0) << "<EOF> right after";
    const int32_t painted[6] = {2, 4, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v->painted[i], painted[i]);
}

TEST_F(TextViewPaint, OriginAboveTheBufferShowsEmptyRowsFirst) {
    Viewport* v = view_of("abc\n", 0);
    ScrSetColour(-1, 0, 0, 0);
    v->origin = TextPos{-2, -3};  // as a script may set it
    const wxImage image = paint(v, 5);
    EXPECT_EQ(count(image, cells(0, 0, 30), kBlack), 0);
    EXPECT_EQ(count(image, cells(1, 0, 30), kBlack), 0);
    EXPECT_GT(count(image, cells(2, 0, 1), kBlack), 0) << "line 0 from its first column";
}

// One marker number with the colours expected for the filled box in the margin and for the label
// written on it.
struct MarkerCase {
    int marker;
    wxColour box, label;
};

class TextViewMarkers : public TextViewPaint, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(TextViewMarkers, BoxAndLabelInTheirColours) {
    const MarkerCase& c = GetParam();
    Viewport* v = view_of("marked\n");
    buf_line(v->buffer, 0)->marker = static_cast<uint8_t>(c.marker);
    const wxImage image = paint(v, 2);
    // A line one pixel wide down the row would give scr_cell.height pixels at most, so a larger
    // count shows that an area was filled.
    EXPECT_GT(count(image, strip(0), c.box), scr_cell.height) << "box";
    EXPECT_GT(count(image, strip(0), c.label), 0) << "label";
    EXPECT_EQ(count(image, strip(1), c.box), 0) << "only the marked line";
}

INSTANTIATE_TEST_SUITE_P(Markers, TextViewMarkers,
                         ::testing::Values(MarkerCase{1, wxColour(255, 0, 0), wxColour(0, 255, 255)},
                                           MarkerCase{9, wxColour(0, 0, 128), wxColour(255, 255, 127)},
                                           MarkerCase{14, wxColour(255, 255, 0), wxColour(255, 0, 0)},
                                           MarkerCase{15, wxColour(255, 255, 0), wxColour(0, 255, 0)}),
                         [](const ::testing::TestParamInfo<MarkerCase>& info) {
                             // The suffix may hold only letters, digits and underscores and must
                             // be unique within the suite, so the marker number serves as the
                             // name.
                             return "Marker" + std::to_string(info.param.marker);
                         });

TEST_F(TextViewPaint, SelectionEndingAtColumnZeroMarksTheLineEndsBeforeIt) {
    Viewport* v = view_of("line 0\nline 1\nline 2\nline 3\nline 4\n");
    v->regionstart = TextPos{2, 3};
    v->regionend = TextPos{4, 0};
    const wxImage image = paint(v);
    EXPECT_EQ(count(image, cells(2, 0, 3), kHighlight), 0) << "before the start column";
    // Glyphs cover part of the three cells, so more than half of their pixels, rather than all,
    // must show the highlight.
    EXPECT_GT(count(image, cells(2, 3, 3), kHighlight), 3 * scr_cell.width * scr_cell.height / 2)
        << "selected cells on the highlight";
    EXPECT_GT(count(image, cells(2, 3, 3), kSelected), 0) << "in the selected-text colour";
    EXPECT_EQ(count(image, cells(2, 3, 3), kBlack), 0);
    EXPECT_GT(count(image, cells(3, 6, 1), kHighlight), 0) << "hard mark of line 3 on the highlight";
    EXPECT_GT(count(image, cells(3, 6, 1), kMarks), 0) << "the mark itself";
    EXPECT_EQ(count(image, cells(4, 0, 7), kHighlight), 0) << "line 4 has nothing selected";
    EXPECT_EQ(count(image, cells(1, 6, 1), kHighlight), 0) << "line 1's end is outside";
}

TEST_F(TextViewPaint, SyntaxColouringSwitchesAndBufferFlag) {
    const wxColour red(255, 0, 0);  // an unknown command
    const wxColour plain(160, 0, 160);
    // A plain colour that no smoothed edge of black or red text would match, so that the two
    // counts below cannot be mistaken for each other.
    ScrSetColour(SCR_PLAIN_TEXT, plain.Red(), plain.Green(), plain.Blue());
    struct Case {
        int switch_index;
        uint32_t flags;
        bool coloured;
    } cases[] = {{30, 0, true}, {-1, 0, false}, {30, BUF_NOCOLOUR, false}};
    for (const Case& c : cases) {
        // The switch is global and outlives a case, so each case sets it. The third turns it on
        // again after the second, which leaves the buffer's flag as the only reason for its text
        // to be uncoloured.
        ScrSetColour(c.switch_index, 0, 0, 0);
        Viewport* v = view_of("\\unknown text", c.flags);
        const wxImage image = paint(v, 1);
        EXPECT_EQ(count(image, cells(0, 0, 8), red) > 0, c.coloured) << c.switch_index << " " << c.flags;
        // The 13 cells hold the command and the word after it. With colouring on, not even that
        // ordinary word uses entry 16; with colouring off, by the switch or by the flag, the entry
        // must appear.
        EXPECT_EQ(count(image, cells(0, 0, 13), plain) > 0, !c.coloured) << "plain text in entry 16";
        buf_kill(v->buffer);
    }
}

TEST_F(TextViewPaint, XRegionBackgroundOnItsRowsAndMargin) {
    Viewport* v = view_of("ab\ncd\nef\ngh\n", 0);
    v->xstart = TextPos{1, 0};
    v->xend = TextPos{2, 1};
    const wxImage image = paint(v, 5);
    EXPECT_EQ(count(image, strip(0), kXRegion), 0);
    EXPECT_GT(count(image, strip(1), kXRegion), 0) << "starts at column 0: its margin";
    EXPECT_GT(count(image, cells(1, 5, 10), kXRegion), 0) << "the row after the text";
    EXPECT_GT(count(image, strip(2), kXRegion), 0) << "ends after column 0";
    EXPECT_EQ(count(image, cells(2, 5, 10), kXRegion), 0) << "the end line's rest is not";
    EXPECT_GT(count(image, cells(2, 0, 1), kXRegion), 0) << "its first character is";
    EXPECT_EQ(count(image, cells(2, 1, 1), kXRegion), 0);
    EXPECT_EQ(count(image, strip(3), kXRegion), 0);
}

TEST_F(TextViewPaint, SoftWrappedPiecesHaveContinuationBarAndSoftMark) {
    psedit_linebreakmarks.hard = 'H';
    psedit_linebreakmarks.soft = 'S';
    Viewport* v = view_of("first \npiece\nnext\n");
    buf_line(v->buffer, 0)->soft = LINE_SOFT;
    const wxImage image = paint(v, 4);
    EXPECT_GT(count(image, strip(1), kMarks), 0) << "bar before the continuation";
    EXPECT_EQ(count(image, strip(2), kMarks), 0) << "no bar after a hard end";
    EXPECT_GT(count(image, cells(0, 6, 1), kMarks), 0) << "soft mark";
    EXPECT_GT(count(image, cells(1, 5, 1), kMarks), 0) << "hard mark";

    // A mark of 0 is switched off; without flag 0x200 no marks are drawn.
    psedit_linebreakmarks.soft = 0;
    EXPECT_EQ(count(paint(v, 4), cells(0, 6, 1), kMarks), 0);
    v->buffer->flags &= ~BUF_WRAP;
    EXPECT_EQ(count(paint(v, 4), cells(1, 5, 1), kMarks), 0);
}

TEST_F(TextViewPaint, Utf8SelectionCountsCharacters) {
    buf_displaymapping[256] = BUF_ENCODING_UTF8;
    ScrSetColour(-1, 0, 0, 0);
    Viewport* v = view_of("\xC3\xA9\xC3\xA9xy\n");  // two e-acute, then xy
    v->regionstart = TextPos{0, 4};                  // byte 4: the x
    v->regionend = TextPos{0, 5};
    const wxImage image = paint(v, 1);
    // Region columns count bytes, but cells count characters. The two e-acutes take two bytes
    // each, so byte column 4 has to become cell 2; taken as a cell number it would highlight the
    // empty part of the row.
    EXPECT_EQ(count(image, cells(0, 0, 2), kHighlight), 0);
    EXPECT_GT(count(image, cells(0, 2, 1), kHighlight), 0) << "character column 2";
    EXPECT_EQ(count(image, cells(0, 3, 1), kHighlight), 0);
}

// A window's canvas keeps its pixels between paints and draws only the rows
// whose drawing changed: after each change it must show what a paint from
// scratch shows, having drawn just the rows the change touched.
TEST_F(TextViewPaint, KeptCanvasDrawsOnlyChangedRowsAndMatchesAFullPaint) {
    Viewport* v = view_of("\\section{One}\nplain text\nmore text\n% comment\nlast\n");
    const int rows = 8;
    const int width = scr_cell.x0 + 30 * scr_cell.width;
    KeptCanvas canvas{v, width, rows * scr_cell.height};
    // The canvas is exactly eight rows high, yet the paint goes one row further, so a full paint
    // counts nine.
    ASSERT_EQ(canvas.paint(), rows + 1) << "the first paint draws every row, the partly shown last one too";
    struct Step {
        const char* what;
        std::function<void()> change;
        int rows_drawn;
    };
    const Step steps[] = {
        {"nothing changed", [] {}, 0},
        {"a character typed on line 1", [&] { insert(v->buffer, 1, 5, "x"); }, 1},
        {"the command's name edited", [&] { insert(v->buffer, 0, 8, "sub"); }, 1},
        {"a selection over lines 2 and 3", [&] { v->regionstart = TextPos{2, 1}; v->regionend = TextPos{3, 2}; }, 2},
        {"the selection gone", [&] { v->regionstart = v->regionend = TextPos{0, 0}; }, 2},
        // The text ends with a line end: an empty line, then <EOF>.
        {"a line joined: the rows below move up", [&] { buf_delete(v->buffer, 1, 11, 2, 0); }, 6},
        {"a margin marker", [&] { buf_line(v->buffer, 3)->marker = 2; }, 1},
        {"the background colour", [&] { ScrSetColour(SCR_BACKGROUND, 255, 255, 200); }, rows + 1},
        {"scrolled by a line", [&] { v->origin.line = 1; }, 6},
    };
    for (const Step& step : steps) {
        step.change();
        // The kept canvas is painted first and compared afterwards. An exact count catches rows
        // drawn without need, and the comparison with a fresh image catches rows that were wrongly
        // skipped.
        EXPECT_EQ(canvas.paint(), step.rows_drawn) << step.what;
        EXPECT_TRUE(same_pixels(canvas.image(), paint(v, rows))) << step.what;
    }
}

// A run drawn with its kept extent looks as the device's own filled text:
// the same box of background and the same glyphs, whether the extent was
// measured then or taken from the kept ones (which must be the run's own).
TEST_F(TextViewPaint, RunsLookAsTheDevicesFilledText) {
    // Besides plain words there are spaces at both ends, accented letters, wide characters and a
    // tab, whose widths cannot be worked out as a number of characters times the cell width.
    const wxString runs[] = {
        "plain text", "\\section", "x", "  two  spaces ", wxString::FromUTF8("\u00e4\u00f6\u00fc \u00e9\u20ac\u2018q\u2019"),
        wxString::FromUTF8("\u6f22\u5b57 and \u03b1\u03b2"), "tab\there",
    };
    auto canvas = [](const std::function<void(wxDC&)>& drawing) {
        wxBitmap bitmap(400, 3 * scr_cell.height);
        {
            wxMemoryDC dc(bitmap);
            // A colour that is neither the text's nor its background's, so a background box one
            // pixel too large or too small shows. The run is drawn on the middle one of three
            // rows, which leaves room to see anything drawn above or below its own.
            dc.SetBackground(wxBrush(wxColour(90, 140, 60)));
            dc.Clear();
            dc.SetFont(scr_displayfont);
            drawing(dc);
        }
        return bitmap.ConvertToImage();
    };
    const wxColour fg(200, 0, 30), bg(240, 240, 210);
    // Shared by both drawings of a run: the first finds no extent, measures the run and stores it
    // under its text, and the second finds it there. The two images therefore test the two ways to
    // the same result.
    std::unordered_map<wxString, TextViewRows::Extent> extents;
    for (const wxString& run : runs) {
        const wxImage device = canvas([&](wxDC& dc) {
            dc.SetTextForeground(fg);
            dc.SetTextBackground(bg);
            dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
            dc.DrawText(run, 7, scr_cell.height);
        });
        const wxImage measured = canvas([&](wxDC& dc) { TextView_DrawRun(dc, run, 7, scr_cell.height, fg, bg, extents); });
        EXPECT_EQ(extents.count(run), 1u) << run;
        const wxImage kept = canvas([&](wxDC& dc) { TextView_DrawRun(dc, run, 7, scr_cell.height, fg, bg, extents); });
        EXPECT_TRUE(same_pixels(measured, device)) << run;
        EXPECT_TRUE(same_pixels(kept, device)) << run;
    }
    // A kept extent is the one drawn: a wrong one shows.
    extents[runs[0]].width += 3 * scr_cell.width;
    const wxImage wrong = canvas([&](wxDC& dc) { TextView_DrawRun(dc, runs[0], 7, scr_cell.height, fg, bg, extents); });
    // An empty map forces a new measurement, which gives the correct image to compare with the one
    // drawn from the falsified width.
    const wxImage right = canvas([&](wxDC& dc) {
        std::unordered_map<wxString, TextViewRows::Extent> none;
        TextView_DrawRun(dc, runs[0], 7, scr_cell.height, fg, bg, none);
    });
    EXPECT_FALSE(same_pixels(wrong, right));
}

// The kept rows and their runs' extents belong to one font: after a zoom
// (a new size of the display font) or a new face the kept canvas must show
// what a paint from scratch in the new font shows.
TEST_F(TextViewPaint, KeptCanvasFollowsTheDisplayFont) {
    Viewport* v = view_of("\\section{One}\nplain text and more\n% comment\n");
    const int width = scr_cell.x0 + 30 * scr_cell.width;
    KeptCanvas canvas{v, width, 400};
    // The fixture's paint cannot be used here: its size follows the current cell, so after a font
    // change it would no longer match the canvas, which keeps the size it was made with.
    auto fresh = [&] {
        wxBitmap bitmap(width, 400);
        {
            wxMemoryDC dc(bitmap);
            TextView_Paint(dc, v, width, 400);
        }
        return bitmap.ConvertToImage();
    };
    canvas.paint();
    // The first two steps change just the height and the third just the face, so each must be
    // noticed by itself. The last returns to the font of the first paint, where extents kept from
    // any font between would be wrong.
    const struct {
        const char* what;
        const char* face;
        int height;
    } fonts[] = {{"zoomed in", "DejaVu Sans Mono", 22}, {"zoomed out", "DejaVu Sans Mono", 12},
                 {"another face", "Liberation Mono", 12}, {"back", "DejaVu Sans Mono", 16}};
    for (const auto& font : fonts) {
        ScrSetDisplayFont(font.face, font.height, 400, 0);
        canvas.paint();
        EXPECT_TRUE(same_pixels(canvas.image(), fresh())) << font.what;
    }
}

// The rows are parsed and spelled again on every paint with the
// dictionary's answers kept by word: the marks must still follow the words
// a script adds to its dictionary or removes from it (it sets the
// dictionary again), another dictionary, and the shortest word checked.
TEST_F(TextViewPaint, SpellingMarksFollowTheDictionarysWords) {
    const TeXSpellCheck check = tex_spellcheck;
    static PSOpFamily families[] = {{}, Spell_Family, {}};
    // A static local is initialised once, so the kernel is not started a second time if the test
    // runs again in the same process.
    static const bool started = PS_Init("textview_paint_tests", families, 0) == 1;
    ASSERT_TRUE(started);
    // The dictionary's checker, as the programs install it; the other
    // tests paint without one.
    tex_spellcheck = Spell_CheckWord;
    const SpellParams params = spell_params;
    const TeXSpellParams tex_params = tex_spellparams;
    spell_params.target = 1;
    tex_spellparams.highlighting = 1;
    const wxColour misspelled(255, 0, 255);

    Viewport* v = view_of("qwzx\n");
    const int rows = 2;
    const int width = scr_cell.x0 + 30 * scr_cell.width;
    KeptCanvas canvas{v, width, rows * scr_cell.height};
    auto marked = [&](const wxImage& image) { return count(image, cells(0, 0, 4), misspelled) > 0; };

    // A dictionary of its own words, as a user dictionary is made.
    ASSERT_EQ(PS_runstring("3 dict dup /Words 10 dict put dup /LookupWord { Words exch known } put setspelldict"), 0);
    canvas.paint();
    ASSERT_TRUE(marked(canvas.image()));
    // Each step starts from the state the one before it left. The word has four letters, so a
    // minimum length of 5 leaves it unchecked and unmarked, and 2 has it checked again. The last
    // dictionary answers true for every word.
    const struct {
        const char* what;
        const char* program;
        bool marked;
    } steps[] = {
        {"painted again", "", true},
        {"the word added", "currentspelldict /Words get (qwzx) true put currentspelldict setspelldict", false},
        {"and removed", "currentspelldict /Words get (qwzx) undef currentspelldict setspelldict", true},
        {"too short to be checked", "/SpellMinWordLen 5 setoptparam", false},
        {"long enough again", "/SpellMinWordLen 2 setoptparam", true},
        {"another dictionary that knows it", "1 dict dup /LookupWord { pop true } put setspelldict", false},
    };
    bool was_marked = true;
    for (const auto& step : steps) {
        ASSERT_EQ(PS_runstring(step.program), 0) << step.what;
        // The row may be drawn again only if its mark appears or goes. The first step changes
        // nothing and expects 0; each later step flips the mark and expects 1.
        EXPECT_EQ(canvas.paint(), step.marked != was_marked ? 1 : 0) << step.what << ": the word's row drawn again";
        EXPECT_EQ(marked(canvas.image()), step.marked) << step.what;
        EXPECT_EQ(marked(paint(v, rows)), step.marked) << step.what << ", painted from scratch";
        was_marked = step.marked;
    }
    spell_params = params;
    tex_spellparams = tex_params;
    tex_spellcheck = check;
}

TEST(TextViewCell, FixedPitchFontGivesTheGridAndProportionalOneWarns) {
    pellix::testing::Start_Wx_Toolkit("textview_paint_tests");
    std::vector<std::string> messages;
    // The hook is a plain function pointer, so its lambda can capture nothing and reaches the
    // test's vector through this static pointer.
    static std::vector<std::string>* sink;
    sink = &messages;
    const PSMessageHook old = PS_SetMessageHook([](const char* text, const char* suffix) {
        sink->push_back(std::string(text) + (suffix ? suffix : ""));
        return 1;
    });
    ScrSetDisplayFont("DejaVu Sans Mono", 16, 400, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(scr_cell.half, scr_cell.width / 2);
    // Half is rounded down, so the margin is not always twice the cell plus 2: a width of 10 gives
    // 22, but a width of 9 gives 8 + 9 + 2 = 19.
    EXPECT_EQ(scr_cell.x0, scr_cell.half * 2 + scr_cell.width + 2);
    char face[64];
    // Starting values that differ from the expected 16, 400 and 0, so a value that is not written
    // fails its check.
    int height = 0, weight = 0, italic = 1;
    ScrGetDisplayFont(face, &height, &weight, &italic);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(weight, 400);
    EXPECT_EQ(italic, 0);

    ScrSetDisplayFont("DejaVu Sans", 16, 700, 1);
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The number after w= is then read up to its first non-digit.
    EXPECT_EQ(messages[0].rfind("WARNING: TeXEdit::Calculate_Cell() -  w=", 0), 0u) << messages[0];
    const int w = std::stoi(messages[0].substr(messages[0].find("w=") + 2));
    EXPECT_EQ(scr_cell.width, w) << "the width of M stays the cell";
    ScrGetDisplayFont(face, &height, &weight, &italic);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(italic, 1);
    // The hook must go before the test returns, because sink points to a vector that ends with it.
    PS_SetMessageHook(old);
}

TEST(TextViewPalette, DefaultsAndTheBlendedXRegion) {
    pellix::testing::Start_Wx_Toolkit("textview_paint_tests");
    ScrInitColours();
    struct Case {
        int index, r, g, b;
    } fixed[] = {{0, 255, 0, 0}, {1, 0, 128, 0}, {4, 0, 0, 255}, {9, 255, 255, 0},
                 {13, 128, 0, 0}, {14, 0, 0, 128}, {15, 255, 0, 255}};
    int r, g, b;
    for (const Case& c : fixed) {
        ASSERT_EQ(ScrGetColour(c.index, &r, &g, &b), 1);
        EXPECT_EQ(wxColour(r, g, b), wxColour(c.r, c.g, c.b)) << "entry " << c.index;
    }
    ScrSetColour(19, 60, 120, 180);
    ScrSetColour(17, 240, 240, 240);
    ScrSetColour(21, 1, 1, 1);
    int hr, hg, hb, wr, wg, wb;
    ScrApplySysColours();  // recomputes 16..23 only
    // Entries 19 and 17 are read after the call, since it may replace the values set above. The
    // blend takes one part of 19 and five of 17, in whole numbers: 60 with 240 gives (60 + 1200) /
    // 6 = 210.
    ScrGetColour(19, &hr, &hg, &hb);
    ScrGetColour(17, &wr, &wg, &wb);
    ScrGetColour(21, &r, &g, &b);
    EXPECT_EQ(wxColour(r, g, b), wxColour((hr + 5 * wr) / 6, (hg + 5 * wg) / 6, (hb + 5 * wb) / 6));
    ScrGetColour(0, &r, &g, &b);
    EXPECT_EQ(wxColour(r, g, b), wxColour(255, 0, 0));
    // Valid entries run from 0 to 23. Index -1, which ScrSetColour takes as a switch, cannot be
    // read as a colour.
    EXPECT_EQ(ScrGetColour(24, &r, &g, &b), 0);
    EXPECT_EQ(ScrGetColour(-1, &r, &g, &b), 0);
}

}  // namespace
