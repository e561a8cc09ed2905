// The page interpreter and the document cache on DVI files and fonts
// written for one purpose each, recorded through the recording target.
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_page.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_special_args.h"
#include "dvi/dvi_special_table.h"
#include "dvi/tex_font.h"
#include "dvi_builder.h"
#include "engine_standin.h"
#include "font_files.h"
#include "message_capture.h"
#include "recording_target.h"

namespace {

// Builds small DVI files, TFM metrics and virtual fonts byte by byte, opens them through the
// document cache and draws their pages into a recording target, whose lists of characters, rules,
// specials and log lines are compared with values worked out by hand. A page body goes through the
// fixture's helper, which wraps it into a complete file on disk; the two engine tests instead hand
// pages over in memory through a link. The font pool, document cache, special table and font
// locator are shared by the whole process, so the fixture sets them up before a test and clears
// the pool, cache and locator after it. Messages are checked through a capture object, which has
// to exist before the call whose output matters.
constexpr int32_t TEN_PT = 655360;  // the fonts' size in DVI units: 5 pt per HALF_WIDTH_FIX

// Encodes a rule command as nine bytes: the opcode, then height and width as four bytes each,
// highest byte first. The cast to uint32_t before the shift keeps negative sizes in two's
// complement, so a width of -500 becomes FF FF FE 0C.
std::vector<unsigned char> rule(int opcode, int32_t height, int32_t width)
{
    std::vector<unsigned char> b = {static_cast<unsigned char>(opcode)};
    for (int32_t value : {height, width})
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(value) >> shift));
    return b;
}

// Gives a test two fonts, tfa with characters A to F and tfb with A and B, and a temporary folder
// for its document. The locator is handed a pointer to the fonts member, so it must be withdrawn
// before the fixture goes away. A test may add further fonts, such as virtual ones, before it
// opens a document that uses them.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DVI_Font_Pool_Clear();
        DVI_Document_Cache_Clear();
        Init_Special_Table();
        // Characters 65..70: A..E half a design size wide, F (70) of width 0.
        fonts.add("tfa.tfm",
                  Make_TFM(65, {HALF_WIDTH_FIX, HALF_WIDTH_FIX, HALF_WIDTH_FIX, HALF_WIDTH_FIX, HALF_WIDTH_FIX, 0}));
        fonts.add("tfb.tfm", Make_TFM(65, {HALF_WIDTH_FIX, HALF_WIDTH_FIX}));
        DVI_Set_Font_Locator(FontFolder::locate, &fonts);
        saved_folder = std::filesystem::current_path();
    }
    void TearDown() override
    {
        // Nothing here may change the process's working folder.
        EXPECT_EQ(std::filesystem::current_path(), saved_folder);
        // The locator is taken back while the fonts member still exists; otherwise a later font
        // search would follow a pointer into a destroyed fixture.
        DVI_Set_Font_Locator(nullptr, nullptr);
        DVI_Font_Pool_Clear();
        DVI_Document_Cache_Clear();
    }
    // A document whose pages are given as byte lists (between bop and eop).
    DVI_Document* open(const std::vector<std::vector<unsigned char>>& pages, int stack_depth = 10,
                       const std::vector<DviFontDefSpec>& font_defs = {{0, "tfa"}, {1, "tfb"}})
    {
        // The font definitions are written into each page as well as into the postamble, so the
        // fonts are known whether a page is read by itself or the file is read from its end. The
        // file name is fixed: a second call within a test rewrites the same file, which the cache
        // tests rely on.
        DviBuilder b;
        b.preamble();
        for (const auto& body : pages) {
            b.bop(static_cast<int32_t>(b.pages + 1));
            for (const auto& def : font_defs)
                b.font_def(def);
            b.bytes.insert(b.bytes.end(), body.begin(), body.end());
            b.eop();
        }
        b.postamble(font_defs);
        // The postamble's stack depth (2 bytes after l and u).
        size_t depth_at = b.bytes.size() - 4 - 1 - 4 - 1;
        for (const auto& def : font_defs)
            depth_at -= 16 + def.name.size();
        depth_at -= 4;
        b.bytes[depth_at] = static_cast<unsigned char>(stack_depth >> 8);
        b.bytes[depth_at + 1] = static_cast<unsigned char>(stack_depth);
        Write_Bytes(folder.file("doc.dvi"), b.bytes);
        return Open_DVI_Document(folder.file("doc.dvi"), nullptr);
    }
    std::vector<int32_t> char_h(const RecordingTarget& rec)
    {
        std::vector<int32_t> h;
        for (const auto& c : rec.chars)
            h.push_back(c.h);
        return h;
    }
    FontFolder fonts;
    TempFolder folder;
    std::filesystem::path saved_folder;
};

