// Page and source in step, on the user's road: sample2e typeset by the
// engine; a click on a word of the page puts the source caret on that
// word, and the caret moved onto a word in the source shows the preview's
// caret on it. Where each word lies on the page comes from dvitype on the
// pages the preview shows (saved with "Save DVI"), where it lies in the
// source from the source text: words that occur once in the whole file,
// spread over all pages.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sys/stat.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <wx/window.h>
#include <wx/caret.h>
#include <wx/event.h>

#include "dvi/dvi_document.h"
#include "dvi/preview/page_placement.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/selection_highlight.h"
#include "dvi/preview/texview.h"
#include "dvi/tests/dvitype_listing.h"
#include "editor/line_body.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "shell/event_state.h"
#include "shell/script_events.h"
#include "shell/tests/page_input.h"
#include "shell/tests/preview_fixture.h"
#include "shell/update_step.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"

namespace {

// A word as dvitype places it: page, baseline, first and last character's
// h (DVI units, from TeX's origin), and its letters.
struct PageWord {
    int page;
    int32_t v, h_first, h_last;
    std::string text;
};

// Where a word stands in the source: 1-based line and column.
struct SourcePlace {
    int line = 0, column = 0;
};

std::vector<PageWord> page_words(const DvitypeListing& listing)
{
    std::vector<PageWord> words;
    PageWord word{};
    int32_t last_h = 0;
    auto flush = [&] {
        if (!word.text.empty())
            words.push_back(word);
        word = PageWord{};
    };
    for (const DvitypeChar& c : listing.chars) {
        const bool letter = c.code < 128 && std::isalpha(static_cast<int>(c.code));
        // A move of more than 1 pt or another baseline ends a word.
        if (!word.text.empty() && (c.page != word.page || c.v != word.v || c.h - last_h > 65536 * 8))
            flush();
        if (!letter) {
            flush();
            continue;
        }
        if (word.text.empty())
            word = PageWord{c.page, c.v, c.h, c.h, ""};
        word.text.push_back(static_cast<char>(c.code));
        word.h_last = c.h;
        last_h = c.h;
    }
    flush();
    return words;
}

// The places of `word` as a whole word in the source's lines.
std::vector<SourcePlace> source_places(const std::vector<std::string>& lines, const std::string& word)
{
    std::vector<SourcePlace> places;
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        for (size_t p = line.find(word); p != std::string::npos; p = line.find(word, p + 1)) {
            const bool starts = p == 0 || !std::isalpha(static_cast<unsigned char>(line[p - 1]));
            const size_t end = p + word.size();
            const bool ends = end >= line.size() || !std::isalpha(static_cast<unsigned char>(line[end]));
            if (starts && ends && (p == 0 || line[p - 1] != '\\'))
                places.push_back({static_cast<int>(l) + 1, static_cast<int>(p) + 1});
        }
    }
    return places;
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// DVI units to window pixels as the preview draws: TeX's origin one inch
// in from the page's corner.
struct PageMapping {
    double pixels_per_unit;
    double origin_units;
    int x(const PagePlacement& placed, int32_t h) const
    {
        return placed.x0 + static_cast<int>(std::lround((h + origin_units) * pixels_per_unit));
    }
    int y(const PagePlacement& placed, int32_t v) const
    {
        return placed.y0 + static_cast<int>(std::lround((v + origin_units) * pixels_per_unit));
    }
};

PageMapping mapping()
{
    const double units_per_inch = 4736286.72;
    const double dpi = 72.0 * Preview.slide.scale * Preview.slide.zoom * Preview.mag_factor;
    return PageMapping{dpi / units_per_inch, units_per_inch * Preview.left_pt / 72.0};
}

const PagePlacement* placement_of(int page)
{
    for (int i = 0; i < Preview_Placement_Count(); ++i)
        if (Preview_Placements()[i].page == page)
            return &Preview_Placements()[i];
    return nullptr;
}

// Shows the word's page with its baseline in the middle of the window,
// painted: where the baseline lies in the window.
int show_word(const PageWord& word)
{
    Jump_To(word.page, 0);
    PreviewPane::paint();
    const PagePlacement* placed = placement_of(word.page);
    if (!placed)
        return -1;
    const int y = mapping().y(*placed, word.v);
    Preview.slide.scroll_y += y - Preview.slide.window_height / 2;
    DVIScrollUpdateBars(&Preview.slide);
    PreviewPane::paint();
    placed = placement_of(word.page);
    return placed ? mapping().y(*placed, word.v) : -1;
}

void click(int x, int y)
{
    TeXView* view = Current_Preview();
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    }
}

