// The preview and DVI view operator families through the interpreter:
// every operator's operand errors leave the operands in place, and the
// operators that work without a window do what the prolog relies on
// (colours, the page-cache switch, page moves and lookups on a document,
// the outline, the exports that this build leaves to the export jobs).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvibuf.h"
#include "dvi/preview/caret_moves.h"
#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/dvi_view_family.h"
#include "dvi/preview/hyperlink.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/position_history.h"
#include "dvi/preview/preview_family.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/tests/dvi_builder.h"
#include "lokadis/lokadis.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "writers/pdfwrite_outline.h"

namespace {

std::vector<std::pair<std::string, int>> written_options;

class Families : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const PSOpName none[] = {{0, nullptr}};
        static PSOpFamily families[] = {{}, {none, nullptr, nullptr, nullptr, nullptr, nullptr}, TeXView_Family(),
                                        DVI_View_Family(), {}};
        Preview.shell.write_option = [](const char* key, int value) { written_options.emplace_back(key, value); };
        ASSERT_EQ(PS_Init("preview_families_tests", families, 0), 1);
    }

    void SetUp() override {
        Preview_Attach(PreviewWindowOps{});
        Preview.slide.window_width = 1000;
        Preview.slide.window_height = 800;
        Preview.page_pt = SlidePageSize{612, 792};
        Preview.document = nullptr;
        Preview_Settings = PreviewSettings{};
        Apply_Page_Cache_Budget();
        DVI_History_Clear();
        written_options.clear();
    }
    void TearDown() override {
        Preview.document = nullptr;
        DVI_History_Clear();
        DVI_Document_Cache_Clear();
        Preview_Detach();
    }

    // Runs text on an empty stack: the run's error id.
    static int32_t run(const std::string& text) {
        PS_ocount = 0;
        return PS_runstring(text.c_str());
    }
    // The operand stack from the bottom, strings as their text in
    // parentheses.
    static std::vector<std::string> stack() {
        std::vector<std::string> out;
        for (int i = 0; i < PS_ocount; ++i) {
            const PSObject& o = PS_ostack[i];
            out.push_back(PS_typeof(o) == PS_STRING ? "(" + std::string(o.value.string, o.length) + ")"
                                                    : std::string(PS_objtext(o)));
        }
        return out;
    }

    // A DVI file of empty pages with these \count0 values, opened in the
    // preview the way the prolog opens one.
    static void open_pages(const std::vector<int32_t>& count0s) {
        DviBuilder dvi;
        dvi.preamble();
        for (int32_t c : count0s) dvi.bop(c).eop();
        dvi.postamble();
        const std::string path = std::string(std::getenv("HOME")) + "/pages" + std::to_string(count0s.size()) + ".dvi";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(dvi.bytes.data()),
                                                    static_cast<std::streamsize>(dvi.bytes.size()));
        ASSERT_EQ(run("(" + path + ") opendvifile"), 0);
        ASSERT_EQ(stack(), (std::vector<std::string>{"true"}));
    }
};

struct ErrorCase {
    const char* script;
    int32_t* error;
    std::vector<std::string> left;  // the operands, bottom first
};

