// Scrivla's preview pane on the user's road, in this process with the
// installed prolog and the engine: a source opened and typeset shows its
// pages, matching dvirender of the same pages; edits show after the next
// paint; the keys, the View menu's moves and zooms and the page indicator
// work on a long document; the outline lists the sections and leads to
// their pages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "dvi/dvi_document.h"
#include "dvi/engine/engine_link.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/page_render.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/texview.h"
#include "editor/line_body.h"
#include "editor/spell.h"
#include "editor/textview_window.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "tests/wx_toolkit/real_input.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "platform/process.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/app_timer.h"
#include "shell/editor_hooks.h"
#include "shell/event_state.h"
#include "shell/my_frame.h"
#include "shell/script_events.h"
#include "shell/startup_ps.h"
#include "shell/status_bar.h"
#include "shell/tests/keys_during_run.h"
#include "shell/tests/preview_fixture.h"
#include "tests/image_compare/compare.h"
#include "writers/pdfwrite_outline.h"

namespace ic = pellix::image_compare;
using pellix::testing::Crop;
using pellix::testing::ExpectSamePage;
using pellix::testing::FromBitmap;
using pellix::testing::ReferencePage;
using pellix::testing::Run_Wx_Events_Until;
using pellix::testing::WindowPixels;

namespace {

constexpr int KEY_RETURN = 13;

// dvirender of page (1-based) of the file that latex makes of text in a
// folder of its own.
ic::Image reference_page(const std::string& name, const std::string& text, int page, int dpi) {
    return ReferencePage(latex_dvi(name, text), page, dpi, "page");
}

// A page after an edit: its paint asks for it, and the program's idle
// time typesets it.
ic::Image page_pixels_once_idle(int page) {
    wxBitmap bitmap(1, 1, 24);
    {
        wxMemoryDC dc(bitmap);
        const int origin[2] = {0, 0};
        Draw_Page(Current_Preview(), dc, Preview.slide.page_width, Preview.slide.page_height, page, origin);
    }
    wxTheApp->ProcessPendingEvents();
    return PreviewPane::page_pixels(page);
}

// dvirender draws no spelling marks: while it lives, pages are drawn
// without the preview's underlines of unknown words.
class NoSpellingMarks {
public:
    NoSpellingMarks() : kept_(spell_params.target) { spell_params.target &= ~2; }
    ~NoSpellingMarks() { spell_params.target = kept_; }
    NoSpellingMarks(const NoSpellingMarks&) = delete;
    NoSpellingMarks& operator=(const NoSpellingMarks&) = delete;

private:
    int32_t kept_;
};

// How often the engine has typeset, by its own count.
// The outline's entries at the top level, in order.
std::vector<wxTreeItemId> outline_entries(wxTreeCtrl* tree) {
    std::vector<wxTreeItemId> items;
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = tree->GetRootItem();
    for (wxTreeItemId child = tree->GetFirstChild(root, cookie); child.IsOk(); child = tree->GetNextChild(root, cookie))
        items.push_back(child);
    return items;
}

std::string status_field(int id) {
    return App_MainFrame->StatusBar()->GetStatusText(StatusFieldOfId(id)).utf8_str().data();
}

// The documents are new to the program, under names of their own: a
// document opened again shows the page it was left on.
TEST_F(PreviewPane, TypesetPagesShowInThePaneAsDvirenderDrawsThem) {
    const NoSpellingMarks as_dvirender;
    for (const std::string source : {"sample2e", "small2e"}) {
        const std::string name = "first-" + source;
        SCOPED_TRACE(name);
        const std::string text = TexLiveSource((source + ".tex").c_str());
        ASSERT_FALSE(text.empty());
        ASSERT_NE(open_and_typeset(name, text), nullptr);
        Preview.slide.scroll_x = 0;
        DVIScrollUpdateBars(&Preview.slide);
        DVI_Document* document = Preview.document;
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->engine, nullptr) << "the pane shows the engine's document";
        ASSERT_GT(document->page_count, 0);
        EXPECT_EQ(Preview.slide.first_page, 0);
        EXPECT_EQ(status_field(306), " 1 / " + std::to_string(document->page_count));

        // The window at zoom 1 (144 dpi): its first page against dvirender.
        const ic::Image window = WindowPixels();
        ASSERT_GE(Preview_Placement_Count(), 1);
        const PagePlacement& placed = Preview_Placements()[0];
        EXPECT_EQ(placed.page, 0);
        const ic::Image reference = reference_page(name, text, 1, 144);
        ASSERT_EQ(reference.width, placed.x1 - placed.x0);
        ASSERT_GE(placed.x0, 0);
        ASSERT_GE(placed.y0, 0);
        const int w = std::min(window.width - placed.x0, reference.width);
        const int h = std::min(window.height - placed.y0, reference.height);
        ExpectSamePage(Crop(window, placed.x0, placed.y0, w, h), Crop(reference, 0, 0, w, h), "preview-pane",
                       std::string(name) + "-window");

        // "Save DVI" keeps the pages beside the source.
        ASSERT_EQ(menu(105), 0);
        std::ifstream saved(Home() + "/" + name + "/" + name + ".dvi", std::ios::binary);
        ASSERT_TRUE(saved.good()) << "Save DVI wrote no file";
        EXPECT_EQ(saved.get(), 247) << "a DVI preamble";

        // Every page whole, drawn twice: the second time from the page
        // cache.
        for (int page = 0; page < document->page_count; ++page) {
            const ic::Image first = page_pixels(page);
            ExpectSamePage(first, reference_page(name, text, page + 1, 144), "preview-pane",
                           std::string(name) + "-page" + std::to_string(page + 1));
            const int cached = Find_PageCache(page, Preview.slide.page_width, Preview.slide.page_height);
            EXPECT_GE(cached, 0) << "page " << page << " was kept";
            EXPECT_EQ(ic::match_images(page_pixels(page), first).mismatched, 0);
        }
    }
}