// The source caret of the current view as 1-based logical line and column.
SourcePlace source_caret()
{
    Viewport* view = Shell_Events.current_view;
    if (!view || !view->buffer)
        return {};
    int line = 0, column = 0;
    buf_computelinecol(view->buffer, 0, view->cursor.line, view->cursor.column, &line, &column);
    return {line + 1, column + 1};
}

// Typesetting again, as F5 asks for it.
void typeset(Viewport* view)
{
    constexpr int KEY_F5 = 172;
    ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_F5, 0), 0);
}

class SourceSync : public PreviewPane {};

TEST_F(SourceSync, ClickedWordsPutTheSourceCaretOnThemAndTheCaretFollowsTheSource)
{
    const std::string text = TexLiveSource("sample2e.tex");
    ASSERT_FALSE(text.empty());
    Viewport* source_view = open_and_typeset("sample2e", text);
    ASSERT_NE(source_view, nullptr);
    ASSERT_NE(Preview.document, nullptr);
    const std::vector<std::string> lines = split_lines(text);

    // The pages the preview shows, saved beside the source ("Save DVI").
    ASSERT_EQ(menu(105), 0);
    const DvitypeListing listing = Run_Dvitype_Listing(Home() + "/sample2e/sample2e.dvi");
    ASSERT_TRUE(listing.ok);
    // Words of four letters or more that the source holds once, spread
    // evenly over the document.
    std::vector<std::pair<PageWord, SourcePlace>> candidates;
    for (const PageWord& word : page_words(listing)) {
        if (word.text.size() < 4)
            continue;
        const std::vector<SourcePlace> places = source_places(lines, word.text);
        if (places.size() == 1)
            candidates.emplace_back(word, places[0]);
    }
    ASSERT_GE(candidates.size(), 30u);
    std::vector<std::pair<PageWord, SourcePlace>> chosen;
    for (size_t i = 0; i < 30; ++i)
        chosen.push_back(candidates[i * (candidates.size() - 1) / 29]);
    ASSERT_GT(chosen.back().first.page, 0) << "the words reach beyond the first page";

    int exact = 0, followed = 0;
    std::string misses;
    for (const auto& [word, place] : chosen) {
        const int y = show_word(word);
        ASSERT_GE(y, 0) << word.text;
        const PagePlacement* placed = placement_of(word.page);
        ASSERT_NE(placed, nullptr);
        const PageMapping map = mapping();
        const int x = (map.x(*placed, word.h_first) + map.x(*placed, word.h_last)) / 2;
        // Half an x-height above the baseline.
        click(x, y - static_cast<int>(std::lround(0.03 * Preview.slide.scale * Preview.slide.zoom * 72)));
        const SourcePlace caret = source_caret();
        const int last_column = place.column + static_cast<int>(word.text.size()) - 1;
        const bool on_word = caret.line == place.line && caret.column >= place.column && caret.column <= last_column;
        exact += on_word ? 1 : 0;
        if (!on_word)
            misses += " " + word.text + "@" + std::to_string(place.line) + ":" + std::to_string(place.column) +
                      "->" + std::to_string(caret.line) + ":" + std::to_string(caret.column);

        // The source caret on the word's second letter: the preview's caret
        // box stands on the word.
        Viewport* view = Shell_Events.current_view;
        ASSERT_NE(view, nullptr);
        int physical = 0;
        short column = 0;
        ASSERT_TRUE(buf_searchlinecol(view->buffer, place.line - 1, place.column, &physical, &column));
        view->cursor.line = physical;
        view->cursor.column = column;
        update(view);
        const int index = Preview.caret_stop_index;
        if (index >= 0 && index < Preview_Stops().count) {
            const wxPoint at = Current_Preview()->GetCaret()->GetPosition();
            const bool on_page_word = at.x >= map.x(*placed, word.h_first) - 2 && at.x <= map.x(*placed, word.h_last) + 2 &&
                                      std::abs(at.y - y) < 40;
            followed += on_page_word ? 1 : 0;
        }
    }
    EXPECT_GE(exact, 29) << "missed:" << misses;
    EXPECT_GE(followed, 29);
}