TEST_F(Families, OperandErrorsLeaveTheOperands) {
    const std::string s255(255, '\0');
    const ErrorCase cases[] = {
        // The preview family.
        {"1 2 3 setdvicolor", &PSE_stackunderflow, {"1", "2", "3"}},
        {"1 2 3 (x) setdvicolor", &PSE_typecheck, {"1", "2", "3", "(x)"}},
        {"1 2 3 64 setdvicolor", &PSE_rangecheck, {"1", "2", "3", "64"}},
        {"1 2 3 -1 setdvicolor", &PSE_rangecheck, {"1", "2", "3", "-1"}},
        {"currentdvicolor", &PSE_stackunderflow, {}},
        {"(x) currentdvicolor", &PSE_typecheck, {"(x)"}},
        {"64 currentdvicolor", &PSE_rangecheck, {"64"}},
        {"setzoomfactor", &PSE_stackunderflow, {}},
        {"(x) setzoomfactor", &PSE_typecheck, {"(x)"}},
        {"1 fitzoomfactor", &PSE_stackunderflow, {"1"}},
        {"1 2.0 fitzoomfactor", &PSE_typecheck, {"1", "2."}},
        {"setmaxpagecache", &PSE_stackunderflow, {}},
        {"1.5 setmaxpagecache", &PSE_typecheck, {"1.5"}},
        {"dvi.setpagelayout", &PSE_stackunderflow, {}},
        {"true dvi.setpagelayout", &PSE_typecheck, {"true"}},
        {"72 dvi.setmargins", &PSE_stackunderflow, {"72"}},
        {"72 (x) dvi.setmargins", &PSE_typecheck, {"72", "(x)"}},
        {"dvi.setmagfactor", &PSE_stackunderflow, {}},
        {"/x dvi.setmagfactor", &PSE_typecheck, {"/x"}},
        {"1 2 3 (fonts) GeneratePDF", &PSE_stackunderflow, {"1", "2", "3", "(fonts)"}},
        {"1 2 3 (fonts) 5 GeneratePDF", &PSE_typecheck, {"1", "2", "3", "(fonts)", "5"}},
        {"1 2 3 0 GenerateSVG", &PSE_stackunderflow, {"1", "2", "3", "0"}},
        {"1 2 (3) 0 (p) GenerateSVG", &PSE_typecheck, {"1", "2", "(3)", "0", "(p)"}},
        {"1 2 3 4 5 setsvgbarprops", &PSE_stackunderflow, {"1", "2", "3", "4", "5"}},
        {"1 2 3 4 5 (x) setsvgbarprops", &PSE_typecheck, {"1", "2", "3", "4", "5", "(x)"}},
        {"0 1.0 true SavePageImage", &PSE_stackunderflow, {"0", "1.", "true"}},
        {"0 1 true (p) SavePageImage", &PSE_typecheck, {"0", "1", "true", "(p)"}},
        {"(b) PageImageLinksForAll", &PSE_stackunderflow, {"(b)"}},
        {"[ ] (b) PageImageLinksForAll", &PSE_typecheck, {"[size=0]-l-0", "(b)"}},
        {"setchangefocusbyclick", &PSE_stackunderflow, {}},
        {"1 setchangefocusbyclick", &PSE_typecheck, {"1"}},
        // The DVI view family.
        {"(k) setspecial", &PSE_stackunderflow, {"(k)"}},
        {"(k) (v) setspecial", &PSE_typecheck, {"(k)", "(v)"}},
        {"getspecial", &PSE_stackunderflow, {}},
        {"1 getspecial", &PSE_typecheck, {"1"}},
        {"true dvi.setflag", &PSE_stackunderflow, {"true"}},
        {"1 4 dvi.setflag", &PSE_typecheck, {"1", "4"}},
        {"true 15 dvi.setflag", &PSE_rangecheck, {"true", "15"}},
        {"dvi.currentflag", &PSE_stackunderflow, {}},
        {"(x) dvi.currentflag", &PSE_typecheck, {"(x)"}},
        {"15 dvi.currentflag", &PSE_rangecheck, {"15"}},
        {"-1 dvi.currentflag", &PSE_rangecheck, {"-1"}},
        {"dvi.settracestate", &PSE_stackunderflow, {}},
        {"true dvi.settracestate", &PSE_typecheck, {"true"}},
        {"1 findnearestsource", &PSE_stackunderflow, {"1"}},
        {"1 (x) findnearestsource", &PSE_typecheck, {"1", "(x)"}},
        {"dvi.setpage", &PSE_stackunderflow, {}},
        {"(x) dvi.setpage", &PSE_typecheck, {"(x)"}},
        {"0 dvi.setpage", &PSE_rangecheck, {"0"}},  // no document
        {"0 0 dvi.setpagepos", &PSE_stackunderflow, {"0", "0"}},
        {"0 (x) 0 dvi.setpagepos", &PSE_typecheck, {"0", "(x)", "0"}},
        {"dvi.pagenumber", &PSE_stackunderflow, {}},
        {"(x) dvi.pagenumber", &PSE_typecheck, {"(x)"}},
        {"0 dvi.pagenumber", &PSE_rangecheck, {"0"}},
        {"dvi.filename", &PSE_nobuffer, {}},
        {"dvi.currentmag", &PSE_nobuffer, {}},
        {"(a) dvi.searchtext", &PSE_stackunderflow, {"(a)"}},
        {"(a) 5 dvi.searchtext", &PSE_typecheck, {"(a)", "5"}},
        {"1 2 3 dvi.searchsrcinfo", &PSE_typecheck, {"1", "2", "3"}},
        {"1 2 dvi.searchsrcinfo", &PSE_stackunderflow, {"1", "2"}},
        {"1 2 (x.tex) dvi.searchsrcinfo", &PSE_rangecheck, {"1", "2", "(x.tex)"}},  // no document
        {"1 2 dvi.selectsrcinfo", &PSE_stackunderflow, {"1", "2"}},
        {"1 2 (x) dvi.selectsrcinfo", &PSE_typecheck, {"1", "2", "(x)"}},
        {"1 searchpage", &PSE_stackunderflow, {"1"}},
        {"1 (x) searchpage", &PSE_typecheck, {"1", "(x)"}},
        {"(l) searchhyperlabel", &PSE_stackunderflow, {"(l)"}},
        {"(l) 1 searchhyperlabel", &PSE_typecheck, {"(l)", "1"}},
        {"(l) true searchhyperlabel", &PSE_nocurrentpoint, {"(l)", "true"}},
        {"1 2 dvi.setcaret", &PSE_stackunderflow, {"1", "2"}},
        {"(f) 2 3 dvi.setcaret", &PSE_typecheck, {"(f)", "2", "3"}},
        {"dvi.export", &PSE_stackunderflow, {}},
        {"1 dvi.export", &PSE_typecheck, {"1"}},
        {"(x.dvi) dvi.export", &PSE_nobuffer, {"(x.dvi)"}},
        {"with.dvi.catcodes", &PSE_stackunderflow, {}},
        {"[ 1 ] with.dvi.catcodes", &PSE_typecheck, {"[size=1]-l-0"}},
        {"opendvifile", &PSE_stackunderflow, {}},
        {"1 opendvifile", &PSE_typecheck, {"1"}},
        {"0 (t) appendoutline", &PSE_stackunderflow, {"0", "(t)"}},
        {"0 (t) 5 appendoutline", &PSE_typecheck, {"0", "(t)", "5"}},
        {"(x) (t) (d) pdfoutline", &PSE_typecheck, {"(x)", "(t)", "(d)"}},
        {"toggleoutline", &PSE_stackunderflow, {}},
        {"1 toggleoutline", &PSE_typecheck, {"1"}},
        {"OutlineForAll", &PSE_stackunderflow, {}},
        {"1 OutlineForAll", &PSE_typecheck, {"1"}},
    };
    for (const ErrorCase& c : cases) {
        const std::string text = std::string("{ ") + c.script + " } stopped pop $error /errorname get";
        ASSERT_EQ(run(text), 0) << c.script;
        std::vector<std::string> left = stack();
        ASSERT_FALSE(left.empty()) << c.script;
        EXPECT_EQ(left.back(), "/" + std::string(PS_namestring(*c.error))) << c.script;
        left.pop_back();
        EXPECT_EQ(left, c.left) << c.script;
    }
    // Long operands: a 260-byte path and a map of 255 entries.
    ASSERT_EQ(run("{ 260 string opendvifile } stopped pop $error /errorname get"), 0);
    EXPECT_EQ(stack().back(), "/rangecheck");
    ASSERT_EQ(run("{ (a) 255 string dvi.searchtext } stopped pop $error /errorname get"), 0);
    EXPECT_EQ(stack().back(), "/rangecheck");
}