// An author's road to a bibliography: a paper citing three entries of a
// .bib beside it shows "[?]" until TeX > BibTeX writes the engine's .aux
// beside the source, runs bibtex on it in the Utility Console and
// typesets again; then the page shows the numbered citations and the
// references as latex, bibtex, latex, latex make them.
TEST_F(PreviewPane, BibTeXFromTheTeXMenuNumbersTheCitations) {
    const NoSpellingMarks as_dvirender;
    const std::string name = "cited";
    const std::string text =
        "\\documentclass{article}\n\\begin{document}\n"
        "Knuth wrote \\cite{knuth}, Lamport \\cite{lamport} and Patashnik \\cite{btx}.\n"
        "\\bibliographystyle{plain}\n\\bibliography{refs}\n\\end{document}\n";
    const std::string bib =
        "@book{knuth, author={Donald E. Knuth}, title={The {\\TeX}book}, publisher={Addison-Wesley}, year=1984}\n"
        "@book{lamport, author={Leslie Lamport}, title={{\\LaTeX}}, publisher={Addison-Wesley}, year=1994}\n"
        "@misc{btx, author={Oren Patashnik}, title={{BibTeXing}}, year=1988}\n";
    // latex's own road, in a folder of its own.
    const std::string reference_folder = Home() + "/reference-" + name;
    mkdir(reference_folder.c_str(), 0700);
    std::ofstream(reference_folder + "/refs.bib") << bib;
    pellix::testing::Typeset(reference_folder, name, text, "latex");
    RunOutput({"bibtex", name}, reference_folder);
    pellix::testing::Typeset(reference_folder, name, text, "latex");
    const std::string reference_dvi = pellix::testing::Typeset(reference_folder, name, text, "latex");

    const std::string folder = Home() + "/" + name;
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/refs.bib") << bib;
    ASSERT_NE(open_and_typeset(name, text), nullptr);
    const std::string bbl = folder + "/" + name + ".bbl";
    ASSERT_FALSE(std::ifstream(bbl).good());

    const int passes = engine_passes();
    ASSERT_EQ(menu(302), 0) << Recent_Messages();
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return std::ifstream(bbl).good() && engine_passes() > passes; }))
        << "bibtex made no " << bbl << " or the source was not typeset again\n"
        << Recent_Messages();
    EXPECT_NE(file_text(bbl).find("\\bibitem{knuth}"), std::string::npos) << file_text(bbl);
    // The page as latex's after bibtex, once the engine is done with it
    // (a citation is numbered on the pass after the one that read the
    // .bbl).
    const ic::Image reference = ReferencePage(reference_dvi, 1, 144, "page");
    Run_Wx_Events_Until([&] { return ic::match_images(page_pixels(0), reference).mismatch_fraction() <= 0.003; }, 60);
    ExpectSamePage(page_pixels(0), reference, "preview-pane", name);
    close_documents();
}