TEST_F(SourceSync, TypingAndDeletingOnThePageEditTheSource)
{
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* source_view = open_and_typeset("typed2e", text);
    ASSERT_NE(source_view, nullptr);
    TextBuffer* buffer = source_view->buffer;
    const int ellipsis_line = line_with(buffer, "ellipsis");
    ASSERT_GE(ellipsis_line, 0);
    const std::string before = buffer_line(buffer, ellipsis_line);

    // A click just after "ellipsis", then x, y, z typed on the page.
    ASSERT_TRUE(click_after("ellipsis"));
    for (char c : std::string("xyz")) key(wxEVT_CHAR, c, c);
    std::string typed = before;
    typed.insert(before.find("ellipsis") + 8, "xyz");
    EXPECT_EQ(buffer_line(buffer, ellipsis_line), typed);
    typeset(source_view);
    int first = 0, end = 0;
    ASSERT_TRUE(reveal("ellipsisxyz", &first, &end)) << "typeset again, the page shows what was typed";

    // "forgotten" selected on the page from its first letter to its end
    // and deleted with the Delete key.
    const int forgotten_line = line_with(buffer, "forgotten");
    ASSERT_GE(forgotten_line, 0);
    std::string deleted = buffer_line(buffer, forgotten_line);
    deleted.erase(deleted.find("forgotten"), 9);
    ASSERT_TRUE(reveal("forgotten", &first, &end));
    const StopPoint from = Preview_Stops().points[static_cast<size_t>(first)];
    const StopPoint to = Preview_Stops().points[static_cast<size_t>(end)];
    mouse(wxEVT_LEFT_DOWN, from.x + 1, from.y - 3, true);
    mouse(wxEVT_MOTION, to.x + 1, to.y - 3, true);
    mouse(wxEVT_LEFT_UP, to.x + 1, to.y - 3, false);
    ASSERT_TRUE(Preview_Selection().active);
    key(wxEVT_KEY_DOWN, WXK_DELETE);
    EXPECT_EQ(buffer_line(buffer, forgotten_line), deleted);
    typeset(source_view);
    EXPECT_FALSE(reveal("forgotten", &first, &end)) << "typeset again, the word is gone";
}

// Where the source has more between two words than the one blank the page
// shows, the caret stands between them on the page, and a key typed there
// lands between them in the source: between the two blanks after "ends",
// at the start of the indented line after "marked".
TEST_F(SourceSync, ACaretBetweenWordsTypesBetweenThemInTheSource)
{
    struct Case {
        const char* word;
        const char* line;   // the source line typed on
        const char* typed;  // the line after 'x' typed between the words
    };
    const Case cases[] = {
        {"ends", "The ends  of words and sentences are marked", "The ends x of words and sentences are marked"},
        {"marked", "  by   spaces. It  doesn't matter how many", "x  by   spaces. It  doesn't matter how many"},
    };
    const std::string text = TexLiveSource("sample2e.tex");
    int run = 0;
    for (const Case& c : cases) {
        Viewport* source_view = open_and_typeset("gap2e" + std::to_string(run++), text);
        ASSERT_NE(source_view, nullptr) << c.word;
        TextBuffer* buffer = source_view->buffer;
        const int line = line_with(buffer, c.line);
        ASSERT_GE(line, 0) << c.word;
        int first = 0, end = 0;
        ASSERT_TRUE(reveal(c.word, &first, &end)) << c.word;
        ASSERT_LT(end + 1, Preview_Stops().count);
        const StopPoint word_end = Preview_Stops().points[static_cast<size_t>(end)];
        const StopPoint between = Preview_Stops().points[static_cast<size_t>(end) + 1];
        ASSERT_EQ(between.code, STOP_RUN_END) << c.word << ": a stop point after the word's end";
        EXPECT_GT(between.x, word_end.x) << c.word;
        mouse(wxEVT_LEFT_DOWN, between.x, between.y - 3, true);
        mouse(wxEVT_LEFT_UP, between.x, between.y - 3, false);
        EXPECT_EQ(Preview.caret_stop_index, end + 1) << c.word;
        key(wxEVT_CHAR, 'x', 'x');
        EXPECT_EQ(buffer_line(buffer, line), c.typed) << c.word;
    }
}