TEST_F(PageTest, CharactersAdvanceByTeXWidthsAndStringsSplitWhereTheyMust)
{
    // A B, a move of 2000, C, F (zero width), D, then font 1 A.
    std::vector<unsigned char> body = {171, 'A', 'B', 144, 0x07, 0xD0, 'C', 'F', 'D', 172, 'A'};
    // Opcodes 171 and 172 select fonts 0 and 1, and 144 moves right by a two-byte amount, here
    // 0x07D0 = 2000.
    DVI_Document* document = open({body});
    ASSERT_NE(document, nullptr);
    RecordingTarget rec;
    MessageCapture capture;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    int32_t w = TEN_PT / 2;
    // With w = 327680, C starts at 2w + 2000 = 657360. F has no width, so it and D share the
    // position 3w + 2000; that F still appears in the list shows that a character without width is
    // passed to the target.
    std::vector<int32_t> expected = {0, w, 2 * w + 2000, 3 * w + 2000, 3 * w + 2000, 4 * w + 2000};
    EXPECT_EQ(char_h(rec), expected);
    std::vector<std::string> runs;
    for (const std::string& line : rec.log)
        if (line.starts_with("text "))
            runs.push_back(line);
    // The move breaks the string; the zero-width F ends one; the font
    // change ends the last.
    std::vector<std::string> expected_runs = {"text tfa AB", "text tfa CF", "text tfa D", "text tfb A"};
    EXPECT_EQ(runs, expected_runs);
}

TEST_F(PageTest, RulesRoundUpToAtLeastOneDeviceUnit)
{
    // A rule thinner than a device unit (a fraction bar at screen
    // resolution) is still drawn one unit wide; one of no width or no
    // height only moves.
    std::vector<unsigned char> body;
    // Opcode 132 moves right by the rule's width after drawing, 137 leaves the position alone. The
    // position therefore goes from 0 to 1 with the first rule and to 1 - 500 = -499 with the
    // second, although the second draws nothing; the later rules do not change it.
    for (auto part : {rule(132, 3000, 1), rule(132, 3000, -500), rule(137, 2000, 4001), rule(137, 0, 4000),
                      rule(137, 400, 3000), std::vector<unsigned char>{171, 'A'}})
        body.insert(body.end(), part.begin(), part.end());
    DVI_Document* document = open({body});
    ASSERT_NE(document, nullptr);
    RecordingTarget rec;
    Redraw_DVI_Page(document, 0, 0, 0, 1000, 1000, rec.target());
    struct Expected {
        int x, width, height;
    };
    // Six parts go in and three rules come out: the one of negative width and the one of zero
    // height are dropped. Sizes are rounded up while positions are truncated towards zero, so a
    // height of 2000 gives 2, a width of 4001 gives 5 and x = -499 gives 0.
    const std::vector<Expected> expected = {
        {0, 1, 3},  // width 1 of a 1000-unit pixel
        {0, 5, 2},  // (1 - 500) / 1000 truncates to 0; 4001 / 1000 rounded up
        {0, 3, 1},  // height 400
    };
    ASSERT_EQ(rec.rules.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rec.rules[i].x, expected[i].x) << "rule " << i;
        EXPECT_EQ(rec.rules[i].width, expected[i].width) << "rule " << i;
        EXPECT_EQ(rec.rules[i].height, expected[i].height) << "rule " << i;
    }
    ASSERT_EQ(rec.chars.size(), 1u);
    // Characters are recorded in DVI units even at a scale of 1000, which makes the move of the
    // undrawn rule visible: rounded to pixels, -499 would look like 0.
    EXPECT_EQ(rec.chars[0].h, -499);
}

