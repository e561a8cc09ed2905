// The viewer as its user meets it, in the test's own process: a DVI file
// named on the command line shows its first page as dvirender draws it,
// the prolog's menus and toolbar are there, the keys of a DVI viewer turn
// pages, scroll and zoom, and a damaged file is reported while the
// document shown stays usable.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/window.h>
#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/caret.h>
#include <wx/menu.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "apps/sevok/inverse_search.h"
#include "apps/sevok/sevok_frame.h"
#include "apps/sevok/sevok_reload.h"
#include "apps/sevok/tests/viewer_fixture.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/stop_points.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/dvi_document.h"
#include "dvi/preview/page_placement.h"
#include "dvi/preview/preview_links.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/texview.h"
#include "lokadis/lokadis.h"
#include "platform/process.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/gui/bar_ops.h"
#include "shell/gui/choosers.h"
#include "shell/gui/control_bars.h"
#include "shell/gui/ps_dialog.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "tests/image_compare/compare.h"
#include "tests/program_kit/global_vm_documents.h"
#include "tests/program_kit/message_ring.h"
#include "tests/program_kit/program_kit.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;
using namespace sevok_test;
using pellix::testing::Posted;
using pellix::testing::Recent_Messages;
using pellix::testing::Registered_By;

namespace {

// The document of a case: sample2e with source specials (latex
// -src-specials), plain TeX's story, and documents of other papers than
// US Letter. A document's text is a TeX Live file's (`source`) or its own.
struct Document {
    const char* name;
    const char* source;
    const char* engine;
    std::vector<std::string> options;
    std::string text = {};
};

const std::string& dvi_of(const Document& d) {
    static std::vector<std::pair<std::string, std::string>> made;
    for (const auto& m : made)
        if (m.first == d.name) return m.second;
    // story.tex leaves the end to its reader ("tex story \\bye").
    const std::string end = std::string(d.engine) == "tex" ? "\n\\bye\n" : "";
    const std::string text = d.source ? TexLiveSource(d.source) + end : d.text;
    made.emplace_back(d.name, Typeset(Home() + "/" + d.name, d.name, text, d.engine, d.options));
    return made.back().second;
}

const Document kSample{"sample2e", "sample2e.tex", "latex", {"-src-specials"}};
const Document kStory{"story", "story.tex", "tex", {}};
// Paragraphs enough for the comparison with dvirender to see ink.
const std::string kParagraphs =
    "\\def\\s{Words on the paper the document asks for. }\\def\\p{\\s\\s\\s\\s\\s\\s\\s\\s\\par}"
    "\\p\\p\\p\\p\\p\\p\\p\\p\n";
const Document kA5{"a5", nullptr, "latex", {},
                   "\\documentclass{article}\\usepackage[a5paper]{geometry}\\begin{document}\n" + kParagraphs +
                       "\\end{document}\n"};
const Document kHalfLetter{"halfletter", nullptr, "tex", {},
                           "\\special{papersize=5.5in,8.5in}\\hsize=4in \\vsize=6.5in\n" + kParagraphs + "\\bye\n"};
// Figures of the TeX tree and pictures with procedures in global VM.
const Document kBeamerIcons{"beamer-icons", nullptr, "latex", {}, pellix::testing::kBeamerIconsDocument};
const Document kPstricksGlobal{"pstricks-global", nullptr, "latex", {},
                               pellix::testing::kPstricksGlobalUnitsDocument};
const Document kTikzPatterns{"tikz-patterns", nullptr, "latex", {}, pellix::testing::kTikzPatternsDocument};
const Document kTikzShadings{"tikz-shadings", nullptr, "latex", {}, pellix::testing::kTikzShadingsDocument};

int32_t command_line(const std::string& line) { return ReceiveCommandLine(line.c_str()); }

void set_zoom(float zoom) {
    const std::string text = std::to_string(zoom) + " setzoomfactor";
    ASSERT_EQ(PS_runstring(text.c_str()), 0);
}

TeXView* preview() { return Current_Preview(); }

void key_down(int key) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    preview()->GetEventHandler()->ProcessEvent(event);
}

void typed(int character) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = character;
    event.m_uniChar = static_cast<wxChar>(character);
    preview()->GetEventHandler()->ProcessEvent(event);
}