// Keys typed on the page while the program waits inside an event (as it
// does while the engine typesets the page typed on) are kept and reach the
// source in order once it takes events again: none is lost.
TEST_F(SourceSync, KeysTypedWhileTheProgramWaitsAreKeptInOrder)
{
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* source_view = open_and_typeset("ahead2e", text);
    ASSERT_NE(source_view, nullptr);
    TextBuffer* buffer = source_view->buffer;
    const int line = line_with(buffer, "ellipsis");
    ASSERT_GE(line, 0);
    const std::string before = buffer_line(buffer, line);

    ASSERT_TRUE(click_after("ellipsis"));
    ++Shell_Events.busy;
    for (char c : std::string("abc")) key(wxEVT_CHAR, c, c);
    EXPECT_EQ(buffer_line(buffer, line), before) << "nothing reaches the script while it waits";
    --Shell_Events.busy;
    std::string typed = before;
    typed.insert(before.find("ellipsis") + 8, "abc");
    EXPECT_TRUE(pellix::testing::Run_Wx_Events_Until([&] { return buffer_line(buffer, line) == typed; }))
        << buffer_line(buffer, line);
    // Once the kept keys are sent, a key goes straight to the script again.
    key(wxEVT_CHAR, 'd', 'd');
    typed.insert(before.find("ellipsis") + 11, "d");
    EXPECT_EQ(buffer_line(buffer, line), typed);
}

// Ctrl with Backspace deletes the word before the caret on the page, Ctrl
// with Delete the word after it up to the next word: their source goes
// and nothing else.
TEST_F(SourceSync, CtrlBackspaceAndCtrlDeleteDeleteWords)
{
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* source_view = open_and_typeset("words2e", text);
    ASSERT_NE(source_view, nullptr);
    TextBuffer* buffer = source_view->buffer;
    const int line = line_with(buffer, "Generating");
    ASSERT_GE(line, 0);
    std::string expected = buffer_line(buffer, line);

    ASSERT_TRUE(click_after("Generating"));
    key(wxEVT_KEY_DOWN, WXK_BACK, 0, false, true);
    expected.erase(expected.find("Generating"), 10);
    EXPECT_EQ(buffer_line(buffer, line), expected);

    typeset(source_view);
    int first = 0, end = 0;
    ASSERT_TRUE(reveal("forgotten", &first, &end));
    const StopPoint start = Preview_Stops().points[static_cast<size_t>(first)];
    mouse(wxEVT_LEFT_DOWN, start.x + 1, start.y - 3, true);
    mouse(wxEVT_LEFT_UP, start.x + 1, start.y - 3, false);
    ASSERT_EQ(Preview.caret_stop_index, first);
    key(wxEVT_KEY_DOWN, WXK_DELETE, 0, false, true);
    expected.erase(expected.find("forgotten "), 10);
    EXPECT_EQ(buffer_line(buffer, line), expected);
}