TEST_F(PageTest, StackLimitsAndEmptyPops)
{
    MessageCapture capture;
    // pop on an empty stack keeps h; the page goes on.
    DVI_Document* document = open({{171, 143, 100, 142, 'A'}});
    ASSERT_NE(document, nullptr);
    RecordingTarget rec;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    EXPECT_TRUE(capture.contains("ERROR: More POPs than PUSHes"));
    ASSERT_EQ(rec.chars.size(), 1u);
    EXPECT_EQ(rec.chars[0].h, 100);

    // Three pushes where the postamble promised two end the page.
    DVI_Document_Cache_Clear();
    // The cache is emptied first because the new document goes to the same path. Opcode 141 is a
    // push: A stands at depth two, which is allowed, and the third push ends the page, so B after
    // it is not drawn.
    document = open({{171, 141, 141, 'A', 141, 'B', 142, 142, 142}}, 2);
    ASSERT_NE(document, nullptr);
    RecordingTarget deep;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, deep.target());
    EXPECT_TRUE(capture.contains("ERROR: Stack deeper than the postamble's maximum of 2"));
    ASSERT_EQ(deep.chars.size(), 1u);
    EXPECT_EQ(deep.chars[0].code, static_cast<uint32_t>('A'));
}

TEST_F(PageTest, RunsReachTheTextMatchersInBatches)
{
    std::vector<unsigned char> body = {171};
    for (int i = 0; i < 130; ++i)
        body.push_back('A' + i % 5);
    DVI_Document* document = open({body});
    ASSERT_NE(document, nullptr);
    // With a limit of 4, 130 characters give 32 full batches and a rest of 2, 33 in all, the last
    // one starting at character 128. With a limit of 200 the batches still stop at 128, so the
    // interpreter has a ceiling of its own and a caller must not expect a long run in one piece.
    // The empty list beside 4 is not compared.
    for (auto [max_chars, sizes] : std::vector<std::pair<int, std::vector<int>>>{
             {4, {}}, {200, {128, 2}}}) {
        std::vector<int> seen, firsts;
        DVI_ScanHooks hooks;
        // The last argument is the index of the batch's first character within the run, which lets
        // a matcher relate a batch to those before it. The lambda holds references to vectors of
        // this loop pass, so the hooks must not be used after it.
        hooks.on_chars = [&](const uint32_t*, int count, int32_t, int first) {
            seen.push_back(count);
            firsts.push_back(first);
        };
        DVI_Source source;
        int fd = ::open(document->path.c_str(), O_RDONLY);
        // The page state is filled by hand here in order to set max_chars. The source has to stand
        // at the page's offset before DVI_Page runs, and the descriptor stays open until it
        // returns; closing it is left to the caller.
        DVI_Source_Open_File(&source, fd, document->page_offsets[0]);
        DVI_PageState state;
        state.document = document;
        state.source = &source;
        state.hooks = hooks;
        state.scan = DVI_SCAN_TEXT;
        state.max_chars = max_chars;
        EXPECT_TRUE(DVI_Page(&state));
        ::close(fd);
        if (max_chars == 4) {
            ASSERT_EQ(seen.size(), 33u);
            EXPECT_EQ(seen[0], 4);
            EXPECT_EQ(seen.back(), 2);
            EXPECT_EQ(firsts[1], 4);
            EXPECT_EQ(firsts.back(), 128);
        } else {
            EXPECT_EQ(seen, sizes);
        }
    }
}

TEST_F(PageTest, CompactSourceSpecialsDrawNothingAndUnknownSpecialsReport)
{
    MessageCapture capture;
    DviBuilder page;
    page.special(":4+2:17:ch.tex").special("tpic pn 3");
    DVI_Document* document = open({page.bytes});
    ASSERT_NE(document, nullptr);
    RecordingTarget rec;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    // The whole log is compared, so a character, rule or operator produced by either special would
    // fail the test. The unknown special shows up as a message and nowhere in the drawing.
    std::vector<std::string> expected = {"page_start 0 background= stack=Default", "color Default",
                                         "page_end 0 0"};
    EXPECT_EQ(rec.log, expected);
    EXPECT_TRUE(capture.contains("Unknown special: tpic pn 3"));
}