// dvirender is a page tool, not the preview: it draws no source markers,
// which the preview shows by default. While this lives the preview draws
// none either.
class NoSourceMarkers {
public:
    NoSourceMarkers() : kept_(Show_Flag(SHOW_SOURCE_MARKERS)) { Set_Show_Flag(SHOW_SOURCE_MARKERS, false); }
    ~NoSourceMarkers() { Set_Show_Flag(SHOW_SOURCE_MARKERS, kept_); }
    NoSourceMarkers(const NoSourceMarkers&) = delete;
    NoSourceMarkers& operator=(const NoSourceMarkers&) = delete;

private:
    bool kept_;
};

int source_markers_shown() {
    return static_cast<int>(std::count_if(Preview_Display_Items().begin(), Preview_Display_Items().end(),
                                          [](const DisplayItem& item) { return item.kind == DISPLAY_SOURCE; }));
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Viewer : public ::testing::Test {
protected:
    // A click, a selection or a found word sends its source place on: to
    // nobody but in the cases about the editor, which would otherwise be
    // started and left running for the next case.
    void SetUp() override {
        TakeMessageBoxes();
        set_zoom(1.0f);
        sevok::SetSourceSender(nullptr);
    }
    void TearDown() override { sevok::SetSourceSender(nullptr); }
    static void send_places_to_the_editor() { sevok::SetSourceSender(sevok::Send_Source_Place); }
};

// The page is laid out on the paper the document asks for, as dvirender
// draws it, figures of the TeX tree and pictures that define procedures in
// global VM included. The documents are new to the viewer, under names of their
// own: a document opened again shows the page it was left on.
TEST_F(Viewer, FirstPageIsShownAsDvirenderDrawsIt) {
    const NoSourceMarkers as_dvirender;
    for (const Document& shared :
         {kSample, kStory, kA5, kHalfLetter, kBeamerIcons, kPstricksGlobal, kTikzPatterns, kTikzShadings}) {
        const std::string name = std::string("first-") + shared.name;
        Document d = shared;
        d.name = name.c_str();
        SCOPED_TRACE(d.name);
        const std::string dvi = dvi_of(d);
        ASSERT_EQ(command_line(dvi), 0);
        DVI_Document* document = Preview.document;
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->path, dvi);
        ASSERT_GT(document->page_count, 0);
        EXPECT_EQ(Preview.slide.first_page, 0);
        EXPECT_EQ(StatusField(306), " 1 / " + std::to_string(document->page_count));

        // The window at zoom 1 (144 dpi): its first page against dvirender.
        Preview.slide.scroll_x = 0;
        DVIScrollUpdateBars(&Preview.slide);
        const ic::Image window = WindowPixels();
        ASSERT_GE(Preview_Placement_Count(), 1);
        const PagePlacement& placed = Preview_Placements()[0];
        EXPECT_EQ(placed.page, 0);
        const ic::Image reference = ReferencePage(dvi, 1, 144);
        // The slide truncates the page's pixels, dvirender rounds them.
        ASSERT_NEAR(reference.width, placed.x1 - placed.x0, 1);
        ASSERT_NEAR(reference.height, placed.y1 - placed.y0, 1);
        ASSERT_GE(placed.x0, 0);
        ASSERT_GE(placed.y0, 0);
        // What lies past the placed page (its frame) is not the page's.
        const int w = std::min({window.width - placed.x0, placed.x1 - placed.x0, reference.width});
        const int h = std::min({window.height - placed.y0, placed.y1 - placed.y0, reference.height});
        pellix::testing::ExpectSamePage(Crop(window, placed.x0, placed.y0, w, h), Crop(reference, 0, 0, w, h), "sevok",
                                        d.name);
    }
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

// sample2e made with source specials shows a marker at each of them on
// the page; the document exported from there has none.
TEST_F(Viewer, SourceMarkersShowOnThePageAndNeverInExports) {
    const std::string dvi = dvi_of(kSample);
    ASSERT_EQ(command_line(dvi), 0);
    ASSERT_TRUE(Show_Flag(SHOW_SOURCE_MARKERS)) << "source markers are on by default";
    Preview.slide.scroll_x = 0;
    DVIScrollUpdateBars(&Preview.slide);
    const ic::Image marked = WindowPixels();
    const int markers = source_markers_shown();
    EXPECT_GT(markers, 3) << "a marker at each source special of the first page";
    // The View menu's item turns them off and on again.
    ASSERT_EQ(PS_runstring("209 Menu"), 0);
    EXPECT_FALSE(Show_Flag(SHOW_SOURCE_MARKERS));
    EXPECT_GT(ic::match_images(WindowPixels(), marked).mismatched, 40 * markers) << "the icons went";
    EXPECT_EQ(source_markers_shown(), 0);
    ASSERT_EQ(PS_runstring("209 Menu"), 0);
    EXPECT_EQ(ic::match_images(WindowPixels(), marked).mismatched, 0) << "the icons came back";

    // The exports have no picture of a marker's size (a glyph of a bitmap
    // font may be a picture there).
    const std::string folder = dvi.substr(0, dvi.rfind('/'));
    ASSERT_EQ(PS_runstring(("(" + folder + "/exported.svg) .exportto pop").c_str()), 0);
    const std::string svg = file_text(folder + "/exported.svg");
    ASSERT_NE(svg.find("</svg>"), std::string::npos) << "no SVG exported";
    EXPECT_EQ(svg.find("width=\"32\" height=\"32\""), std::string::npos) << "a marker in the SVG";
    ASSERT_EQ(PS_runstring(("(" + folder + "/exported.pdf) .exportto pop").c_str()), 0);
    std::istringstream images(pellix::testing::RunOutput({"pdfimages", "-list", "exported.pdf"}, folder));
    std::string line;
    while (std::getline(images, line)) {
        std::istringstream fields(line);
        std::string page, number, type;
        int width = 0, height = 0;
        if (fields >> page >> number >> type >> width >> height) {
            EXPECT_FALSE(width == 32 && height == 32) << "a marker in the PDF: " << line;
        }
    }
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

// The first export of a session loads the writer from inside the
// prolog's export procedure: the text still goes out as text in embedded
// outline fonts (the pages' fonts loading after that procedure's own
// dictionary had ended once turned every glyph into a picture).
TEST_F(Viewer, ExportsKeepTheTextInEmbeddedOutlineFonts) {
    const std::string dvi = dvi_of(kSample);
    ASSERT_EQ(command_line(dvi), 0);
    const std::string folder = dvi.substr(0, dvi.rfind('/'));
    ASSERT_EQ(PS_runstring(("(" + folder + "/text.svg) .exportto pop").c_str()), 0);
    const std::string svg = file_text(folder + "/text.svg");
    ASSERT_NE(svg.find("</svg>"), std::string::npos) << "no SVG exported";
    EXPECT_NE(svg.find("<font"), std::string::npos) << "the SVG has no fonts";
    EXPECT_EQ(svg.find("<image"), std::string::npos) << "glyphs as pictures in the SVG";
    ASSERT_EQ(PS_runstring(("(" + folder + "/text.pdf) .exportto pop").c_str()), 0);
    const std::string fonts = pellix::testing::RunOutput({"pdffonts", "text.pdf"}, folder);
    EXPECT_NE(fonts.find("+CMR17 "), std::string::npos) << "the title's font is not embedded:\n" << fonts;
    EXPECT_NE(fonts.find("+CMR10 "), std::string::npos) << "the body's font is not embedded:\n" << fonts;
    const std::string text = pellix::testing::RunOutput({"pdftotext", "text.pdf", "-"}, folder);
    EXPECT_NE(text.find("An Example Document"), std::string::npos) << text;
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

// File > Export PDF, SVG and PostScript propose the document's name with
// the export's extension in the save dialog.
std::string proposed_name;
bool note_proposal(const wxString&, const wxString&, bool, wxString* path) {
    proposed_name = path->utf8_string();
    return false;
}

TEST_F(Viewer, TheExportDialogsProposeTheDocumentsName) {
    const std::string dvi = dvi_of(kSample);
    ASSERT_EQ(command_line(dvi), 0);
    const FileChooser before = Chooser_SetFile(note_proposal);
    const std::string stem = dvi.substr(0, dvi.size() - 4);
    for (const auto& [item, extension] : {std::pair{103, ".pdf"}, {104, ".svg"}, {105, ".ps"}}) {
        proposed_name.clear();
        ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, item), 0);
        EXPECT_EQ(proposed_name, stem + extension);
    }
    Chooser_SetFile(before);
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(Viewer, ThePrologsMenusAndToolbarAreThere) {
    wxMenuBar* bar = App_MainFrame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    struct Item {
        const char* menu;
        const char* label;
    };
    const Item items[] = {
        {"File", "Open..."},      {"File", "Reload"},          {"File", "Export PDF..."},
        {"File", "Export SVG..."}, {"File", "Export PostScript..."}, {"File", "Print..."},
        {"File", "Exit"},         {"View", "Zoom In"},         {"View", "Fit Page"},
        {"Go", "Next Page"},      {"Go", "Last Page"},         {"Search", "Find Text..."},
        {"Search", "Go to Page..."}, {"View", "Source Markers"}, {"View", "Anchor Markers"},
        {"Help", "About Sevok..."},
    };
    for (const Item& item : items)
        EXPECT_NE(bar->FindMenuItem(item.menu, item.label), wxNOT_FOUND) << item.menu << " > " << item.label;
    wxAuiPaneInfo& toolbar = App_MainFrame->Panes().GetPane("toolbar_0");
    ASSERT_TRUE(toolbar.IsOk()) << "no toolbar pane";
    EXPECT_TRUE(toolbar.IsShown());
    EXPECT_FALSE(App_MainFrame->Panes().GetPane("Sources").IsShown()) << "a viewer has no source notebooks";
}

TEST_F(Viewer, KeysTurnPagesScrollAndZoom) {
    ASSERT_EQ(command_line(dvi_of(kSample)), 0);
    const int last = Preview.document->page_count - 1;
    ASSERT_GE(last, 2);
    auto page = [] { return Preview.slide.first_page; };
    // The document shows the page a case before left it on.
    key_down(WXK_HOME);
    ASSERT_EQ(page(), 0) << "home";
    typed(' ');
    EXPECT_EQ(page(), 1) << "space";
    typed(' ');
    EXPECT_EQ(page(), 2) << "space again";
    key_down(WXK_BACK);
    EXPECT_EQ(page(), 1) << "backspace";
    key_down(WXK_END);
    EXPECT_EQ(page(), last) << "end";
    typed(' ');
    EXPECT_EQ(page(), last) << "space on the last page";
    key_down(WXK_HOME);
    EXPECT_EQ(page(), 0) << "home";

    const float zoom = Preview.slide.zoom;
    typed('+');
    EXPECT_NEAR(Preview.slide.zoom, zoom * 1.25f, 0.01f) << "plus";
    typed('-');
    EXPECT_NEAR(Preview.slide.zoom, zoom, 0.01f) << "minus";

    const int top = Preview.slide.scroll_y;
    key_down(WXK_PAGEDOWN);
    EXPECT_GT(Preview.slide.scroll_y, top) << "page down";
    const int after_page_down = Preview.slide.scroll_y;
    key_down(WXK_UP);
    EXPECT_LT(Preview.slide.scroll_y, after_page_down) << "arrow up";
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    const int before_wheel = Preview.slide.scroll_y;
    preview()->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_GT(Preview.slide.scroll_y, before_wheel) << "wheel down";
    key_down(WXK_PAGEUP);
    EXPECT_LT(Preview.slide.scroll_y, before_wheel + 1) << "page up";
}

TEST_F(Viewer, ADamagedFileIsReportedAndTheDocumentShownStays) {
    const std::string good = dvi_of(kStory);
    ASSERT_EQ(command_line(good), 0);
    const int pages = Preview.document->page_count;
    const std::string broken = Home() + "/broken.dvi";
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(broken, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    std::ofstream(Home() + "/notdvi.dvi") << "This is not a DVI file.\n";
    for (const std::string& bad : {broken, Home() + "/notdvi.dvi", Home() + "/missing.dvi"}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(command_line(bad), 0);
        const std::vector<std::string> shown = TakeMessageBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("Can't open " + bad + " as a DVI file"), std::string::npos) << shown[0];
        ASSERT_NE(Preview.document, nullptr);
        EXPECT_EQ(Preview.document->path, good);
        EXPECT_EQ(Preview.document->page_count, pages);
        typed(' ');
        EXPECT_EQ(Preview.slide.first_page, std::min(1, pages - 1)) << "the viewer still turns pages";
        key_down(WXK_HOME);
    }
    const ic::Image window = WindowPixels();
    EXPECT_GT(ic::ink_coverage(window), 0.001) << "the page still draws";
}

// A LaTeX document of n pages, each with the word.
std::string pages(int n, const std::string& word) {
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int i = 1; i <= n; ++i) text += word + " on page " + std::to_string(i) + ".\n\\newpage\n";
    return text + "\\end{document}\n";
}

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(Viewer, ARerunFollowsTheFileOnTheSamePageAndAHalfWrittenFileKeepsTheOldPages) {
    const std::string folder = Home() + "/grow";
    const std::string dvi = Typeset(folder, "grow", pages(2, "Zebra"), "latex");
    ASSERT_EQ(command_line(dvi), 0);
    ASSERT_EQ(Preview.document->page_count, 2);
    typed(' ');
    ASSERT_EQ(Preview.slide.first_page, 1);
    EXPECT_EQ(sevok::Reload_DVI_Document(), 0) << "nothing changed";

    // A rerun that adds a page.
    Typeset(folder, "grow", pages(3, "Zebra"), "latex");
    EXPECT_EQ(sevok::Reload_DVI_Document(), 1);
    EXPECT_EQ(Preview.document->page_count, 3);
    EXPECT_EQ(Preview.slide.first_page, 1) << "the same page stays shown";
    EXPECT_EQ(StatusField(306), " 2 / 3");
    const ic::Image before = WindowPixels();

    // A rewrite of the same size: other words of the same length.
    const size_t size = bytes_of(dvi).size();
    Typeset(folder, "grow", pages(3, "Quail"), "latex");
    ASSERT_EQ(bytes_of(dvi).size(), size) << "the rerun was meant to keep the size";
    EXPECT_EQ(sevok::Reload_DVI_Document(), 1) << "a same-size rewrite is a new version";
    const ic::Image after = WindowPixels();
    EXPECT_GT(ic::match_images(after, before).mismatched, 0) << "the page shows the new words";

    // TeX has written half of the next version: the pages shown stay.
    const std::string whole = bytes_of(dvi);
    std::ofstream(dvi, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    EXPECT_EQ(sevok::Reload_DVI_Document(), 0);
    EXPECT_EQ(Preview.document->page_count, 3);
    EXPECT_EQ(ic::match_images(WindowPixels(), after).mismatched, 0) << "the old page is still shown";
    // ...until the file is whole again.
    Typeset(folder, "grow", pages(4, "Quail"), "latex");
    EXPECT_EQ(sevok::Reload_DVI_Document(), 1);
    EXPECT_EQ(Preview.document->page_count, 4);
    EXPECT_EQ(Preview.slide.first_page, 1);
}

TEST_F(Viewer, ARerunOnOtherPaperLaysThePageOutOnIt) {
    const std::string folder = Home() + "/paper";
    auto page_on = [&](const char* paper) {
        return Typeset(folder, "paper", std::string("\\special{papersize=") + paper + "}Words.\n\\bye\n", "tex");
    };
    const std::string dvi = page_on("5.5in,8.5in");
    ASSERT_EQ(command_line(dvi), 0);
    EXPECT_EQ(Preview.slide.page_width, 2 * 396);
    EXPECT_EQ(Preview.slide.page_height, 2 * 612);

    page_on("210mm,297mm");
    ASSERT_EQ(sevok::Reload_DVI_Document(), 1);
    EXPECT_NEAR(Preview.page_pt.width, 595.28, 0.01);
    EXPECT_NEAR(Preview.page_pt.height, 841.89, 0.01);
    EXPECT_EQ(Preview.slide.page_width, 1190);
    EXPECT_EQ(Preview.slide.page_height, 1683);
    WindowPixels();
    ASSERT_GE(Preview_Placement_Count(), 1);
    const PagePlacement& placed = Preview_Placements()[0];
    EXPECT_EQ(placed.x1 - placed.x0, 1190);
    EXPECT_EQ(placed.y1 - placed.y0, 1683);
}

TEST_F(Viewer, ForwardSearchShowsThePageOfTheSourceLineWithTheCaretOnIt) {
    const std::string dvi = dvi_of(kSample);
    ASSERT_EQ(command_line(dvi), 0);
    key_down(WXK_END);
    ASSERT_GT(Preview.slide.first_page, 0);
    const std::string folder = dvi.substr(0, dvi.rfind('/'));
    // Line 40 is blank: the caret goes to the next line that typesets
    // something ("Since any number of consecutive spaces ...").
    for (const std::string& source : {folder + "/sample2e.tex", std::string("sample2e.tex")}) {
        SCOPED_TRACE(source);
        key_down(WXK_END);
        ASSERT_EQ(command_line(source + ":40"), 0);
        EXPECT_EQ(Preview.slide.first_page, 0);
        ASSERT_GE(Preview.caret_stop_index, 0) << "no caret";
        const StopPoint& caret = Preview_Stops().points[static_cast<size_t>(Preview.caret_stop_index)];
        EXPECT_EQ(caret.line, 41);
        EXPECT_LE(caret.column, 2);
        ASSERT_NE(preview()->GetCaret(), nullptr);
        const wxPoint at = preview()->GetCaret()->GetPosition();
        const wxSize client = preview()->GetClientSize();
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x < client.x && at.y < client.y)
            << "the caret box is in the window: " << at.x << "," << at.y;
    }
    EXPECT_TRUE(TakeMessageBoxes().empty());
}

bool wait_until(const std::function<bool()>& done) { return pellix::testing::Run_Wx_Events_Until(done, 60); }

// Shows sample2e's line 41 by forward search and clicks on its first
// typeset character.
void click_on_line_41(std::string* folder) {
    const std::string dvi = dvi_of(kSample);
    *folder = dvi.substr(0, dvi.rfind('/'));
    ASSERT_EQ(command_line(dvi), 0);
    ASSERT_EQ(command_line("sample2e.tex:41"), 0);
    ASSERT_GE(Preview.caret_stop_index, 0);
    const StopPoint caret = Preview_Stops().points[static_cast<size_t>(Preview.caret_stop_index)];
    ASSERT_EQ(caret.line, 41);
    key_down(WXK_END);  // the caret leaves; the click brings it back
    ASSERT_EQ(command_line("sample2e.tex:41"), 0);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent click(type);
        click.m_x = caret.x + 2;
        click.m_y = caret.y - 3;
        click.m_leftDown = type == wxEVT_LEFT_DOWN;
        preview()->GetEventHandler()->ProcessEvent(click);
    }
}