// The arrows move the caret through the typeset text, the source caret
// following: right and left by a character, down and up by a line.
// Another document opened: the caret that stood on the page shown before
// does not stay drawn where it was, over the new document's page.
TEST_F(SourceSync, TheCaretLeavesWithTheDocumentItStoodIn)
{
    const std::string words = "\\documentclass{article}\n\\begin{document}\nSome words here.\n\\end{document}\n";
    ASSERT_NE(open_and_typeset("caretfirst", words), nullptr);
    ASSERT_TRUE(click_after("words"));
    ASSERT_GE(Preview.caret_stop_index, 0);
    ASSERT_GE(Current_Preview()->GetCaret()->GetPosition().x, 0);

    ASSERT_NE(open_and_typeset("caretsecond", words), nullptr);
    paint();
    EXPECT_LT(Preview.caret_stop_index, 0);
    EXPECT_LT(Current_Preview()->GetCaret()->GetPosition().x, 0) << "the caret stayed on the pane";
}

// The source caret in a \cite (where Insert Citation leaves it) shows the
// page's caret at the citation's number in the text: what the command
// typeset carries the column the words before it reached, as do the
// bibliography's heading and label typeset later from another file; the
// caret went to the label.
TEST_F(SourceSync, TheCaretInACitationShowsAtItsNumberNotInTheBibliography)
{
    const std::string folder = Home() + "/cited";
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/cited.bbl") << "\\begin{thebibliography}{1}\n\\bibitem{knuth84}\nDonald~E. Knuth.\n"
                                            "\\newblock Addison-Wesley, 1984.\n\\end{thebibliography}\n";
    const std::string line = "Typesetting is an art \\cite{knuth84}.";
    const std::string text = "\\documentclass{article}\n\\begin{document}\n" + line +
                             "\n\n\\bibliographystyle{plain}\n\\bibliography{cited}\n\\end{document}\n";
    Viewport* view = open_and_typeset("cited", text);
    ASSERT_NE(view, nullptr);
    paint();
    ASSERT_TRUE(click_after("Typesetting"));
    const int text_baseline = Preview_Stops().points[static_cast<size_t>(Preview.caret_stop_index)].y;

    // The caret after "knuth84", still in the command.
    int physical = 0;
    short column = 0;
    ASSERT_TRUE(buf_searchlinecol(view->buffer, 2, static_cast<int>(line.find("}")), &physical, &column));
    view->cursor.line = physical;
    view->cursor.column = column;
    update(view);
    ASSERT_GE(Preview.caret_stop_index, 0);
    const StopPoint& caret = Preview_Stops().points[static_cast<size_t>(Preview.caret_stop_index)];
    EXPECT_EQ(caret.y, text_baseline) << "the caret left the citation's line";
    EXPECT_EQ(caret.code, '[');
}

TEST_F(SourceSync, CaretKeysMoveTheCaretAndTheSourceFollows)
{
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* source_view = open_and_typeset("keys2e", text);
    ASSERT_NE(source_view, nullptr);
    const std::vector<std::string> lines = split_lines(text);
    const std::vector<SourcePlace> places = source_places(lines, "ellipsis");
    ASSERT_EQ(places.size(), 1u);
    int first = 0, end = 0;
    ASSERT_TRUE(reveal("ellipsis", &first, &end));
    const StopPoint start = Preview_Stops().points[static_cast<size_t>(first)];
    mouse(wxEVT_LEFT_DOWN, start.x + 1, start.y - 3, true);
    mouse(wxEVT_LEFT_UP, start.x + 1, start.y - 3, false);
    ASSERT_EQ(source_caret().line, places[0].line);
    ASSERT_EQ(source_caret().column, places[0].column);

    for (int i = 0; i < 3; ++i) key(wxEVT_KEY_DOWN, WXK_RIGHT);
    EXPECT_EQ(source_caret().line, places[0].line);
    EXPECT_EQ(source_caret().column, places[0].column + 3);
    key(wxEVT_KEY_DOWN, WXK_LEFT);
    EXPECT_EQ(source_caret().column, places[0].column + 2);

    const int32_t baseline = Preview_Stops().points[static_cast<size_t>(Preview.caret_stop_index)].y;
    key(wxEVT_KEY_DOWN, WXK_DOWN);
    const StopPoint below = Preview_Stops().points[static_cast<size_t>(Preview.caret_stop_index)];
    EXPECT_GT(below.y, baseline);
    EXPECT_EQ(source_caret().line, below.line);
    EXPECT_GT(source_caret().line * 1000 + source_caret().column, places[0].line * 1000 + places[0].column);
    key(wxEVT_KEY_DOWN, WXK_UP);
    EXPECT_EQ(Preview_Stops().points[static_cast<size_t>(Preview.caret_stop_index)].y, baseline);
    EXPECT_EQ(source_caret().line, places[0].line);
}