TEST_F(PageTest, PrologKeywordsReachTheirOperatorAndHeadersBelongToPageOne)
{
    // The keyword is registered before the document is opened. Its operator later receives the
    // code 0x705 and the text after the keyword with the leading space kept, so an operator has to
    // skip that space itself.
    Set_Special("mykey", 0x705);
    DviBuilder p1, p2;
    p1.special("mykey hello world").special("header=one.pro");
    p2.special("header=two.pro");
    DVI_Document* document = open({p1.bytes, p2.bytes});
    ASSERT_NE(document, nullptr);
    // The header is already there before a page has been drawn, which shows that opening the
    // document collects it. Page two's header is not appended.
    EXPECT_EQ(document->header, "one.pro");
    // The capture starts after the document is opened, so the count of one below covers the two
    // drawings alone.
    MessageCapture capture;
    RecordingTarget rec;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    Redraw_DVI_Page(document, 1, 0, 0, 1, 1, rec.target());
    ASSERT_EQ(rec.operators.size(), 1u);
    EXPECT_EQ(rec.operators[0].first, 0x705);
    EXPECT_EQ(rec.operators[0].second, " hello world");
    EXPECT_EQ(capture.count("Speacial must be appeared on the first page of document:header=two.pro"), 1);
}

TEST_F(PageTest, BackgroundIsFilledOnceWhereverItsSpecialStands)
{
    // Page 1 asks for a background after its first character; page 2
    // before anything; page 3 has none and keeps page 2's.
    DviBuilder p1, p2, p3;
    p1.op(171).op('A').special("background rgb 1 0 0");
    p2.special("background gray 0.5").op(171).op('A');
    p3.op(171).op('A');
    DVI_Document* document = open({p1.bytes, p2.bytes, p3.bytes});
    ASSERT_NE(document, nullptr);
    // Drawing backwards shows that a page's background does not depend on what was drawn before:
    // page index 2 gets gray 0.5 although page index 1 has not been drawn yet. The colour arrives
    // with the start of the page, and therefore no separate fill is recorded.
    for (int page : {2, 1, 0}) {
        RecordingTarget rec;
        Redraw_DVI_Page(document, page, 0, 0, 1, 1, rec.target());
        ASSERT_EQ(rec.pages.size(), 1u) << page;
        const char* expected[] = {"rgb 1 0 0", "gray 0.5", "gray 0.5"};
        EXPECT_EQ(rec.pages[0].background, expected[page]);
        EXPECT_TRUE(rec.pages[0].fills.empty());
    }
}

TEST_F(PageTest, ColourStackCarriesAcrossPagesWhateverTheOrder)
{
    DviBuilder p1, p2;
    p1.op(171).op('A').special("color push rgb 1 0 0").op('B');
    p2.op(171).op('C').special("color pop").op('D');
    DVI_Document* document = open({p1.bytes, p2.bytes});
    ASSERT_NE(document, nullptr);
    RecordingTarget rec;
    // The second page is drawn first and must still begin with the red pushed on the first, so the
    // stack at its start comes from opening the file and not from an earlier drawing. The first
    // page then starts from Default again, untouched by the pop just drawn.
    Redraw_DVI_Page(document, 1, 0, 0, 1, 1, rec.target());
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    ASSERT_EQ(rec.chars.size(), 4u);
    EXPECT_EQ(rec.chars[0].color, "rgb 1 0 0");   // C
    EXPECT_EQ(rec.chars[1].color, "Default");     // D
    EXPECT_EQ(rec.chars[2].color, "Default");     // A
    EXPECT_EQ(rec.chars[3].color, "rgb 1 0 0");   // B
    // Entry 0 is the page drawn first, which is the document's second page.
    EXPECT_EQ(rec.pages[0].color_stack, "Default:rgb 1 0 0");
}