// Marlet, running with its command service up; none with why filled in.
std::optional<pellix::platform::Process> start_marlet(std::string* why) {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = Home();
    options.extra_env = {"PELLIX_SCRIVLA_ANSWER=no"};
    return pellix::testing::Start_Program_Until(
        {MARLET_PATH}, options,
        [](pid_t pid) { return Registered_By("Ombrel", pid) && Posted("Ombrel: INFO: DDE server started"); }, why);
}

TEST_F(Viewer, AClickSendsTheSourceLineToARunningMarletWhichPutsItsCaretThere) {
    send_places_to_the_editor();
    std::string why;
    std::optional<pellix::platform::Process> marlet = start_marlet(&why);
    ASSERT_TRUE(marlet) << why;
    std::string folder;
    click_on_line_41(&folder);
    // Marlet's report runs over two lines of the message window.
    EXPECT_TRUE(wait_until([&] { return Posted("Ombrel: : INFO: Caret at line 41 of"); }))
        << "Marlet did not show the line:\n" << Recent_Messages();
    EXPECT_TRUE(Posted("Ombrel: : INFO: Opened " + folder + "/sample2e.tex"));
    EXPECT_TRUE(Posted("INFO: Inverse search to " + folder + "/sample2e.tex:41:"));
    marlet->kill();
}