// Shift with the arrows selects from the caret: the highlighted
// characters and the source selection grow and shrink together, in source
// order either way; an arrow without Shift drops the selection.
TEST_F(SourceSync, ShiftArrowsSelectFromTheCaret)
{
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* source_view = open_and_typeset("shift2e", text);
    ASSERT_NE(source_view, nullptr);
    int first = 0, end = 0;
    ASSERT_TRUE(reveal("ellipsis", &first, &end));
    const StopPoint start = Preview_Stops().points[static_cast<size_t>(first)];
    const StopPoint after = Preview_Stops().points[static_cast<size_t>(end)];
    // The source text the editor's view selects.
    auto source_selection = [] {
        Viewport* view = Shell_Events.current_view;
        if (!view || view->regionstart.line != view->regionend.line) return std::string("?");
        return buffer_line(view->buffer, view->regionstart.line)
            .substr(static_cast<size_t>(view->regionstart.column),
                    static_cast<size_t>(view->regionend.column - view->regionstart.column));
    };
    auto selected = [] {
        const PreviewSelection& s = Preview_Selection();
        return s.active ? s.last - s.first : 0;
    };

    mouse(wxEVT_LEFT_DOWN, start.x + 1, start.y - 3, true);
    mouse(wxEVT_LEFT_UP, start.x + 1, start.y - 3, false);
    for (int i = 0; i < 3; ++i) key(wxEVT_KEY_DOWN, WXK_RIGHT, 0, true);
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(source_selection(), "ell");
    key(wxEVT_KEY_DOWN, WXK_LEFT, 0, true);
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(source_selection(), "el");
    EXPECT_TRUE(Is_Highlighted(first + 1));
    EXPECT_FALSE(Is_Highlighted(first + 2));
    key(wxEVT_KEY_DOWN, WXK_RIGHT);
    EXPECT_FALSE(Preview_Selection().active);
    EXPECT_FALSE(Is_Highlighted(first));
    EXPECT_EQ(source_selection(), "");

    // From just after the word back over it: the source selection is the
    // word, the source caret at its start.
    mouse(wxEVT_LEFT_DOWN, after.x + 1, after.y - 3, true);
    mouse(wxEVT_LEFT_UP, after.x + 1, after.y - 3, false);
    for (int i = 0; i < 8; ++i) key(wxEVT_KEY_DOWN, WXK_LEFT, 0, true);
    EXPECT_EQ(source_selection(), "ellipsis");
    EXPECT_TRUE(Is_Highlighted(first) && Is_Highlighted(end - 1));
    Viewport* view = Shell_Events.current_view;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cursor.column, view->regionstart.column);

    // Ctrl goes by words: from the word's start to the next word's and
    // back; with Shift the word is selected. End goes to the line's end.
    ASSERT_TRUE(reveal("ellipsis", &first, &end));
    const StopPoint word = Preview_Stops().points[static_cast<size_t>(first)];
    mouse(wxEVT_LEFT_DOWN, word.x + 1, word.y - 3, true);
    mouse(wxEVT_LEFT_UP, word.x + 1, word.y - 3, false);
    ASSERT_EQ(Preview.caret_stop_index, first);
    key(wxEVT_KEY_DOWN, WXK_RIGHT, 0, false, true);
    // The next word's first character, or the run end before it where
    // that has the same source position.
    EXPECT_GE(Preview.caret_stop_index, end);
    EXPECT_LE(Preview.caret_stop_index, end + 1);
    EXPECT_FALSE(Preview_Selection().active);
    key(wxEVT_KEY_DOWN, WXK_LEFT, 0, false, true);
    EXPECT_EQ(Preview.caret_stop_index, first);
    key(wxEVT_KEY_DOWN, WXK_RIGHT, 0, true, true);
    EXPECT_TRUE(Is_Highlighted(first) && Is_Highlighted(end - 1));
    const int word_line = line_with(view->buffer, "ellipsis");
    const TextPos word_start{word_line, static_cast<int16_t>(buffer_line(view->buffer, word_line).find("ellipsis"))};
    EXPECT_EQ(view->regionstart.line, word_start.line);
    EXPECT_EQ(view->regionstart.column, word_start.column);
    EXPECT_TRUE(view->regionend.line > word_start.line || view->regionend.column >= word_start.column + 8);
    key(wxEVT_KEY_DOWN, WXK_END);
    EXPECT_FALSE(Preview_Selection().active);
    const StopPointList& stops = Preview_Stops();
    const int line_end = Preview.caret_stop_index;
    ASSERT_GT(line_end, first);
    EXPECT_EQ(stops.points[static_cast<size_t>(line_end)].y, word.y) << "on the word's line";
    EXPECT_TRUE(line_end + 1 == stops.count || stops.points[static_cast<size_t>(line_end) + 1].y != word.y)
        << "at its end";
}