TEST_F(Families, ColoursAreKeptByEntry) {
    ASSERT_EQ(run("10 20 30 63 setdvicolor 63 currentdvicolor"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"10", "20", "30"}));
    ASSERT_EQ(run("256 511 -1 2 setdvicolor 2 currentdvicolor"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"0", "255", "255"})) << "each channel taken as a byte";
}

TEST_F(Families, ThePageCacheFollowsItsSizeAndTheCacheFlag) {
    ASSERT_EQ(run("4 dvi.currentflag 0 dvi.currentflag currentmaxpagecache"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"true", "false", "1000000"}));
    EXPECT_EQ(PageCache_Budget(), 1000000);
    ASSERT_EQ(run("0 setmaxpagecache"), 0);
    EXPECT_EQ(PageCache_Budget(), 0) << "setmaxpagecache 0 turns caching off";
    ASSERT_EQ(run("false 4 dvi.setflag 7000 setmaxpagecache"), 0);
    EXPECT_EQ(PageCache_Budget(), 0) << "a size does not turn the cache on while the flag is off";
    ASSERT_EQ(written_options.size(), 1u);
    EXPECT_EQ(written_options[0].first, "Show");
    EXPECT_EQ(written_options[0].second & 16, 0);
    ASSERT_EQ(run("true 4 dvi.setflag"), 0);
    EXPECT_EQ(PageCache_Budget(), 7000);
    EXPECT_EQ(written_options.back().second & 16, 16);
}