TEST_F(PageTest, PostScriptFiguresAndAnchorsReachTheTargetAsText)
{
    DviBuilder p;
    p.op(171)
        .special("\" newpath 0 0 moveto")
        .special("\" 10 10 lineto stroke")
        .special("ps: 1 0 0 setrgbcolor")
        .special("ps::[begin] gsave")
        .special("ps::[end] grestore")
        .special("ps:: [begin] not the begin form")
        .special("psfile=\"fig.eps\" llx=0 lly=0 urx=72 ury=72 rwi=720")
        .special("html:<a href=\"#page.2\">")
        .op('A')
        .op(159);
    p.put(20 * 65536, 4);
    p.op(143 + 3);
    p.put(static_cast<uint32_t>(-TEN_PT / 2), 4);
    p.op('B').special("html:</a>");
    DVI_Document* document = open({p.bytes});
    ASSERT_NE(document, nullptr);
    RecordingTarget rec;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    // The six entries keep the order of the specials. A second special starting with a quotation
    // mark directly after the first counts as its continuation. The begin and end forms need the
    // bracket right after the two colons; with a space in between the text is passed on as Raw,
    // space and bracket included. The psfile and html specials go to lists of their own.
    ASSERT_EQ(rec.postscript.size(), 6u);
    EXPECT_EQ(rec.postscript[0].kind, DVI_PSKind::Graphics);
    EXPECT_EQ(rec.postscript[0].text, " newpath 0 0 moveto");
    EXPECT_EQ(rec.postscript[1].kind, DVI_PSKind::GraphicsContinued);
    EXPECT_EQ(rec.postscript[2].kind, DVI_PSKind::Literal);
    EXPECT_EQ(rec.postscript[2].text, " 1 0 0 setrgbcolor");
    EXPECT_EQ(rec.postscript[3].kind, DVI_PSKind::RawBegin);
    EXPECT_EQ(rec.postscript[3].text, " gsave");
    EXPECT_EQ(rec.postscript[4].kind, DVI_PSKind::RawEnd);
    EXPECT_EQ(rec.postscript[5].kind, DVI_PSKind::Raw);
    EXPECT_EQ(rec.postscript[5].text, " [begin] not the begin form");
    ASSERT_EQ(rec.figures.size(), 1u);
    // A relative figure name is joined to the document's folder.
    EXPECT_EQ(rec.figures[0].file, DVI_Directory(document) + "fig.eps");
    EXPECT_DOUBLE_EQ(rec.figures[0].values[PSFILE_RWI], 720);
    // A link broken over two lines gives one rectangle per line.
    ASSERT_EQ(rec.anchors.size(), 1u);
    EXPECT_EQ(rec.anchors[0].kind, DVI_AnchorKind::Href);
    EXPECT_EQ(rec.anchors[0].target, "#page.2");
    EXPECT_EQ(rec.anchors[0].rects.size(), 2u);
}

TEST_F(PageTest, VirtualFontPacketsWithTheirStackAndMissingCharacters)
{
    // 'V' draws A and B of tfa one above the other; 'W' pushes four times.
    std::vector<unsigned char> v_packet = {'A', 157, 20, 'B'};
    // The pushes here count against a stack that belongs to the virtual font packet, separate from
    // the depth of 10 the document's postamble allows. The fourth push is refused with a message,
    // yet the packet runs on and C is drawn.
    std::vector<unsigned char> w_packet = {141, 141, 141, 141, 143, 50, 142, 142, 142, 'C', 142};
    // A width of 1 << 20 is one whole design size, so V advances by TEN_PT whatever its packet
    // draws; B, at half that, ends where the next character begins.
    fonts.add("vfa.vf", Make_VF({{0, "tfa"}}, {{'V', 1 << 20, v_packet}, {'W', HALF_WIDTH_FIX, w_packet}}));
    MessageCapture capture;
    DVI_Document* document = open({{171, 'V', 'X', 'W', 'A'}}, 10, {{0, "vfa"}});
    ASSERT_NE(document, nullptr);
    RecordingTarget rec;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    // Two characters come from V and one from W. The A at the end of the page adds none, because
    // it is looked up in vfa, which has no packet for it, and not in tfa.
    ASSERT_EQ(rec.chars.size(), 3u);
    EXPECT_EQ(rec.chars[0].font, "tfa");
    EXPECT_EQ(rec.chars[0].h, 0);
    EXPECT_EQ(rec.chars[1].h, TEN_PT / 2);
    EXPECT_EQ(rec.chars[1].v, TeX_Scale_Fix(20, TEN_PT));
    // 'X' has no packet: skipped without moving. In W the fourth push saved
    // nothing, so its pops restore the third frame's h.
    EXPECT_EQ(rec.chars[2].h, TEN_PT);
    EXPECT_EQ(capture.count("ERROR: VF Stack overflow in Font: vfa"), 1);
}