TEST_F(Viewer, AClickRunsTheProlgsEditorTemplateWithoutAShell) {
    send_places_to_the_editor();
    // The "editor" copies the source: the copy's name carries the line,
    // and a blank in the folder's name does not split the argument.
    const std::string target = Home() + "/copies of sources";
    std::filesystem::create_directories(target);
    ASSERT_EQ(PS_runstring(("/InverseSearchCommand (cp %f \"" + target + "/line-%l.tex\") def").c_str()), 0);
    std::string folder;
    click_on_line_41(&folder);
    EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(target + "/line-41.tex"); }))
        << "the template's command did not run";
    ASSERT_EQ(PS_runstring("/InverseSearchCommand () def"), 0);
}

// A document's PostScript names an editor command where a lookup through
// the dictionary stack would find it: in globaldict, which outlives its
// page, as a global string (the program's own name, which it writes over),
// and in userdict. A click in the innocent document shown after it in the
// same window still goes to Marlet.
TEST_F(Viewer, AnEditorCommandADocumentPlantedDoesNotRunOnALaterClick) {
    send_places_to_the_editor();
    const std::string planted = "planted-by-a-document";
    const std::string plant =
        "/S statusdict /progname get def 0 1 S length 1 sub { S exch 32 put } for "
        "S 0 (touch " + planted + ") putinterval globaldict /InverseSearchCommand S put "
        "userdict /InverseSearchCommand (touch " + planted + ") put";
    const Document planting{"planting", nullptr, "latex", {},
                            "\\documentclass{article}\\begin{document}\n\\special{ps: " + plant +
                                "}Planted.\n\\end{document}\n"};
    const std::vector<std::filesystem::path> places = {Home(), std::filesystem::current_path()};
    for (const std::filesystem::path& where : places) std::filesystem::remove(where / planted);
    ASSERT_EQ(command_line(dvi_of(planting)), 0);
    WindowPixels();  // its page is drawn: the special ran
    std::string why;
    std::optional<pellix::platform::Process> marlet = start_marlet(&why);
    ASSERT_TRUE(marlet) << why;
    const std::string caret = "Ombrel: : INFO: Caret at line 41 of";
    const int carets = pellix::testing::Count_Posted(caret);
    std::string folder;
    click_on_line_41(&folder);
    EXPECT_TRUE(wait_until([&] { return pellix::testing::Count_Posted(caret) > carets; }))
        << "Marlet did not get the line:\n" << Recent_Messages();
    for (const std::filesystem::path& where : places)
        EXPECT_FALSE(std::filesystem::exists(where / planted)) << "the document's command ran";
    marlet->kill();
}