// A page image kept in the cache shows the colours and the anchors' look
// it was drawn with: changing them draws the pages again.
TEST_F(Families, ColoursAndTheAnchorsLookDropTheKeptPages) {
    PageCache_SetImageOps(PageCacheImageOps{[](int, int) -> void* { return new int; },
                                            [](void* image) { delete static_cast<int*>(image); }});
    const char* changes[] = {"0 0 255 3 setdvicolor", "0 0 192 3 setdvicolor", "true 12 dvi.setflag",
                             "false 3 dvi.setflag"};
    for (const char* change : changes) {
        ASSERT_GE(Alloc_PageCache(0, 10, 10), 0);
        ASSERT_EQ(run(change), 0);
        EXPECT_LT(Find_PageCache(0, 10, 10), 0) << change;
    }
    ASSERT_GE(Alloc_PageCache(0, 10, 10), 0);
    ASSERT_EQ(run("0 0 192 3 setdvicolor true 12 dvi.setflag true 1 dvi.setflag"), 0);
    EXPECT_GE(Find_PageCache(0, 10, 10), 0) << "nothing that shows changed";
    PageCache_Clear();
    DVI_Clear_Colors();
}

TEST_F(Families, ExportsThatAreNotThereTakeTheirOperandsAndAnswerFalse) {
    ASSERT_EQ(run("1 3 0 (fonts) (out.pdf) GeneratePDF 1 3 0 0 (out.svg) GenerateSVG"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"false", "false"}));
}

TEST_F(Families, FitZoomTakesTheDeeperOperandAsItsKind) {
    ASSERT_EQ(run("1 2 fitzoomfactor currentzoomfactor"), 0);
    ASSERT_EQ(PS_ocount, 1);
    EXPECT_NEAR(PS_ostack[0].value.real, (1000.0 - 16) / (2 * 612), 1e-4) << "fit width, not height";
}