// Rules thinner than a pixel at the pane's resolutions (a fraction bar,
// \hline, a tabular's vertical lines, an underline) show, as dvirender
// draws them; the phantoms keep glyphs off the page.
TEST_F(PreviewPane, ThinRulesShowAtEveryZoom) {
    const std::string text =
        "\\documentclass{article}\n\\pagestyle{empty}\n\\begin{document}\n"
        "$\\frac{\\hphantom{xxxx}}{\\hphantom{xxxx}}$\n\n"
        "\\begin{tabular}{|l|l|}\\hline\n\\hphantom{xxxx} & \\hphantom{xxxx}\\\\\\hline\n\\end{tabular}\n\n"
        "\\underline{\\hphantom{xxxxxxxx}}\n\\end{document}\n";
    ASSERT_NE(open_and_typeset("thinrules", text), nullptr);
    // Zoom 1 is 144 dpi.
    for (int dpi : {72, 108, 144}) {
        zoom(dpi / 144.0f);
        const ic::Image page = page_pixels(0);
        const ic::Image reference = reference_page("thinrules", text, 1, dpi);
        ASSERT_EQ(page.width, reference.width) << dpi << " dpi";
        // The rules are the page's only ink, too little for a whole-page
        // comparison: a missing rule shows against the rules' own ink.
        const double ink = ic::ink_coverage(reference, 128);
        ASSERT_GT(ink, 0) << dpi << " dpi";
        EXPECT_NEAR(ic::ink_coverage(page, 128), ink, ink * 0.15) << dpi << " dpi";
        const ic::MatchResult m = ic::match_images(page, reference);
        EXPECT_LE(m.mismatched, ink * m.total * 0.1) << dpi << " dpi";
    }
    zoom(1.0f);
}