TEST_F(PageTest, VirtualFontMovesThroughEveryRegister)
{
    // w, x move right; y, z move down; down1..4 sit between x and y in the
    // opcode table, so each group is read by its own base.
    std::vector<unsigned char> packet = {
        148, 8,    'A',   // w1 8: h += w, then A
        147,       'A',   // w0
        153, 4,    'A',   // x1 4
        162, 16,   'A',   // y1 16: v += y
        161,       'A',   // y0
        167, 2,    'A',   // z1 2
        166,       'A',   // z0
    };
    // The character has width 0; the positions checked below lie inside the packet and do not
    // depend on it.
    fonts.add("vfr.vf", Make_VF({{0, "tfa"}}, {{'R', 0, packet}}));
    DVI_Document* document = open({{171, 'R'}}, 10, {{0, "vfr"}});
    ASSERT_NE(document, nullptr);
    RecordingTarget rec;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    ASSERT_EQ(rec.chars.size(), 7u);
    int32_t a = TEN_PT / 2;
    // Amounts in a packet are fractions of the font size: 8 at ten points is 8 * 655360 / 1048576
    // = 5 units. A register is scaled once and added again when reused, so the expected values are
    // multiples such as 2 * w and not a scaled 16, which could round differently for other
    // amounts.
    int32_t w = TeX_Scale_Fix(8, TEN_PT), x = TeX_Scale_Fix(4, TEN_PT);
    int32_t y = TeX_Scale_Fix(16, TEN_PT), z = TeX_Scale_Fix(2, TEN_PT);
    // The fourth A, for example, follows three advances, two moves by w and one by x, and is the
    // first one moved down by y. The horizontal part then grows by one advance a per character
    // while y and z change the vertical part alone.
    std::vector<std::pair<int32_t, int32_t>> expected = {
        {w, 0}, {a + 2 * w, 0}, {2 * a + 2 * w + x, 0}, {3 * a + 2 * w + x, y},
        {4 * a + 2 * w + x, 2 * y}, {5 * a + 2 * w + x, 2 * y + z}, {6 * a + 2 * w + x, 2 * y + 2 * z}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rec.chars[i].h, expected[i].first) << i;
        EXPECT_EQ(rec.chars[i].v, expected[i].second) << i;
    }
}

TEST_F(PageTest, DamagedPagesEndCleanly)
{
    // A page with every kind of command, damaged byte by byte: each
    // version is drawn and walked with every scan type.
    fonts.add("vfa.vf", Make_VF({{0, "tfa"}}, {{'V', HALF_WIDTH_FIX, {141, 'A', 142, 157, 20, 'B', 132, 0, 0, 0, 9, 0, 0, 0, 9}}}));
    DviBuilder p;
    p.op(171).op('A').op(141).op(143).op(9).op('B').op(142).op(172).op('A');
    p.special("color push rgb 1 0 0").special("html:<a href=\"#x\">").op('C');
    p.special("html:</a>").special("background gray 0.5").special("ps: 1 2 moveto");
    for (auto part : {rule(132, 3000, 4000), rule(137, 100, 100)})
        p.bytes.insert(p.bytes.end(), part.begin(), part.end());
    p.op(173).op('V').special("color pop").op(128).op(66).op(133).op(67);
    DVI_Document* document = open({p.bytes, p.bytes}, 10, {{0, "tfa"}, {1, "tfb"}, {2, "vfa"}});
    // There is no check on what the damaged pages look like: the test passes when the drawings and
    // scans come to an end without a crash or a hang.
    ASSERT_NE(document, nullptr);
    std::vector<unsigned char> original = Read_Bytes(document->path);
    MessageCapture capture;
    // A fixed seed and unsigned arithmetic, which wraps around by definition, give the same damage
    // on each run, so a failing round can be repeated.
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        // Starting from the undamaged bytes keeps a round to at most four changed bytes; damage
        // piling up over 300 rounds would soon leave files that no longer open.
        std::vector<unsigned char> damaged = original;
        int changes = 1 + next() % 4;
        for (int c = 0; c < changes; ++c)
            damaged[document->page_offsets[0] + next() % (damaged.size() - document->page_offsets[0])] =
                static_cast<unsigned char>(next() >> 16);
        Write_Bytes(document->path, damaged);
        DVI_Document* again = Open_DVI_Document(document->path, nullptr);
        // Damage can also hit the postamble, and refusing the file is then an accepted result.
        if (!again)
            continue;
        RecordingTarget rec;
        // The page count is read from the reopened document, since a damaged file need not have
        // the two pages that were written.
        for (int page = 0; page < again->page_count; ++page) {
            Redraw_DVI_Page(again, page, 0, 0, 1, 1, rec.target());
            for (int scan = DVI_SCAN_TEXT; scan <= DVI_SCAN_UNICODE; ++scan)
                DVI_Scan_Page(again, page, scan);
        }
    }
}