TEST_F(Families, PageMovesAndLookupsOnADocument) {
    open_pages({1, 2, 5, 3});
    struct Case {
        const char* script;
        std::vector<std::string> result;
    } cases[] = {
        {"dvi.totalpages", {"4"}},
        {"5 0 searchpage", {"2", "true"}},
        {"5 3 searchpage", {"false"}},
        {"2 dvi.pagenumber", {"5"}},
        {"2 dvi.setpage dvi.currentpage", {"2"}},
        {"(page.3) true searchhyperlabel", {"3", "0", "0", "0", "0", "true"}},
        {"(page=1) false searchhyperlabel", {"1", "0", "0", "0", "0", "true"}},
        {"(page.9) true searchhyperlabel", {"false"}},
        {"{ 4 dvi.setpage } stopped", {"4", "true"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(c.script), 0) << c.script;
        EXPECT_EQ(stack(), c.result) << c.script;
    }
}

// Save DVI of the engine's document lets the engine typeset to the end
// first: after an edit it has stopped at the page typed on.
TEST_F(Families, SavingTheDviTakesTheEnginesWholeDocument) {
    open_pages({1, 2});
    static DVIBUF engine_buffer{};
    static int asked_for = 0;
    engine_buffer.more_pages = 1;
    DVI_EngineLink engine;
    engine.buffer = &engine_buffer;
    engine.continue_to = [](DVI_Document*, int page) {
        asked_for = page;
        engine_buffer.more_pages = 0;
    };
    Preview.document->engine = &engine;
    const std::string path = std::string(std::getenv("HOME")) + "/saved.dvi";
    const int result = run("(" + path + ") dvi.export");
    Preview.document->engine = nullptr;
    ASSERT_EQ(result, 0);
    EXPECT_EQ(asked_for, -1);
    EXPECT_EQ(access(path.c_str(), R_OK), 0) << "the DVI was written";
}

// The source of the typeset character nearest to a window point: its
// file as its special names it, line and column; none without one.
TEST_F(Families, NearestSourceOfAWindowPoint) {
    StopPointList& shown = Preview_Stops();
    shown.count = 0;
    shown.files = {{42, "chapter.tex"}};
    StopPoint with_source;
    with_source.x = 100;
    with_source.y = 200;
    with_source.code = 'a';
    with_source.file_special = 42;
    with_source.line = 7;
    with_source.column = 3;
    StopPoint without_source = with_source;
    without_source.x = 400;
    without_source.file_special = 0;
    without_source.line = 0;
    shown.points[0] = with_source;
    shown.points[1] = without_source;
    shown.count = 2;
    ASSERT_EQ(run("102 198 findnearestsource"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"(chapter.tex)", "7", "3", "true"}));
    ASSERT_EQ(run("398 200 findnearestsource"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"false"}));
    shown.count = 0;
    shown.files.clear();
    ASSERT_EQ(run("102 198 findnearestsource"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"false"}));
}

// The script's context menu asks for the link under the last right
// press: its html: text and kind, or false once a press found none.
TEST_F(Families, TheLinkOfTheLastRightPress) {
    DisplayItem link;
    link.kind = DISPLAY_HREF;
    link.text = "html:<a href=\"https://example.org/\">";
    Remember_Right_Link(&link);
    ASSERT_EQ(run("dvi.hyperlink"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"(html:<a href=\"https://example.org/\">)", "4", "true"}));
    Remember_Right_Link(nullptr);
    ASSERT_EQ(run("dvi.hyperlink"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"false"}));
}

// misspelledregion gives the misspelled word the last hit test found: its
// places in the current buffer through the editor's mapping (the second
// just after the word) and its letters; false once a hit finds none.
TEST_F(Families, MisspelledRegionIsTheWordOfTheLastHit) {
    StopPointList& shown = Preview_Stops();
    shown.files = {{42, "main.tex"}};
    const char word[] = "Qwx";
    for (int i = 0; i < 3; ++i) {
        StopPoint& p = shown.points[static_cast<size_t>(i)];
        p = StopPoint{};
        p.x = 100 + 10 * i;
        p.y = 200;
        p.height = 10;
        p.code = static_cast<uint16_t>(word[i]);
        p.file_special = 42;
        p.line = 3;
        p.column = 5 + i;
        p.flags = STOP_MISSPELLED;
    }
    shown.points[3] = shown.points[2];
    shown.points[3].code = STOP_RUN_END;
    shown.points[3].x = 130;
    shown.points[3].flags = 0;
    shown.points[4] = shown.points[3];
    shown.points[4].code = 'a';
    shown.points[4].x = 200;
    shown.count = 5;
    ASSERT_EQ(run("112 196 findnearestsource pop pop pop pop { misspelledregion } stopped pop $error /errorname get"),
              0);
    EXPECT_EQ(stack().back(), "/nobuffer") << "without an editor";
    Preview.shell.map_source_region = [](uint32_t, const char*, int l1, int c1, int l2, int c2, int out[4]) {
        out[0] = l1 - 1;
        out[1] = c1 - 1;
        out[2] = l2 - 1;
        out[3] = c2 - 1;
        return 1;
    };
    ASSERT_EQ(run("112 196 findnearestsource pop pop pop pop misspelledregion pop dup length exch dup 0 get exch 2 get"),
              0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"2", "4", "2", "7", "3", "81", "120"}));
    ASSERT_EQ(run("202 196 findnearestsource pop pop pop pop misspelledregion"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"false"})) << "a correct word";
    Preview.shell.map_source_region = nullptr;
    shown.count = 0;
    shown.files.clear();
}