// Text-mode dollar and pound signs and accented letters show on the page
// as dvirender draws them, in TeX's own encoding, in T1 and in Latin
// Modern.
TEST_F(PreviewPane, DollarPoundAndAccentsShowAsDvirenderDrawsThem) {
    const NoSpellingMarks as_dvirender;
    struct Case {
        const char* name;
        const char* packages;
    } cases[] = {{"money", ""}, {"money-t1", "\\usepackage[T1]{fontenc}\n"},
                 {"money-lm", "\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("\\documentclass{article}\n") + c.packages +
                                 "\\pagestyle{empty}\n\\begin{document}\n\\Huge\n"
                                 "Price \\$5 and \\pounds 7, caf\\'e na\\\"ive \\`a \\^o \\~n \\c{c}.\n\\end{document}\n";
        ASSERT_NE(open_and_typeset(c.name, text), nullptr);
        ExpectSamePage(page_pixels(0), reference_page(c.name, text, 1, 144), "preview-pane", c.name);
    }
}

// A bitmap font that METAFONT cannot make at the pane's resolution shows
// all the same, drawn from its 300 dpi bitmaps scaled, as dvips's last
// resort draws it: TeX Live's mf stops on a "strange path" in ecss0800
// (beamer's small sans serif) at 144 dpi. The pane makes the font itself
// before dvirender draws the reference, which then finds its bitmaps.
TEST_F(PreviewPane, AFontMetafontCannotMakeAtThePanesResolutionShowsFromItsLastResort) {
    const NoSpellingMarks as_dvirender;
    std::string text =
        "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\pagestyle{empty}\n\\begin{document}\n"
        "\\sffamily\\footnotesize\n";
    for (int i = 0; i < 8; ++i) text += "Department of Theoretical Philosophy, University of Elsewhere.\n\n";
    text += "\\end{document}\n";
    ASSERT_NE(open_and_typeset("lastresort", text), nullptr);
    // As the window goes: a paint puts the font off, idle time makes what
    // it can, the next paint draws the page with what there is.
    paint();
    while (Preview_Make_Deferred_Font()) {
    }
    paint();
    const ic::Image page = page_pixels(0);
    EXPECT_GT(ic::ink_coverage(page, 128), 0) << "the words are not drawn\n" << Recent_Messages();
    ExpectSamePage(page, reference_page("lastresort", text, 1, 144), "preview-pane", "lastresort");
}

TEST_F(PreviewPane, ANewParagraphShowsOnTheLastPageAndGoesAgain) {
    const NoSpellingMarks as_dvirender;
    const std::string text = TexLiveSource("sample2e.tex");
    Viewport* view = open_and_typeset("edit2e", text);
    ASSERT_NE(view, nullptr);
    const int last = Preview.document->page_count - 1;
    const ic::Image before = page_pixels(last);

    // The paragraph typed in front of \end{document}, key by key.
    const std::string paragraph = "Zebra quagga.";
    TextBuffer* buffer = view->buffer;
    int end_line = -1;
    for (int line = 0; line < buffer->lines; ++line)
        if (std::string(LineBody_text(buf_line(buffer, line)), buf_line(buffer, line)->length).rfind("\\end{document}", 0) == 0)
            end_line = line;
    ASSERT_GE(end_line, 0);
    view->cursor = TextPos{end_line, 0};
    view->regionstart = view->regionend = view->cursor;
    for (char c : paragraph) ASSERT_EQ(ScrEvent(view, "UniChar", 1, c), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(ScrEvent(view, "KeyDown", 2, KEY_RETURN, 0), 0);
    std::string edited = text;
    edited.insert(edited.rfind("\\end{document}"), paragraph + "\n\n");

    // No new typesetting asked: painting the page makes the engine
    // typeset it again.
    const ic::Image after = page_pixels_once_idle(last);
    ASSERT_EQ(Preview.document->page_count, last + 1) << "the paragraph fits on the last page";
    ExpectSamePage(after, reference_page("edited2e", edited, last + 1, 144), "preview-pane", "edited");
    EXPECT_GT(ic::match_images(after, before).mismatched, 200) << "the new words show";

    // Deleted again, key by key: the page is as before.
    for (size_t i = 0; i < paragraph.size() + 2; ++i) ASSERT_EQ(ScrEvent(view, "KeyDown", 2, 8, 0), 0);
    const ic::Image restored = page_pixels_once_idle(last);
    ExpectSamePage(restored, before, "preview-pane", "restored");
    EXPECT_GT(ic::match_images(restored, after).mismatched, 200) << "the new words went";
}

void type_key(Viewport* view, char c) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = c;
    event.m_uniChar = c;
    event.SetEventObject(view->window);
    view->window->GetEventHandler()->ProcessEvent(event);
}

// A key typed into the source of the page the preview shows has the engine
// typeset that page within the key's own update, before the windows paint
// (they paint while the engine works). Keys typed while it works are kept,
// and the page is typeset once for all of them, after the last.
TEST_F(PreviewPane, AKeyTypesetsItsPageAtOnceAndKeysTypedMeanwhileOnceForAll) {
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int page = 1; page <= 6; ++page) text += "Words of page " + std::to_string(page) + ".\\newpage\n";
    text += "\\end{document}\n";
    Viewport* view = open_and_typeset("typing", text);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->window, nullptr);
    ASSERT_EQ(Preview.document->page_count, 6);
    ASSERT_EQ(menu(1000 + 4), 0);
    ASSERT_EQ(Preview.slide.first_page, 4);
    paint();
    auto typeset_page_5 = [] {
        const uint8_t* bytes = nullptr;
        DVIBUF* dvi = TeXLink::State().dvibuf;
        if (Preview.document->page_count < 5) return std::string();
        const int n = TeXLink::DVIBUF_Get(dvi, dvi->page_offsets[4], &bytes);
        return n > 0 ? std::string(reinterpret_cast<const char*>(bytes), n) : std::string();
    };

    // The caret before "Words of page 5.", then a key as the window gets it.
    view->cursor = TextPos{6, 0};
    view->regionstart = view->regionend = view->cursor;
    const int passes = engine_passes();
    type_key(view, 'z');
    EXPECT_EQ(engine_passes(), passes + 1) << "the key's update ran the engine";
    EXPECT_NE(typeset_page_5().find("zW"), std::string::npos) << "the typed page is there as the key returns";

    // Three keys and a blank while the next key's run works.
    {
        const KeysDuringNextRun typing(view, [](Viewport* v) {
            for (char c : std::string("zzz ")) type_key(v, c);
        });
        type_key(view, 'z');
        ASSERT_TRUE(typing.Typed()) << "the engine did not run for the second key";
    }
    auto line_6 = [&] { return std::string(LineBody_text(buf_line(view->buffer, 6)), buf_line(view->buffer, 6)->length); };
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return line_6() == "zzzzz Words of page 5.\\newpage"; })) << line_6();
    EXPECT_EQ(engine_passes(), passes + 3) << "one pass for each key that found the program free";
    EXPECT_NE(typeset_page_5().find("zzzzz"), std::string::npos) << "the typed page follows the last key";
}