TEST_F(PageTest, ADamagedPageLeavesTheOthersViewable)
{
    MessageCapture capture;
    DviBuilder p1, p2;
    // The colour is pushed before the illegal opcode. The part of a page in front of the damage
    // still counts: A is drawn, and the push carries over to the second page, where B comes out
    // red.
    p1.special("color push rgb 1 0 0").op(171).op('A').op(250);
    p2.op(171).op('B');
    DVI_Document* document = open({p1.bytes, p2.bytes});
    ASSERT_NE(document, nullptr);
    // The scan at opening reports the page by number and still returns a document; drawing the
    // page later reports the opcode again in different words.
    EXPECT_TRUE(capture.contains("ERROR: page 1: Illegal op-code 250"));
    RecordingTarget rec;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    Redraw_DVI_Page(document, 1, 0, 0, 1, 1, rec.target());
    EXPECT_TRUE(capture.contains("ERROR: Illegal op-code 250(decimal) inside the page"));
    ASSERT_EQ(rec.chars.size(), 2u);
    EXPECT_EQ(rec.chars[1].color, "rgb 1 0 0");
}

TEST_F(PageTest, CacheReturnsTheSameRecordAndRescansRewrittenFiles)
{
    MessageCapture capture;
    DVI_Document* document = open({{171, 'A'}});
    ASSERT_NE(document, nullptr);
    // The state tells how the record was obtained: 0 for a first scan, 3 when the caller passes
    // the document it already has, 2 when it is found in the cache without that, and 1 when the
    // file had changed and was scanned again.
    EXPECT_EQ(document->state, 0);
    // Backslashes separate folders as slashes do; ".dvi" may be left out.
    EXPECT_EQ(Open_DVI_Document(folder.path() + "\\doc", document), document);
    EXPECT_EQ(document->state, 3);
    EXPECT_TRUE(capture.contains("Already opened document: "));
    EXPECT_EQ(Open_DVI_Document(folder.file("doc.dvi"), nullptr), document);
    EXPECT_EQ(document->state, 2);
    EXPECT_TRUE(capture.contains("Activate Cached document: "));
    // A rewrite with two pages is rescanned.
    DVI_Document* again = open({{171, 'A'}, {171, 'B'}});
    // The record is refilled in place, so a pointer kept from before the rewrite stays valid but
    // now describes two pages. Values copied out of it earlier may be out of date.
    EXPECT_EQ(again, document);
    EXPECT_EQ(document->state, 1);
    EXPECT_EQ(document->page_count, 2);
    EXPECT_EQ(Open_DVI_Document(folder.file("absent"), nullptr), nullptr);
}

TEST_F(PageTest, RelativePathsAreJoinedToTheWorkingFolderWhichStaysAsItWas)
{
    DVI_Document* document = open({{171, 'A'}});
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(std::filesystem::current_path(), saved_folder);
    const std::string relative = std::filesystem::relative(folder.file("doc.dvi")).string();
    ASSERT_NE(relative.front(), '/');
    // Getting the same record back shows that the joined path equals the absolute one under which
    // the file was cached; a leading "./" must not lead to a second record.
    EXPECT_EQ(Open_DVI_Document(relative, nullptr), document) << relative;
    EXPECT_EQ(Open_DVI_Document("./" + relative, nullptr), document) << relative;
    EXPECT_EQ(std::filesystem::current_path(), saved_folder);
}