TEST_F(Families, ThePositionHistoryGoesBack) {
    open_pages({1, 2, 3});
    ASSERT_EQ(run("1 dvi.setpage pushdviposition 2 dvi.setpage popdviposition dvi.currentpage"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"1"}));
    DVI_History_Clear();
    ASSERT_EQ(run("popdviposition dvi.currentpage"), 0) << "an empty history only warns";
    EXPECT_EQ(stack(), (std::vector<std::string>{"1"}));
}

TEST_F(Families, TheOutlineIsWalkedDepthFirst) {
    ASSERT_EQ(run("resetoutline 0 (One) (page.1) appendoutline 1 (Sub) (page.2) appendoutline "
                  "0 (Two) (page.3) appendoutline { } OutlineForAll"),
              0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"0", "(One)", "(page.1)", "1", "(Sub)", "(page.2)", "0", "(Two)",
                                                 "(page.3)"}));
    // pdfoutline's number counts the children that follow the item.
    ASSERT_EQ(run("clear resetoutline 2 (One) (page.1) pdfoutline 0 (Sub) (page.2) pdfoutline "
                  "0 (Sub2) (page.3) pdfoutline 0 (Two) (page.4) pdfoutline { exch pop } OutlineForAll"),
              0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"0", "(page.1)", "1", "(page.2)", "1", "(page.3)", "0", "(page.4)"}));
    ASSERT_EQ(run("clear"), 0);
    ASSERT_EQ(run("{ pop pop 1 eq { exit } if } OutlineForAll count"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"0"})) << "exit ends the walk quietly";
}

TEST_F(Families, TheCharacterMapShowsLigatures) {
    ASSERT_EQ(run("fontenc2unicode dup length exch dup 11 get exch dup 31 get exch 65 get"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"256", std::to_string(0xFB00), std::to_string(0xFB04), "65"}));
}