TEST_F(PreviewPane, KeysAndTheViewMenuMoveThroughALongDocumentAndZoom) {
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int page = 1; page <= 50; ++page) text += "This is page " + std::to_string(page) + ".\\newpage\n";
    text += "\\end{document}\n";
    ASSERT_NE(open_and_typeset("fifty", text), nullptr);
    ASSERT_EQ(Preview.document->page_count, 50);
    TeXView* view = Current_Preview();
    auto press = [&](int key) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        view->GetEventHandler()->ProcessEvent(event);
    };

    // A whole page in the window: PageDown scrolls four fifths of the
    // window, on into the next page past the end of one.
    ASSERT_EQ(menu(403), 0);
    auto press_until = [&](int key, int page) {
        for (int i = 0; i < 12 && Preview.slide.first_page != page; ++i) press(key);
        return Preview.slide.first_page;
    };
    EXPECT_EQ(press_until(WXK_PAGEDOWN, 3), 3);
    EXPECT_EQ(status_field(306), " 4 / 50");
    EXPECT_EQ(press_until(WXK_PAGEUP, 1), 1);
    EXPECT_EQ(status_field(306), " 2 / 50");

    struct Move {
        int item;
        int page;
    } moves[] = {{1000 + 39, 39}, {409, 49}, {406, 49}, {408, 0}, {407, 0}, {406, 1}};
    for (const Move& m : moves) {
        ASSERT_EQ(menu(m.item), 0);
        EXPECT_EQ(Preview.slide.first_page, m.page) << "menu item " << m.item;
        EXPECT_EQ(status_field(306), " " + std::to_string(m.page + 1) + " / 50");
    }

    // Zooms: the page's pixel width by the expected factor.
    const int width = Preview.slide.page_width;
    ASSERT_EQ(menu(400), 0);
    EXPECT_NEAR(Preview.slide.page_width, width * 1.25, 1.0);
    ASSERT_EQ(ScrEvent(nullptr, "KeyDown", 2, '-', 1), 0);  // Ctrl+minus
    EXPECT_NEAR(Preview.slide.page_width, width, 1.0);
    ASSERT_EQ(ScrEvent(nullptr, "KeyDown", 2, '+', 1), 0);  // Ctrl+plus
    EXPECT_NEAR(Preview.slide.page_width, width * 1.25, 1.0);
    ASSERT_EQ(menu(402), 0);
    EXPECT_NEAR(Preview.slide.page_width, Preview.slide.window_width - 16, 1.0) << "fit width";
    ASSERT_EQ(menu(403), 0);
    EXPECT_LE(Preview.slide.page_width, Preview.slide.window_width - 16);
    EXPECT_LE(Preview.slide.page_height, Preview.slide.window_height - 16);
    EXPECT_TRUE(std::abs(Preview.slide.page_width - (Preview.slide.window_width - 16)) <= 1 ||
                std::abs(Preview.slide.page_height - (Preview.slide.window_height - 16)) <= 1)
        << "fit page fills one direction";
    zoom(1.0f);
}