TEST_F(PageTest, EnginePagesTakeFontsColoursAndHeadersFromTheEngine)
{
    // Preamble and two pages as the engine keeps them: no postamble, and a
    // font the pages select but never define.
    DviBuilder b;
    b.preamble();
    EngineStandIn engine;
    // An offset is taken before its page is written, so it points at the page's opening command.
    engine.offsets.push_back(static_cast<int32_t>(b.size()));
    // Opcode 176 selects font 5, which the page data does not define; it is found through the
    // add_font call further down.
    b.bop(1).special("header=engine.pro").op(176).op('A').special("color push rgb 1 0 0").op('B').eop();
    engine.offsets.push_back(static_cast<int32_t>(b.size()));
    b.bop(2).op(176).op('C').special("color pop").op('D').eop();
    engine.bytes = b.bytes;
    engine.count0 = {1, 2};
    // An entry holds the colour stack at the start of its page. The second therefore contains the
    // red that page one pushes and leaves behind, and page two can be drawn first.
    engine.color_stack_text = {"", "Default:rgb 1 0 0"};
    engine.background_text = {"", "gray 0.5"};
    engine.add_font(5, "tfa", 0, TEN_PT, TEN_PT);
    engine.publish(b.num, b.den, b.mag);

    MessageCapture capture;
    DVI_Document* document = Open_DVI_Document("*", nullptr, &engine.link);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->page_count, 2);
    EXPECT_EQ(Open_DVI_Document("*", document, &engine.link), document);
    EXPECT_EQ(document->state, 3);

    RecordingTarget rec;
    // The second page is drawn first on purpose: its colour and background have to come from the
    // engine's texts, and the header, which stands on the other page, has to be picked up as well.
    Redraw_DVI_Page(document, 1, 0, 0, 1, 1, rec.target());
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, rec.target());
    ASSERT_EQ(rec.chars.size(), 4u);
    EXPECT_EQ(rec.chars[0].font, "tfa");
    EXPECT_EQ(rec.chars[0].color, "rgb 1 0 0");   // C continues page 1's red
    EXPECT_EQ(rec.chars[1].color, "Default");
    EXPECT_EQ(rec.chars[3].color, "rgb 1 0 0");   // B
    EXPECT_EQ(rec.chars[3].h, TEN_PT / 2);
    EXPECT_EQ(rec.pages[0].background, "gray 0.5");
    // The first drawing after a restart reads page 0's headers.
    EXPECT_EQ(document->header, "engine.pro");
    EXPECT_EQ(engine.buffer.prescan_marker, 2);
}

TEST_F(PageTest, EngineBackgroundsAreFilledWhereTheyStandAndKeptForTheNextDrawing)
{
    DviBuilder b;
    b.preamble();
    EngineStandIn engine;
    engine.offsets.push_back(static_cast<int32_t>(b.size()));
    b.bop(1).special("background rgb 0 1 0").op(176).op('A').eop();
    engine.offsets.push_back(static_cast<int32_t>(b.size()));
    b.bop(2).op(176).op('A').special("background gray 0.5").eop();
    engine.bytes = b.bytes;
    engine.count0 = {1, 2};
    engine.add_font(5, "tfa", 0, TEN_PT, TEN_PT);
    engine.publish(b.num, b.den, b.mag);
    // The marker is set to the value that the previous test finds after its first drawing, so
    // these drawings start as if that step had been done. The engine is given no background texts
    // here; what the pages show comes from their own specials.
    engine.buffer.prescan_marker = 2;

    MessageCapture capture;
    DVI_Document* document = Open_DVI_Document("*", nullptr, &engine.link);
    ASSERT_NE(document, nullptr);
    RecordingTarget first, second;
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, first.target());
    ASSERT_EQ(first.pages.size(), 1u);
    std::vector<std::string> fills = {"rgb 0 1 0"};
    EXPECT_EQ(first.pages[0].fills, fills);
    // The same page is drawn a second time into a fresh target. The background learnt from the
    // first drawing is now known at the start of the page, so it is handed over there and not
    // filled again.
    Redraw_DVI_Page(document, 0, 0, 0, 1, 1, second.target());
    EXPECT_TRUE(second.pages[0].fills.empty());
    EXPECT_EQ(second.pages[0].background, "rgb 0 1 0");
    // A background after the first character cannot be filled under it.
    RecordingTarget late;
    Redraw_DVI_Page(document, 1, 0, 0, 1, 1, late.target());
    EXPECT_TRUE(late.pages[0].fills.empty());
    EXPECT_TRUE(capture.contains("WARNING: DVIBUF background recovering is unsupported for: gray 0.5"));
}

}  // namespace
