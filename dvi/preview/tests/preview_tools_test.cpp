// The preview's tools on real pages in the window: the copy tool's text
// against dvitype's listing of the same DVI file, and the selection
// XOR-drawn on the window's composed image.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>

#include "dvi/preview/page_placement.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/selection_highlight.h"
#include "dvi/preview/tests/preview_window_fixture.h"
#include "dvi/tests/dvitype_listing.h"

namespace {

using PreviewToolsTest = PreviewWindowTest;

// The font's size in points as its name ends (cmr12 is 12 pt).
int named_size(const std::string& font) {
    size_t digits = font.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(font[digits - 1]))) --digits;
    return digits < font.size() ? std::stoi(font.substr(digits)) : 10;
}

// The page's text as dvitype lists it: its characters in order (TeX's
// f-ligatures spelled out), a space where the DVI moves right by more
// than 1 pt between two characters of a baseline or goes on higher up,
// a line feed where it goes on on a line lower than the glyphs' tops.
std::string dvitype_text(const DvitypeListing& listing, int page) {
    static const char* const ligatures[] = {"ff", "fi", "fl", "ffi", "ffl"};
    std::string text;
    const DvitypeChar* previous = nullptr;
    for (const DvitypeChar& c : listing.chars) {
        if (c.page != page) continue;
        if (previous) {
            const int32_t top = c.v - named_size(c.font) * 65536 * 3 / 4;
            if (c.v != previous->v)
                text += top > previous->v ? '\n' : ' ';
            else if (c.h - previous->end_h > 65536)
                text += ' ';
        }
        if (c.code >= 11 && c.code <= 15)
            text += ligatures[c.code - 11];
        else
            text += static_cast<char>(c.code);
        previous = &c;
    }
    return text;
}

// Read back as another program would, with an event loop to answer the
// request for the selection.
std::string clipboard_text() {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    std::string text;
    if (!wxTheClipboard->Open()) return text;
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = data.GetText().utf8_string();
    wxTheClipboard->Close();
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

struct ShownBox {
    std::string text, caption;
    int type;
};
std::vector<ShownBox> boxes;
int record_box(const char* text, const char* caption, int type) {
    boxes.push_back({text, caption, type});
    return 1;
}

std::vector<uint8_t> bytes_of(const PixelImage& image) {
    return std::vector<uint8_t>(image.data, image.data + static_cast<size_t>(image.stride) * image.height);
}

TEST_F(PreviewToolsTest, CopyToolGivesThePageTextAsDvitypeListsIt) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    const DvitypeListing listing = Run_Dvitype_Listing(dvi);
    ASSERT_TRUE(listing.ok);
    show(dvi, 0, 0);
    view->ComposedImage();
    ASSERT_GE(Preview_Placement_Count(), 1);
    const PagePlacement& first = Preview_Placements()[0];
    ASSERT_EQ(first.page, 0);
    const int end = Preview_Placements()[1].first_stop;
    ASSERT_GT(end - first.first_stop, 500);

    boxes.clear();
    Preview.shell.message_box = record_box;
    EXPECT_FALSE(view->Copy_SelectedText_To_Clipboard()) << "nothing is selected";
    Set_Preview_Selection(first.first_stop, end);
    ASSERT_TRUE(view->Copy_SelectedText_To_Clipboard());
    Preview.shell.message_box = nullptr;
    const std::string copied = clipboard_text();
    EXPECT_EQ(trimmed(copied), dvitype_text(listing, 0));
    EXPECT_EQ(copied.find('\r'), std::string::npos);
    EXPECT_NE(copied.find("An Example Document\n"), std::string::npos);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The selected text has been copied into the Clipboard.");
    EXPECT_EQ(boxes[0].caption, "Scrivla - Copy Tool");
    Set_Preview_Selection(-1, -1);
}

// The selection is XORed on the composed image: drawn it changes the
// page where the text is, drawn again it leaves every byte as it was; a
// range grown and shrunk by the pointer ends as the range drawn at once.
TEST_F(PreviewToolsTest, SelectionDrawnTwiceLeavesTheImageByteIdentical) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    const std::vector<uint8_t> before = bytes_of(view->ComposedImage());
    const int count = Preview_Stops().count;
    ASSERT_GT(count, 200);
    const int from = 20, to = 180;

    Show_DVI_Selection(from, to, 0);
    const std::vector<uint8_t> selected = bytes_of(view->ComposedImage());
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != selected[i];
    EXPECT_GT(changed, 1000u);
    Show_DVI_Selection(to, from, 0);
    EXPECT_TRUE(bytes_of(view->ComposedImage()) == before);

    for (int step : {to, from + 40, to - 3, from + 1, to}) Set_Selection_Highlight(from, step);
    EXPECT_TRUE(bytes_of(view->ComposedImage()) == selected);
    // A repaint composes the pages anew and draws the selection again.
    view->Refresh(false);
    EXPECT_TRUE(bytes_of(view->ComposedImage()) == selected);
    Set_Selection_Highlight(0, 0);
    EXPECT_TRUE(bytes_of(view->ComposedImage()) == before);
}

// A selection belongs to the text it was made on: after a turn to the
// next page the window shows that page as it is, not a highlight at the
// place the selection had on the page before.
TEST_F(PreviewToolsTest, ASelectionStaysOnItsPageWhenTheNextShows) {
    const std::string dvi = latex("sample2e", "");
    ASSERT_FALSE(dvi.empty());
    show(dvi, 0, 0);
    ASSERT_EQ(Scroll_Page_Step(1), 1);
    view->Refresh(false);
    const std::vector<uint8_t> next_page = bytes_of(view->ComposedImage());
    ASSERT_EQ(Scroll_Page_Step(-1), 1);
    view->Refresh(false);
    ASSERT_GT(Preview_Stops().count, 200);
    Set_Selection_Highlight(20, 180);
    ASSERT_EQ(Scroll_Page_Step(1), 1);
    view->Refresh(false);
    EXPECT_TRUE(bytes_of(view->ComposedImage()) == next_page) << "the selection is drawn on the next page";
    Set_Selection_Highlight(0, 0);
}

}  // namespace