// After an edit in the middle of a long document the engine typesets only
// up to the page shown: Last Page and a page past those typeset make it go
// on to that page at once; at the end the table of contents and the
// outline follow the section the edit added.
TEST_F(PreviewPane, AfterAnEditLastPageAndGoToPageReachThemAndTheContentsFollow) {
    std::string text = "\\documentclass{article}\n\\begin{document}\n\\tableofcontents\\newpage\n";
    for (int section = 1; section <= 102; ++section)
        text += "\\section{Part " + std::to_string(section) + "}Text.\\newpage\n";
    text += "\\end{document}\n";
    Viewport* view = open_and_typeset("hundred", text);
    ASSERT_NE(view, nullptr);
    const int pages = Preview.document->page_count;
    const int contents = pages - 102;  // the table's pages come first
    ASSERT_GE(contents, 1);
    wxTreeCtrl* tree = App_OutlineTree;
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 102u);
    auto contents_text = [&] {
        std::string bytes;
        DVIBUF* dvi = TeXLink::State().dvibuf;
        for (int page = 0; page < contents && page < dvi->page_count; ++page) {
            const uint8_t* run = nullptr;
            const int n = TeXLink::DVIBUF_Get(dvi, dvi->page_offsets[page], &run);
            if (n > 0) bytes.append(reinterpret_cast<const char*>(run), static_cast<size_t>(n));
        }
        return bytes;
    };
    ASSERT_EQ(contents_text().find("Added"), std::string::npos);

    // A section typed at the start of section 50's line, its page shown
    // and typeset.
    const int edited = contents + 49;
    ASSERT_EQ(menu(1000 + edited), 0);
    view->cursor = view->regionstart = view->regionend = TextPos{3 + 49, 0};
    // The page commands ("Go to Page") follow the count a key leaves, once
    // the key's event is over (after its paints): not the fall to the page
    // typed on and each page typeset after it, a toolkit call an item in a
    // long document.
    ASSERT_EQ(PS_runstring("/.pageupdates [] def /.updatepages /UpdatePageCommands load def "
                           "/UpdatePageCommands { /.pageupdates [ .pageupdates aload pop dvi.totalpages ] def "
                           ".updatepages } def"),
              0);
    auto page_updates = [] {
        std::vector<int> counts;
        EXPECT_EQ(PS_runstring(".pageupdates aload length"), 0);
        for (int n = static_cast<int>(PS_pop_number("count")); n > 0; --n)
            counts.insert(counts.begin(), static_cast<int>(PS_pop_number("page count")));
        EXPECT_EQ(PS_runstring("/.pageupdates [] def"), 0);
        return counts;
    };
    ASSERT_EQ(ScrEvent(view, "UniChar", 1, '\\'), 0);
    EXPECT_EQ(page_updates(), std::vector<int>{}) << "nothing during the key's event";
    wxTheApp->ProcessPendingEvents();
    // An immediate paint of the status bar inside the key may have painted
    // the pane too; otherwise its paint is still to come.
    if (Current_Preview()->PaintDue()) {
        EXPECT_EQ(page_updates(), std::vector<int>{}) << "nor before the key's pages are on the screen";
        // The toolkit paints the pane at its frame clock's pace.
        ASSERT_TRUE(Run_Wx_Events_Until([] { return !Current_Preview()->PaintDue(); })) << "the pane was painted";
        wxTheApp->ProcessPendingEvents();
    }
    EXPECT_EQ(page_updates(), std::vector<int>{Preview.document->page_count}) << "the first key at the page";
    for (char c : std::string("section{Added}")) {
        ASSERT_EQ(ScrEvent(view, "UniChar", 1, c), 0);
        wxTheApp->ProcessPendingEvents();
        const std::vector<int> counts = page_updates();
        EXPECT_LE(counts.size(), 1u) << c;
        if (!counts.empty()) {
            EXPECT_EQ(counts.back(), Preview.document->page_count) << c;
        }
    }
    ASSERT_EQ(PS_runstring("/UpdatePageCommands /.updatepages load def"), 0);
    page_pixels_once_idle(edited);
    ASSERT_LT(Preview.document->page_count, pages) << "the engine stopped near the edited page";
    // Go to Page lists the pages typeset, as many as there are, in order.
    auto expect_page_items = [](const char* when) {
        wxMenuBar* bar = App_MainFrame->GetMenuBar();
        const int count = Preview.document->page_count;
        for (int page : {0, count / 2, count - 1}) {
            const wxMenuItem* item = bar->FindItem(1000 + page);
            ASSERT_NE(item, nullptr) << when << ": page " << page + 1;
            EXPECT_EQ(item->GetItemLabelText(), "Page " + std::to_string(page + 1)) << when;
            EXPECT_EQ(item->GetMenu()->FindItemByPosition(static_cast<size_t>(page)), item) << when;
        }
        EXPECT_EQ(bar->FindItem(1000 + count), nullptr) << when << ": no item past the pages";
    };
    expect_page_items("after the edit");

    auto expect_on = [](int page, const char* what) {
        EXPECT_EQ(Preview.slide.first_page, page) << what;
        EXPECT_EQ(status_field(306).substr(0, std::to_string(page + 1).size() + 1), " " + std::to_string(page + 1))
            << what;
    };
    // View > Go to Page asks for the number in a dialog; its command then
    // goes to the page.
    ASSERT_EQ(PS_runstring("79 .gotopage"), 0);
    expect_on(79, "Go to Page 80");
    ASSERT_EQ(menu(409), 0);
    ASSERT_GE(Preview.document->page_count, pages);
    expect_on(Preview.document->page_count - 1, "Last Page");
    expect_page_items("at the end");
    EXPECT_NE(contents_text().find("Added"), std::string::npos) << "the table of contents lists the new section";
    // The outline is read from the new .aux once the program is idle.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 103u) << "the outline lists it";
}