// loadmetafile reads pictures through the toolkit's image reader in the
// viewer as in the word processor.
TEST_F(Viewer, APictureLoadsThroughTheToolkitsReader) {
    wxImage image(3, 2);
    const std::string png = Home() + "/picture.png";
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(png.c_str()), wxBITMAP_TYPE_PNG));
    PS_ocount = 0;
    ASSERT_EQ(PS_runstring(("(" + png + ") loadmetafile").c_str()), 0);
    ASSERT_EQ(PS_ocount, 3) << Recent_Messages();
    EXPECT_EQ(PS_ostack[0].value.integer, 3);
    EXPECT_EQ(PS_ostack[1].value.integer, -2);
    EXPECT_TRUE(PS_ostack[2].value.word != 0) << "the picture was not loaded";
    PS_ocount = 0;
}

// Search > Find Text with `words` typed into the prolog's dialog and OK
// pressed.
void find_text(const std::string& words) {
    constexpr int RUNNING_DIALOG = -1, FIELD = 10, OK = 1;
    wxTheApp->CallAfter([words] {
        ASSERT_NE(RunningDialog, nullptr) << "the dialog is not up";
        auto* field = dynamic_cast<wxTextCtrl*>(FindBarControl(RUNNING_DIALOG, FIELD));
        wxWindow* ok = FindBarControl(RUNNING_DIALOG, OK);
        ASSERT_TRUE(field && ok);
        field->ChangeValue(wxString::FromUTF8(words.c_str()));
        wxCommandEvent click(wxEVT_BUTTON, ok->GetId());
        click.SetEventObject(ok);
        RunningDialog->GetEventHandler()->ProcessEvent(click);
    });
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, 400), 0);
    ASSERT_EQ(RunningDialog, nullptr) << "the dialog closed";
}