// The pixel at the middle of stop point i's box in the window as the user
// sees it.
uint32_t pixel_of(int i)
{
    const StopPoint& p = Preview_Stops().points[static_cast<size_t>(i)];
    const StopPoint& next = Preview_Stops().points[static_cast<size_t>(i) + 1];
    const PixelImage image = Current_Preview()->ComposedImage();
    const int x = (p.x + next.x) / 2, y = p.y - p.height / 2;
    const uint8_t* px = image.data + static_cast<size_t>(y) * static_cast<size_t>(image.stride) + 4u * static_cast<size_t>(x);
    return static_cast<uint32_t>(px[0]) | static_cast<uint32_t>(px[1]) << 8 | static_cast<uint32_t>(px[2]) << 16;
}

// A selection made in the source shows on the page: its typeset characters
// are highlighted as a selection of the preview, and go when the source
// selection goes. Each case selects from a word's start over some of its
// letters.
TEST_F(SourceSync, ASourceSelectionShowsOnThePage)
{
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* view = open_and_typeset("select2e", text);
    ASSERT_NE(view, nullptr);
    const struct {
        const char* word;
        int letters;  // selected in the source
    } cases[] = {{"ellipsis", 8}, {"ellipsis", 3}, {"forgotten", 9}, {"forgotten", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.letters));
        int first = 0, end = 0;
        ASSERT_TRUE(reveal(c.word, &first, &end));
        const uint32_t unselected = pixel_of(first);
        const int line = line_with(view->buffer, c.word);
        ASSERT_GE(line, 0);
        const auto column = static_cast<int16_t>(buffer_line(view->buffer, line).find(c.word));
        // The caret at the selection's end, off the letter looked at.
        view->regionstart = TextPos{line, column};
        view->regionend = view->cursor = TextPos{line, static_cast<int16_t>(column + c.letters)};
        update(view);
        ASSERT_TRUE(Preview_Selection().active);
        for (int i = first - 1; i <= end; ++i)
            EXPECT_EQ(Is_Highlighted(i), i >= first && i < first + c.letters) << "stop point " << i - first;
        EXPECT_NE(pixel_of(first), unselected) << "the highlight shows on the page";

        view->regionstart = view->regionend = view->cursor;
        update(view);
        EXPECT_FALSE(Preview_Selection().active);
        EXPECT_FALSE(Is_Highlighted(first));
        EXPECT_EQ(pixel_of(first), unselected);
    }
}

}  // namespace