// One click on an entry's title, through the X server as a user clicks,
// goes to the entry's page (the toolkit's tree would want two).
TEST_F(PreviewPane, OneClickOnAnOutlineEntryGoesToItsPage) {
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int section = 1; section <= 6; ++section)
        text += "\\section{Part " + std::to_string(section) + "}Text.\\newpage\n";
    text += "\\end{document}\n";
    ASSERT_NE(open_and_typeset("six", text), nullptr);
    wxTreeCtrl* tree = App_OutlineTree;
    ASSERT_NE(tree, nullptr);
    const wxTreeItemId root = tree->GetRootItem();
    ASSERT_EQ(tree->GetChildrenCount(root, false), 6u);
    wxTreeItemIdValue cookie;
    wxTreeItemId item = tree->GetFirstChild(root, cookie);
    for (int section = 1; section < 4; ++section) item = tree->GetNextChild(root, cookie);
    ASSERT_EQ(tree->GetItemText(item), "4 Part 4");
    ASSERT_EQ(menu(408), 0);  // First Page
    ASSERT_EQ(Preview.slide.first_page, 0);
    tree->EnsureVisible(item);
    wxRect title;
    ASSERT_TRUE(Run_Wx_Events_Until([&] { return tree->GetBoundingRect(item, title, true) && title.height > 0; }));
    std::string why;
    ASSERT_TRUE(pellix::testing::Click_In(tree, title.x + title.width / 2, title.y + title.height / 2, 1, 1, &why))
        << why;
    EXPECT_TRUE(Run_Wx_Events_Until([] { return Preview.slide.first_page == 3; })) << "section 4 begins page 4";
    EXPECT_EQ(status_field(306), " 4 / 6");
}

// A click on an entry shows its heading, wherever it lies on its page:
// the view's top goes to the heading's place, not to the page's top (the
// table of contents says only which page).
TEST_F(PreviewPane, AnOutlineEntryShowsItsHeadingDownItsPage) {
    const std::string text =
        "\\documentclass{article}\n\\begin{document}\n\\section{Low}Text.\n\\vspace*{4in}\n"
        "\\section{Low Down}Text.\\newpage\n\\section{Top}Text.\n\\end{document}\n";
    ASSERT_NE(open_and_typeset("low", text), nullptr);
    wxTreeCtrl* tree = App_OutlineTree;
    ASSERT_NE(tree, nullptr);
    const std::vector<wxTreeItemId> items = outline_entries(tree);
    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(tree->GetItemText(items[1]), "2 Low Down");
    const float pixels_per_point = Preview.slide.scale * Preview.slide.zoom;
    struct Jump {
        wxTreeItemId item;
        int page;
        double at_least_pt, at_most_pt;  // the view's top below the page's
    };
    // A heading's baseline lies TeX's inch and the text's top margin down
    // its page, the second's 4 inches further; the view's top goes an inch
    // above the baseline. Each row leaves the view elsewhere than the next
    // wants it.
    const Jump jumps[] = {{items[1], 0, 4 * 72.0, 7 * 72.0}, {items[0], 0, 0.0, 2 * 72.0}, {items[2], 1, 0.0, 2 * 72.0}};
    ASSERT_EQ(menu(408), 0);  // First Page
    for (const Jump& jump : jumps) {
        tree->EnsureVisible(jump.item);
        wxRect title;
        ASSERT_TRUE(
            Run_Wx_Events_Until([&] { return tree->GetBoundingRect(jump.item, title, true) && title.height > 0; }));
        std::string why;
        ASSERT_TRUE(pellix::testing::Click_In(tree, title.x + title.width / 2, title.y + title.height / 2, 1, 1, &why))
            << why;
        const auto view_top_pt = [&] { return Preview.slide.scroll_y / pixels_per_point; };
        EXPECT_TRUE(Run_Wx_Events_Until([&] {
            return Preview.slide.first_page == jump.page && view_top_pt() >= jump.at_least_pt &&
                   view_top_pt() <= jump.at_most_pt;
        })) << tree->GetItemText(jump.item).utf8_string() << ": page " << Preview.slide.first_page << ", view top "
            << view_top_pt() << " pt";
    }
}