// Stop points of two source files as a page records them: each character
// 20 pixels right of the one before, with the source position and the
// compact special (its DVI offset in the flags) that placed it, a run end
// after each word.
class SourceStops : public Families {
protected:
    void SetUp() override {
        Families::SetUp();
        StopPointList& shown = Preview_Stops();
        shown.count = 0;
        shown.files = {{40, "main.tex"}, {90, "chapter.tex"}};
        word(40, 41, 3, 1, "ab");           // 0 1, end 2
        word(40, 50, 3, 4, "cd");           // 3 4, end 5
        word(40, 60, 4, 2, "x", 1, true);   // 6, end 7: in math
        word(90, 91, 3, 1, "ef");           // 8 9, end 10: another file
        word(40, 70, 5, 7, "TeX", 0);       // 11 12 13, end 14: a logo's letters share its column
        word(40, 80, 5, 13, "yz");          // 15 16, end 17
        add(40, 85, 6, 1, STOP_BOX_ENTRY);  // 18: a picture's box, to 19
        word(40, 86, 6, 30, "w");           // 19, end 20
        Preview.caret_stop_index = -2;
        Set_Preview_Selection(-1, -1);
        mapped.clear();
        map_answer = 1;
    }
    void TearDown() override {
        Preview_Stops().count = 0;
        Preview_Stops().files.clear();
        Set_Preview_Selection(-1, -1);
        Preview.caret_stop_index = -2;
        Preview.shell.map_source_region = nullptr;
        Families::TearDown();
    }
    static void add(uint32_t file, uint32_t info, int line, int column, uint16_t code, bool math = false) {
        StopPointList& shown = Preview_Stops();
        StopPoint p;
        p.x = 100 + 20 * shown.count;
        p.y = 200;
        p.height = code == STOP_BOX_ENTRY ? 60 : 8;
        p.code = code;
        p.file_special = file;
        p.line = line;
        p.column = column;
        p.flags = (info << STOP_INFO_SHIFT) | (math ? STOP_MATH : 0);
        shown.points[static_cast<size_t>(shown.count++)] = p;
    }
    static void word(uint32_t file, uint32_t info, int line, int column, const char* letters, int step = 1,
                     bool math = false) {
        for (const char* letter = letters; *letter; ++letter, column += step)
            add(file, info, line, column, static_cast<uint8_t>(*letter), math);
        add(file, info, line, column, STOP_RUN_END, math);
    }
    static std::vector<int> selected() {
        const PreviewSelection& s = Preview_Selection();
        return s.active ? std::vector<int>{s.first, s.last} : std::vector<int>{};
    }
    // The editor's side of atomicregion: what it was asked, and places
    // made from the positions so that the test sees them come through.
    static int record_map(uint32_t file_special, const char* file, int l1, int c1, int l2, int c2, int out[4]) {
        mapped.push_back(std::to_string(file_special) + " " + file + " " + std::to_string(l1) + ":" +
                         std::to_string(c1) + "-" + std::to_string(l2) + ":" + std::to_string(c2));
        out[0] = l1 - 1;
        out[1] = c1 - 1;
        out[2] = l2 - 1;
        out[3] = c2 - 1;
        return map_answer;
    }
    static bool posted(const std::string& text) {
        const char* texts[1024];
        const int n = LKDGetMessages(texts, 1024);
        for (int i = 0; i < n; ++i)
            if (std::strstr(texts[i], text.c_str())) return true;
        return false;
    }
    static std::vector<std::string> mapped;
    static int map_answer;
};
std::vector<std::string> SourceStops::mapped;
int SourceStops::map_answer = 1;

// dvi.setcaret puts the caret on the character typeset from a source
// position of the file its special names (0: any file) and selects the
// words around it; a place no character stands at or after changes
// nothing.
TEST_F(SourceStops, SetCaretFindsThePlaceAndSelectsItsWords) {
    struct Case {
        const char* script;
        int caret;
        std::vector<int> selection;
    } cases[] = {
        {"40 3 4 dvi.setcaret", 3, {3, 5}},   // on "cd"
        {"40 3 3 dvi.setcaret", 1, {0, 5}},   // between "ab" and "cd": both words
        {"90 3 1 dvi.setcaret", 8, {8, 10}},  // "ef" of the other file, not "ab"
        {"0 3 1 dvi.setcaret", 0, {0, 2}},    // any file: the first in the pages
        {"40 5 9 dvi.setcaret", 11, {11, 17}},  // inside the logo's source
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(c.script), 0) << c.script;
        EXPECT_EQ(PS_ocount, 0) << c.script;
        EXPECT_EQ(Preview.caret_stop_index, c.caret) << c.script;
        EXPECT_EQ(selected(), c.selection) << c.script;
    }
    for (const char* nowhere : {"40 9 1 dvi.setcaret", "90 4 1 dvi.setcaret", "77 3 1 dvi.setcaret"}) {
        ASSERT_EQ(run(nowhere), 0) << nowhere;
        EXPECT_EQ(Preview.caret_stop_index, 11) << nowhere;
        EXPECT_EQ(selected(), (std::vector<int>{11, 17})) << nowhere;
    }
    EXPECT_TRUE(posted("WARNING: Can't find Source for: f=77,l=3,c=1"));
}