std::string selected_text() {
    const PreviewSelection& selection = Preview_Selection();
    std::string text;
    for (int i = selection.first; selection.active && i < selection.last && i < Preview_Stops().count; ++i) {
        const StopPoint& p = Preview_Stops().points[static_cast<size_t>(i)];
        if (Stop_Is_Char(p)) text.push_back(static_cast<char>(p.code));
    }
    return text;
}

TEST_F(Viewer, FindTextSelectsTheWordOnItsPage) {
    ASSERT_EQ(command_line(dvi_of(kSample)), 0);
    key_down(WXK_END);
    // From the last page the search goes round to the first; the page's
    // characters are known once it is drawn.
    find_text("ELLIPSIS");
    EXPECT_EQ(Preview.slide.first_page, 0);
    EXPECT_TRUE(wait_until([] { return selected_text() == "ellipsis"; })) << "[" << selected_text() << "]";
    find_text("no such words");
    EXPECT_TRUE(Posted("INFO: Not found on the pages: no such words")) << Recent_Messages(40);
}

// Delete on the page: a viewer deletes nothing, but says why a deletion
// would be refused, with the bell for a selection; it turns no page.
TEST_F(Viewer, DeleteSaysWhyNothingIsDeletedAndTurnsNoPage) {
    ASSERT_EQ(command_line(dvi_of(kSample)), 0);
    key_down(WXK_END);
    const int page = Preview.slide.first_page;
    // The stops are those of the page drawn last: the shown page once it
    // is drawn, not the page or document a case before left.
    WindowPixels();
    ASSERT_GT(Preview_Stops().count, 0);
    // The first and last typeset characters of the page with a source:
    // different source specials.
    int first = -1, last = -1;
    for (int i = 0; i < Preview_Stops().count; ++i) {
        const StopPoint& p = Preview_Stops().points[static_cast<size_t>(i)];
        if (!Stop_Is_Char(p) || !Stop_Has_Source(p) || p.column < 0) continue;
        if (first < 0) first = i;
        if (p.file_special != Preview_Stops().points[static_cast<size_t>(first)].file_special) last = i;
    }
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first) << "one source special on the whole page";
    const int64_t size = std::filesystem::file_size(dvi_of(kSample));

    Set_Preview_Selection(first, last);
    key_down(WXK_DELETE);
    EXPECT_TRUE(Posted("DELETE-WARNING: Can't delete not continuous stuff")) << Recent_Messages(20);
    EXPECT_TRUE(Posted("Can't delete incomplete syntax construction.")) << "the bell message";
    EXPECT_EQ(Preview.slide.first_page, page) << "Delete turned a page";

    // Inside one special it would go: nothing to say.
    const int warned = pellix::testing::Count_Posted("DELETE-WARNING");
    Set_Preview_Selection(first, first + 1);
    key_down(WXK_DELETE);
    EXPECT_EQ(pellix::testing::Count_Posted("DELETE-WARNING"), warned);
    EXPECT_EQ(Preview.slide.first_page, page);
    EXPECT_EQ(std::filesystem::file_size(dvi_of(kSample)), size);
    Set_Preview_Selection(-1, -1);
}

// The outline pane closed with its own button: View > Document Outline
// brings it back with the first choice.
TEST_F(Viewer, TheOutlineCommandFollowsItsPaneClosedByTheUser) {
    wxAuiPaneInfo& outline = App_MainFrame->Panes().GetPane("Outline");
    ASSERT_TRUE(outline.IsOk());
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, 206), 0);
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, 206), 0);
    ASSERT_TRUE(outline.IsShown());
    outline.Hide();
    App_MainFrame->Panes().Update();
    // The panes' new layout reaches the prolog when they are drawn.
    auto outline_command_shows = [] {
        PS_ocount = 0;
        const bool shows = PS_runstring(".outlineshown") == 0 && PS_ocount == 1 && PS_ostack[0].value.word != 0;
        PS_ocount = 0;
        return shows;
    };
    EXPECT_TRUE(wait_until([&] { return !outline_command_shows(); }));
    ASSERT_EQ(ScrEvent(nullptr, "Menu", 1, 206), 0);
    EXPECT_TRUE(App_MainFrame->Panes().GetPane("Outline").IsShown());
}

}  // namespace