// A beamer talk's sections and subsections (which beamer writes in
// entries of its own) make its outline, each leading to its frame's page.
TEST_F(PreviewPane, ABeamerTalksOutlineListsItsSections) {
    const std::string text =
        "\\documentclass{beamer}\n\\begin{document}\n"
        "\\section{Introduction}\n\\begin{frame}One\\end{frame}\n"
        "\\subsection{First Steps}\n\\begin{frame}Two\\end{frame}\n"
        "\\section{Summary}\n\\begin{frame}Three\\end{frame}\n\\end{document}\n";
    ASSERT_NE(open_and_typeset("talk", text), nullptr);
    wxTreeCtrl* tree = App_OutlineTree;
    ASSERT_NE(tree, nullptr);
    const wxTreeItemId root = tree->GetRootItem();
    ASSERT_EQ(tree->GetChildrenCount(root, false), 2u) << Recent_Messages();
    wxTreeItemIdValue cookie;
    const wxTreeItemId introduction = tree->GetFirstChild(root, cookie);
    EXPECT_EQ(tree->GetItemText(introduction), "Introduction");
    const wxTreeItemId summary = tree->GetNextChild(root, cookie);
    EXPECT_EQ(tree->GetItemText(summary), "Summary");
    ASSERT_EQ(tree->GetChildrenCount(introduction, false), 1u);
    wxTreeItemIdValue inner;
    EXPECT_EQ(tree->GetItemText(tree->GetFirstChild(introduction, inner)), "First Steps");

    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, tree, summary);
    tree->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(Preview.slide.first_page, 2) << "the summary is the third frame";
}

TEST_F(PreviewPane, TheOutlineListsTheSectionsAndLeadsToTheirPages) {
    // Section 8's title holds a group of its own: the entry's groups are
    // counted brace by brace. Section 9's runs longer than a line of the
    // editor. The titles in TeX's terms show as the text they print.
    const std::string long_title = "Part 9, " + std::string(300, 'n');
    struct Title {
        int section;
        std::string source;
        std::string shown;
    };
    const Title titles[] = {
        {2, "New {\\rm B\\kern-.05em{\\sc i\\kern-.025em b}\\kern-.08em T\\kern-.1667em\\lower.7ex\\hbox{E}"
            "\\kern-.125emX}",
         "2 New BibTeX"},
        {3, "\\LaTeX{} and \\emph{this}", "3 LaTeX and this"},
        {4, "R\\&D~1--2, Caf\\'e $x^2$", "4 R&D 1\xe2\x80\x93" "2, Caf\xc3\xa9 x2"},
        {8, "Part {8}", "8 Part 8"},
        {9, long_title, "9 " + long_title},
    };
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int section = 1; section <= 12; ++section) {
        std::string title = "Part " + std::to_string(section);
        for (const Title& t : titles)
            if (t.section == section) title = t.source;
        text += "\\section{" + title + "}Text.\\newpage\n";
    }
    text += "\\end{document}\n";
    ASSERT_NE(open_and_typeset("twelve", text), nullptr);
    wxTreeCtrl* tree = App_OutlineTree;
    ASSERT_NE(tree, nullptr);
    const wxTreeItemId root = tree->GetRootItem();
    ASSERT_EQ(tree->GetChildrenCount(root, false), 12u);
    const std::vector<wxTreeItemId> items = outline_entries(tree);
    wxTreeItemIdValue cookie;
    for (const Title& t : titles) EXPECT_EQ(tree->GetItemText(items[t.section - 1]).utf8_string(), t.shown);
    const wxTreeItemId item = items[7];

    wxTreeEvent to_bibtex(wxEVT_TREE_ITEM_ACTIVATED, tree, items[1]);
    tree->GetEventHandler()->ProcessEvent(to_bibtex);
    EXPECT_EQ(Preview.slide.first_page, 1) << "the BibTeX section begins page 2";
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, tree, item);
    tree->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(Preview.slide.first_page, 7) << "section 8 begins page 8";
    EXPECT_EQ(status_field(306), " 8 / 12");

    // The same outline handed over again (each pass to the end does)
    // leaves the tree as the user left it: a folded item stays folded,
    // the chosen one chosen. Another outline fills it afresh.
    tree->SelectItem(item);
    const wxTreeItemId first = tree->GetFirstChild(root, cookie);
    tree->AppendItem(first, "folded away");
    tree->Collapse(first);
    ASSERT_TRUE(Preview.shell.rebuild_outline);
    Preview.shell.rebuild_outline();
    EXPECT_EQ(tree->GetSelection(), item);
    EXPECT_FALSE(tree->IsExpanded(first));
    const unsigned char title[] = "Part 13";
    ASSERT_EQ(PDFWrite_AddOutline(0, title, 7, "section.13", OUTLINE_AT_LEVEL), 1);
    Preview.shell.rebuild_outline();
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 13u);
}

}  // namespace