// dvi.inmath follows the caret: in math on a character of a formula,
// out of it on text.
TEST_F(SourceStops, InMathFollowsTheCaret) {
    ASSERT_EQ(run("dvi.inmath 40 4 2 dvi.setcaret dvi.inmath 40 3 4 dvi.setcaret dvi.inmath"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"false", "true", "false"}));
}

// atomicregion gives the source of what the last hit test found, through
// the editor's mapping into its buffer: one character up to the next
// one's place, a logo's letters up to the text after it, a picture from
// its place to the one after it.
TEST_F(SourceStops, AtomicRegionIsTheSourceOfWhatWasHit) {
    EXPECT_EQ(run("{ atomicregion } stopped pop $error /errorname get"), 0);
    EXPECT_EQ(stack().back(), "/nobuffer") << "without an editor";
    Preview.shell.map_source_region = record_map;
    struct Case {
        int x, y;
        std::vector<std::string> result;
        std::string asked;
    } cases[] = {
        {100, 196, {"2", "0", "2", "1", "true"}, "40 main.tex 3:1-3:2"},
        {100 + 20 * 12, 196, {"4", "6", "4", "12", "true"}, "40 main.tex 5:7-5:13"},
        {100 + 20 * 18 + 5, 170, {"5", "0", "5", "29", "true"}, "40 main.tex 6:1-6:30"},
        {100 + 20 * 8, 196, {"2", "0", "2", "1", "true"}, "90 chapter.tex 3:1-3:2"},
    };
    for (const Case& c : cases) {
        mapped.clear();
        ASSERT_EQ(run(std::to_string(c.x) + " " + std::to_string(c.y) + " findnearestsource pop pop pop pop atomicregion"),
                  0);
        EXPECT_EQ(stack(), c.result) << c.asked;
        EXPECT_EQ(mapped, std::vector<std::string>{c.asked});
    }
    map_answer = 0;
    ASSERT_EQ(run("100 196 findnearestsource pop pop pop pop atomicregion"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"false"})) << "not in the current buffer";
    map_answer = -1;
    ASSERT_EQ(run("{ atomicregion } stopped pop $error /errorname get"), 0);
    EXPECT_EQ(stack().back(), "/nobuffer");
    Preview_Stops().count = 0;
    mapped.clear();
    ASSERT_EQ(run("100 196 findnearestsource atomicregion"), 0);
    EXPECT_EQ(stack(), (std::vector<std::string>{"false", "false"})) << "nothing hit";
    EXPECT_TRUE(mapped.empty());
}

// Where the caret keys take the caret: by source position, by word, to
// the ends of its line and to the nearest character of the next line.
TEST_F(SourceStops, CaretKeysFindTheirTargets) {
    // The words from "TeX" on make a second line below the first.
    StopPointList& shown = Preview_Stops();
    for (int i = 11; i < shown.count; ++i) {
        shown.points[static_cast<size_t>(i)].y = 240;
        shown.points[static_cast<size_t>(i)].x = 100 + 20 * (i - 11);
    }
    struct Case {
        CaretMove move;
        int from, to;
    } cases[] = {
        {CaretMove::PreviousPosition, 3, 2},  {CaretMove::NextPosition, 11, 15},
        {CaretMove::PreviousRun, 4, 3},       {CaretMove::PreviousRun, 3, 0},
        {CaretMove::PreviousRun, 0, -1},      {CaretMove::NextRun, 0, 3},
        {CaretMove::NextRun, 2, 3},           {CaretMove::NextRun, 19, -1},
        {CaretMove::LineEnd, 0, 10},          {CaretMove::LineStart, 13, 11},
        {CaretMove::LineDown, 4, 15},         {CaretMove::LineUp, 15, 4},
        {CaretMove::LineUp, 4, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Caret_Move_Target(c.move, c.from), c.to) << static_cast<int>(c.move) << " from " << c.from;
    shown.points[3].line = 0;
    EXPECT_EQ(Caret_Move_Target(CaretMove::NextRun, 0), -1) << "a word without a source line";
}

}  // namespace
