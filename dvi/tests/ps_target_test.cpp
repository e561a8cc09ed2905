// The PostScript draw target in an interpreter with the graphics family,
// whose prolog procedures are stand-ins that leave their operands and
// their own name on the stack, so a test reads what the target asked for.
// Operators the target uses do their real work and leave nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_args.h"
#include "dvi/dvi_special_table.h"
#include "dvi/render/dvi_link_border.h"
#include "dvi/render/dvi_ps_page.h"
#include "dvi/render/dvi_ps_target.h"
#include "dvi/tex_font.h"
#include "build_paths.h"
#include "dvi_builder.h"
#include "font_files.h"
#include "graphics/tests/graphics_kernel.h"
#include "message_capture.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/save.h"

namespace {

using gtest_graphics::RunPS;
using gtest_graphics::Stack;

// Each stand-in leaves its operands and its name. Colour words are the
// document's and live in userdict.
const char* const STAND_INS = R"(
/TeXDict 30 dict def TeXDict begin
/DVIbop {/DVIbop} def /DVIorigin {/DVIorigin} def /eop {/eop} def /DVIshowpage {/DVIshowpage} def
/rectfill* {/rectfill*} def
/fillpage {/fillpage} def
/@beginspecial {/@beginspecial} def /@setspecial {/@setspecial} def
/@endspecial {/@endspecial} def /@hscale {/@hscale} def /@clip {/@clip} def
/ImportPSFile {/ImportPSFile} def /findDVIfont {/findDVIfont} def
end
/TeXcolorrgb {/TeXcolorrgb} def /Red {/Red} def
)";

void write_file(const std::string& path, const DviBuilder& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.bytes.data()),
                                                static_cast<std::streamsize>(b.bytes.size()));
}

class PSTargetTest : public gtest_graphics::GraphicsKernel {
protected:
    // Each test's definitions, and what its documents did, end with it.
    void SetUp() override
    {
        GraphicsKernel::SetUp();
        level = PS_save();
        ASSERT_GE(level, 0);
        ASSERT_EQ(RunPS(STAND_INS), 0);
        ASSERT_TRUE(DVI_PS_Take_Prolog());
        UseRecorder();
        PS_ocount = 0;
    }
    void TearDown() override
    {
        DVI_PS_Forget_Prolog();
        PS_restore(level, 1);
        GraphicsKernel::TearDown();
    }
    int level = -1;
    DVI_PSTargetOptions options;
    DVI_DrawTarget target = DVI_PS_Target(&options);
    MessageCapture messages;
};

TEST_F(PSTargetTest, ColourSpecificationsByForm)
{
    struct Case {
        const char* spec;
        const char* stack;
    } cases[] = {
        {"rgb 1 0 0.5", "1 0 0.5 /TeXcolorrgb"},
        {"Red", "/Red"},
        {"Default", ""},
        {"  \"0.5 0.5 0 setrgbcolor 9", "9"},
        {"rgb 1 (x) file", ""},
    };
    for (const Case& c : cases) {
        PS_ocount = 0;
        DVI_PS_Set_Color(c.spec, &options);
        EXPECT_EQ(Stack(), c.stack) << c.spec;
    }
}

// A header's hooks in userdict run as document content: the bop-hook
// between bop and the origin with the page's numbers, the eop-hook before
// eop in the space the bop-hook left; what they leave on the stack goes.
TEST_F(PSTargetTest, TheHooksRunAsDvipsRunsThem)
{
    ASSERT_EQ(RunPS("userdict /bop-hook { 2 copy 2 array astore userdict /hooked 3 -1 roll put 10 20 translate "
                    "matrix currentmatrix userdict /at-bop 3 -1 roll put /left } put "
                    "userdict /eop-hook { matrix currentmatrix userdict /at-eop 3 -1 roll put /left } put"),
              0);
    DVI_PageStart start;
    start.page = 4;
    start.count0 = 7;
    target.page_start(target.context, start);
    EXPECT_EQ(Stack(), "7 4 /DVIbop /DVIorigin");
    PS_ocount = 0;
    EXPECT_EQ(RunPS("userdict /hooked get aload pop"), 0);
    EXPECT_EQ(Stack(), "7 4");
    PS_ocount = 0;
    // The page moves its own space; the eop-hook runs in the bop-hook's.
    ASSERT_EQ(RunPS("3 3 scale"), 0);
    target.page_end(target.context, 0, 0);
    EXPECT_EQ(Stack(), "/DVIshowpage");
    PS_ocount = 0;
    EXPECT_EQ(RunPS("true 0 1 5 { dup userdict /at-bop get exch get exch userdict /at-eop get exch get eq and } for"),
              0);
    EXPECT_EQ(Stack(), "true");
    PS_ocount = 0;
    ASSERT_EQ(RunPS("userdict /bop-hook undef userdict /eop-hook undef userdict /hooked undef "
                    "userdict /at-bop undef userdict /at-eop undef"),
              0);
}

// The document's PostScript sees TeX's origin (the page's start point) at
// (0, 0), as dvips's does: a literal special's current point counts from
// there, and a header's eop runs in that space as document content before
// the page is shown; what it leaves on the stack goes, and the page's own
// space is as it was.
TEST_F(PSTargetTest, DocumentPostScriptCountsFromTeXsOrigin)
{
    ASSERT_EQ(RunPS("TeXDict /eop { 10 20 transform 2 array astore userdict /at-eop 3 -1 roll put /left } put"), 0);
    // The page's clock starts with it, as a drawn page's does.
    PS_ResetContentTime();
    DVI_PageStart start;
    start.x = 72;
    start.y = 36;
    target.page_start(target.context, start);
    PS_ocount = 0;
    target.postscript(target.context, DVI_PSKind::Literal, "currentpoint userdict /at-special 4 2 roll 2 array astore put",
                      100, 50);
    EXPECT_EQ(RunPS("userdict /at-special get aload pop"), 0);
    EXPECT_EQ(Stack(), "28 14");
    PS_ocount = 0;
    target.page_end(target.context, 0, 0);
    EXPECT_EQ(Stack(), "/DVIshowpage");
    PS_ocount = 0;
    // (10, 20) from TeX's origin is (82, 56) of the page's space.
    EXPECT_EQ(RunPS("userdict /at-eop get aload pop 82 56 transform 3 -1 roll sub abs 0.001 lt 3 1 roll sub abs "
                    "0.001 lt and"),
              0);
    EXPECT_EQ(Stack(), "true");
    PS_ocount = 0;
    ASSERT_EQ(RunPS("userdict /at-special undef userdict /at-eop undef"), 0);
}

TEST_F(PSTargetTest, PagesRulesAndFigures)
{
    DVI_PageStart start;
    start.page = 2;
    start.count0 = 3;
    start.x = 10;
    start.y = 20;
    target.page_start(target.context, start);
    EXPECT_EQ(Stack(), "3 2 /DVIbop /DVIorigin");
    PS_ocount = 0;
    // Rules are drawn by the operators themselves (RulesAreDrawnAsThePrologDrawsThem).
    target.rule(target.context, 1, 2, 3, 4);
    EXPECT_EQ(Stack(), "");
    PS_ocount = 0;
    const std::string figure = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/fig.eps";
    std::ofstream(figure) << "%!PS-Adobe-3.0 EPSF-3.0\n";
    DVI_Figure f;
    f.file = figure.c_str();
    f.x = 5;
    f.y = 6;
    f.values[PSFILE_HSCALE] = 50;
    f.set = (1u << PSFILE_HSCALE) | (1u << PSFILE_CLIP);
    target.figure(target.context, f);
    EXPECT_EQ(Stack(), "/@beginspecial 50 /@hscale /@clip /@setspecial -stringtype- /ImportPSFile /@endspecial");
    PS_ocount = 0;
    target.fill_background(target.context, "rgb 1 1 0");
    EXPECT_EQ(Stack(), "1 1 0 /TeXcolorrgb /fillpage");
    PS_ocount = 0;
    target.postscript(target.context, DVI_PSKind::Literal, "7 8", 1, 2);
    EXPECT_EQ(Stack(), "7 8");
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The definitions from `start` through the "bind def" that ends `last`.
std::string definitions(const std::string& text, const std::string& start, const std::string& last)
{
    const size_t from = text.find(start);
    const size_t end = text.find("bind def", text.find(last, from));
    return from == std::string::npos || end == std::string::npos ? "" : text.substr(from, end + 8 - from);
}

// A rule is what the prolog's rectfill* (over the page setup's rectfill)
// draws: at least a pixel each way, half a pixel right and down, in any
// space the page is in.
TEST_F(PSTargetTest, RulesAreDrawnAsThePrologDrawsThem)
{
    const std::string setup = file_text(std::string(PELLIX_TEXMF_DIR) + "/psrender/psrender.ps");
    const std::string prolog = file_text(std::string(PELLIX_TEXMF_DIR) + "/dvi/dvi.ps");
    const std::string procedures = definitions(setup, "/.rectpath", "/rectfill ") + "\n" +
                                   definitions(prolog, "/rectfill* {", "/rectfill* {");
    ASSERT_NE(procedures.find("/.rectpaths"), std::string::npos);
    ASSERT_NE(procedures.find("/rectfill*"), std::string::npos);
    ASSERT_EQ(RunPS(("/oracle 10 dict def oracle begin " + procedures + " end").c_str()), 0)
        << gtest_graphics::LastErrorName();
    struct Case {
        const char* space;
        double x, y, width, height;
    };
    const Case cases[] = {
        {"", 1, 2, 3, 4},
        {"0.1 0.1 scale", 1, 2, 3, 4},
        {"", 1, 2, 0.25, 4},
        {"", 1, 2, 3, 0.25},
        {"2 0.5 scale 30 rotate", 1, 2, 0.25, 0.25},
        {"-1 1 scale", 7.5, -2, 40, 0.5},
    };
    auto fills = [] {
        std::string drawn;
        for (const std::string& line : RecordingDriver_Log())
            if (line.rfind("Fill", 0) == 0)
                drawn += line + "\n";
        return drawn;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.space) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        RecordingDriver_Clear();
        ASSERT_EQ(RunPS((std::string("gsave ") + c.space).c_str()), 0);
        target.rule(target.context, c.x, c.y, c.width, c.height);
        ASSERT_EQ(RunPS("grestore"), 0);
        const std::string drawn = fills();
        EXPECT_EQ(Stack(), "");
        RecordingDriver_Clear();
        char call[160];
        std::snprintf(call, sizeof call, "gsave %s oracle begin %g %g %g %g rectfill* end grestore", c.space, c.x,
                      c.y, c.width, -c.height);
        ASSERT_EQ(RunPS(call), 0) << gtest_graphics::LastErrorName();
        EXPECT_FALSE(drawn.empty());
        EXPECT_EQ(drawn, fills());
        PS_ocount = 0;
    }
}

// A document that puts its own operators into userdict, or its own
// procedures into TeXDict, never has the renderer run them.
TEST_F(PSTargetTest, TheRendererNeverCallsWhatADocumentDefined)
{
    target.postscript(target.context, DVI_PSKind::Raw,
                      "userdict begin /moveto {/HIJACKED} def /setrgbcolor {/HIJACKED} def "
                      "/gsave {/HIJACKED} def /grestore {/HIJACKED} def /begin {/HIJACKED} def end "
                      "TeXDict /DVIbop {/HIJACKED} put TeXDict /@beginspecial {/HIJACKED} put",
                      0, 0);
    // A dictionary the document leaves open is searched first.
    target.postscript(target.context, DVI_PSKind::Raw, "1 dict begin /eop {/HIJACKED} def /def {/HIJACKED} def", 0, 0);
    PS_ocount = 0;
    DVI_PageStart start;
    start.background = "Red";
    target.page_start(target.context, start);
    target.rule(target.context, 1, 2, 3, 4);
    DVI_Figure f;
    f.file = "fig.eps";
    target.figure(target.context, f);
    target.fill_background(target.context, "Default");
    target.page_end(target.context, 0, 0);
    EXPECT_EQ(Stack().find("HIJACKED"), std::string::npos) << Stack();
}

// A figure that fails is reported with its place, and the special's end
// still runs so that the rest of the page is drawn.
TEST_F(PSTargetTest, AFailingFigureEndsItsSpecialAndIsReported)
{
    ASSERT_EQ(RunPS("TeXDict /ImportPSFile { pop nosuchprocedure } put"), 0);
    ASSERT_TRUE(DVI_PS_Take_Prolog());
    PS_ocount = 0;
    DVI_PageStart start;
    start.page = 4;
    target.page_start(target.context, start);
    PS_ocount = 0;
    const std::string broken = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/broken.eps";
    std::ofstream(broken) << "%!PS-Adobe-3.0 EPSF-3.0\n";
    DVI_Figure f;
    f.file = broken.c_str();
    target.figure(target.context, f);
    EXPECT_NE(Stack().find("/@endspecial"), std::string::npos) << Stack();
    EXPECT_TRUE(messages.contains("ERROR: undefined in the figure " + broken + " on page 5"));
}

// A figure in the document's reach that is not there, or is a PDF page or
// a bitmap (named for pdflatex) or gzipped, is reported as such and not
// run. Outside the reach nothing is told of the file, not even whether it
// is there: a document cannot probe what lies beyond its folders.
TEST_F(PSTargetTest, AFigureThatIsNoPostScriptIsReportedAndNotRun)
{
    const std::string root = std::getenv("PELLIX_TEST_ROOT");
    const std::string folder = root + "/figure-doc";
    const std::string elsewhere = root + "/figure-elsewhere";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(elsewhere);
    for (const std::string& where : {folder, elsewhere}) {
        std::ofstream(where + "/page.pdf") << "%PDF-1.5\n";
        std::ofstream(where + "/photo.png") << "\x89PNG\r\n\x1a\n";
        std::ofstream(where + "/packed.eps.gz") << "\x1f\x8b\x08";
    }
    PS_SafeSetDocumentFolder(folder);
    DVI_PageStart start;
    start.page = 0;  // the first page
    target.page_start(target.context, start);
    struct Case {
        std::string file;
        const char* said;  // nullptr: nothing told of the file
    } cases[] = {
        {folder + "/absent.eps", " is not there on page 1"},
        {folder + "/page.pdf", " is a PDF file, not PostScript on page 1"},
        {folder + "/photo.png", " is a PNG image, not PostScript on page 1"},
        {folder + "/packed.eps.gz", " is a gzip file, not PostScript on page 1"},
        {elsewhere + "/absent.eps", nullptr},
        {elsewhere + "/page.pdf", nullptr},
        {elsewhere + "/photo.png", nullptr},
    };
    for (const Case& c : cases) {
        PS_ocount = 0;
        messages.messages.clear();
        DVI_Figure f;
        f.file = c.file.c_str();
        target.figure(target.context, f);
        if (c.said) {
            EXPECT_EQ(Stack(), "") << c.file;
            EXPECT_TRUE(messages.contains("ERROR: The figure " + c.file + c.said)) << c.file;
        } else {
            for (const std::string& line : messages.messages)
                EXPECT_EQ(line.find("The figure " + c.file), std::string::npos) << line;
        }
    }
    PS_SafeSetDocumentFolder("");
}

// Special texts reach the terminal with their control bytes escaped.
TEST_F(PSTargetTest, MessagesEscapeTheDocumentsControlBytes)
{
    target.postscript(target.context, DVI_PSKind::Raw, "\x1b]0;owned\x07\x1b[2J nosuchprocedure", 0, 0);
    ASSERT_TRUE(messages.contains("the special \\x1B]0;owned\\x07\\x1B[2J nosuchprocedure"));
    for (const std::string& line : messages.messages)
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

TEST_F(PSTargetTest, DocumentPostScriptRunsInTheSafeMode)
{
    const std::string root = std::getenv("PELLIX_TEST_ROOT");
    const std::string outside = root + "/HACKED-dvi-ps-target";
    const std::string outside_text = "(" + outside + ") (w) file closefile";
    target.postscript(target.context, DVI_PSKind::Raw, outside_text.c_str(), 0, 0);
    target.postscript(target.context, DVI_PSKind::Raw, "(echo x) (r) pipefile", 0, 0);
    DVI_PS_Set_Color(("\"" + outside_text).c_str(), &options);
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
    EXPECT_FALSE(PS_SafeMode());
    // Outside document content the interpreter is as it was.
    PS_ocount = 0;
    EXPECT_EQ(RunPS(outside_text.c_str()), 0);
    EXPECT_EQ(access(outside.c_str(), F_OK), 0);
}

// A page whose content ran past the time limit is not waited for again
// when it is drawn again (a repaint): its content is interrupted from the
// start, so the special before the loop no longer runs either; once the
// file changes, the page's content runs again.
TEST_F(PSTargetTest, APageThatRanOutOfTimeIsNotWaitedForAgain)
{
    const std::string path = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/looping.dvi";
    auto write_page = [&path](const std::string& before_loop) {
        DviBuilder b;
        b.preamble();
        b.bop(1);
        b.special("ps: " + before_loop);
        b.special("ps: {} loop");
        b.eop();
        b.postamble();
        write_file(path, b);
    };
    Init_Special_Table();
    write_page("firstmissingword");
    DVI_Document* document = Open_DVI_Document(path, nullptr);
    ASSERT_NE(document, nullptr);
    PS_SetContentTimeLimit(0.2);
    const DVI_PSPageResult first = DVI_PS_Draw_Page(document, 0, 0, 0, 1, 1, &options);
    const DVI_PSPageResult again = DVI_PS_Draw_Page(document, 0, 0, 0, 1, 1, &options);
    EXPECT_TRUE(first.timed_out);
    EXPECT_TRUE(again.timed_out);
    EXPECT_EQ(messages.count("undefined in"), 1);
    // The loop of the first drawing, both specials of the second.
    EXPECT_EQ(messages.count("ERROR: interrupt in"), 3);

    write_page("secondmissingword");
    ASSERT_TRUE(DVI_Rescan_If_Changed(document));
    EXPECT_TRUE(DVI_PS_Draw_Page(document, 0, 0, 0, 1, 1, &options).timed_out);
    PS_SetContentTimeLimit(10);
    EXPECT_EQ(messages.count("undefined in"), 2);
}

// The first page's headers run with every page drawn, and a rewritten
// file's headers replace the old ones on the next page drawn.
TEST_F(PSTargetTest, HeadersFollowTheFileFromPageToPage)
{
    const std::string path = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/headers.dvi";
    auto write_pages = [&path](const std::string& header) {
        DviBuilder b;
        b.preamble();
        b.bop(1);
        b.special("!" + header);
        b.eop();
        b.bop(2);
        b.eop();
        b.postamble();
        write_file(path, b);
    };
    Init_Special_Table();
    write_pages("firstheaderword");
    DVI_Document* document = Open_DVI_Document(path, nullptr);
    ASSERT_NE(document, nullptr);
    for (int page : {0, 1, 1})
        DVI_PS_Draw_Page(document, page, 0, 0, 1, 1, &options);
    EXPECT_EQ(messages.count("firstheaderword"), 3);

    write_pages("secondheaderword");
    ASSERT_TRUE(DVI_Rescan_If_Changed(document));
    DVI_PS_Draw_Page(document, 1, 0, 0, 1, 1, &options);
    EXPECT_EQ(messages.count("secondheaderword"), 1);
    EXPECT_EQ(messages.count("firstheaderword"), 3);
}

// A job of many pages runs the document's headers once, before its first
// page, in a level the pages nest in: what the header defines is there on
// every page, what a page defines still ends with the page, and the job's
// end takes the header's definitions away; a page drawn after the job
// runs the header itself again.
TEST_F(PSTargetTest, AJobRunsTheHeadersOnceForAllItsPages)
{
    const std::string folder = std::string(std::getenv("PELLIX_TEST_ROOT")) + "/document-level";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/level.pro") << "/fromheader { } def\nnothingdefinesthis\n";
    DviBuilder b;
    b.preamble();
    b.bop(1);
    b.special("header=level.pro");
    b.special("ps: fromheader");
    b.special("ps: /frompage { } def");
    b.eop();
    b.bop(2);
    b.special("ps: fromheader");
    b.special("ps: frompage");
    b.eop();
    b.postamble();
    const std::string path = folder + "/level.dvi";
    write_file(path, b);
    Init_Special_Table();
    DVI_Document* document = Open_DVI_Document(path, nullptr);
    ASSERT_NE(document, nullptr);
    {
        const DVI_PS_DocumentLevel job(document);
        for (int page : {0, 1, 1})
            DVI_PS_Draw_Page(document, page, 0, 0, 1, 1, &options);
        EXPECT_EQ(messages.count("undefined in the header level.pro"), 1);
        EXPECT_EQ(messages.count("fromheader on page"), 0);
        EXPECT_EQ(messages.count("frompage on page 2"), 2);
    }
    PS_ocount = 0;
    ASSERT_EQ(RunPS("/fromheader where"), 0);
    EXPECT_EQ(Stack(), "false");
    DVI_PS_Draw_Page(document, 1, 0, 0, 1, 1, &options);
    EXPECT_EQ(messages.count("undefined in the header level.pro"), 2);
    EXPECT_EQ(messages.count("fromheader on page"), 0);
}

// A job binds each of the document's fonts once, before the first page
// that uses it, and keeps the binding for the pages after; its end
// forgets the bindings (the records belong to the document), and a page
// drawn outside a job binds its fonts for itself.
TEST_F(PSTargetTest, AJobBindsEachFontOnceBeforeThePageThatFirstUsesIt)
{
    FontFolder fonts;
    for (const char* name : {"first.tfm", "second.tfm"})
        fonts.add(name, Make_TFM(65, std::vector<int32_t>(26, HALF_WIDTH_FIX)));
    DVI_Set_Font_Locator(FontFolder::locate, &fonts);
    // A square for every character, and a findDVIfont that counts the
    // names it was asked for.
    ASSERT_EQ(RunPS("/E 256 array def 0 1 255 { E exch /.notdef put } for "
                    "/Square << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 1 1] /Encoding E "
                    "/BuildChar { pop pop 1 0 0 0 1 1 setcachedevice 0 0 moveto 1 0 lineto 0 1 lineto fill } >> def "
                    "/x 3 Square makefontID Square exch /FID exch put /asked 4 dict def "
                    "TeXDict /findDVIfont { asked exch 2 copy known { 2 copy get } { 0 } ifelse 1 add put "
                    "Square } put"),
              0) << gtest_graphics::LastErrorName();
    ASSERT_TRUE(DVI_PS_Take_Prolog());
    PS_ocount = 0;
    DviBuilder b;
    b.preamble();
    b.bop(1).font_def({0, "first"}).op(171).op('A').eop();
    b.bop(2).op(171).op('B').eop();
    b.bop(3).font_def({1, "second"}).op(172).op('C').eop();
    b.postamble({{0, "first"}, {1, "second"}});
    TempFolder folder;
    write_file(folder.file("fonts.dvi"), b);
    DVI_Document* document = Open_DVI_Document(folder.file("fonts.dvi"), nullptr);
    ASSERT_NE(document, nullptr);
    auto fills = [] {
        int count = 0;
        for (const std::string& line : RecordingDriver_Log())
            count += line.rfind("Fill", 0) == 0;
        return count;
    };
    {
        const DVI_PS_DocumentLevel job(document);
        for (int page : {0, 1, 2})
            DVI_PS_Draw_Page(document, page, 0, 0, 1, 1, &options);
        EXPECT_EQ(fills(), 3);
        EXPECT_EQ(messages.count("the font"), 0);
        // What the stand-ins left goes.
        PS_ocount = 0;
        ASSERT_EQ(RunPS("asked /first get asked /second get"), 0) << gtest_graphics::LastErrorName();
        EXPECT_EQ(Stack(), "1 1");
        PS_ocount = 0;
    }
    for (const DVI_FontDef& def : document->font_defs)
        EXPECT_EQ(def.font->ps_font, nullptr) << def.name;
    DVI_PS_Draw_Page(document, 0, 0, 0, 1, 1, &options);
    DVI_PS_Draw_Page(document, 0, 0, 0, 1, 1, &options);
    EXPECT_EQ(fills(), 5);
    PS_ocount = 0;
    ASSERT_EQ(RunPS("asked /first get"), 0) << gtest_graphics::LastErrorName();
    EXPECT_EQ(Stack(), "3");
    DVI_Set_Font_Locator(nullptr, nullptr);
}

// An anchor's "pdf" keys are document PostScript: run in the safe mode
// on a stack of their own, and only a /Border of three numbers and a /C of
// three components are taken; anything else is refused with the message
// that names it and the keys.
TEST_F(PSTargetTest, LinkBorderKeysAreCheckedPairs)
{
    struct Case {
        const char* keys;
        bool taken;
        double width;
        bool coloured;
        double rgb[3];
        const char* message;
    } cases[] = {
        {"/Border[0 0 2] /C[1 0 0]", true, 2, true, {1, 0, 0}, ""},
        {"/C [0 0.5 1] /Border [0 0 1.5]", true, 1.5, true, {0, 0.5, 1}, ""},
        {"/Border[0 0 2]", true, 2, false, {0, 0, 0}, ""},
        {"/C[2 -1 0.25] /H /I", true, 0, true, {1, 0, 0.25}, ""},
        {"", true, 0, false, {0, 0, 0}, ""},
        {"/Border 5", false, 0, false, {}, "ERROR: Invalid type of Border: /Border 5"},
        {"/Border[0 0]", false, 0, false, {}, "ERROR: Invalid type of Border: /Border[0 0]"},
        {"/Border[0 0 (w)]", false, 0, false, {}, "ERROR: Invalid number type of Border width: /Border[0 0 (w)]"},
        {"/C[1 0]", false, 0, false, {}, "ERROR: Invalid type of 'C': /C[1 0]"},
        {"/C[1 /x 0]", false, 0, false, {}, "ERROR: Invalid number type of Color component: /C[1 /x 0]"},
        {"/Border", false, 0, false, {}, "ERROR: Invalid pdf-keys: /Border"},
        {"(Border) [0 0 1]", false, 0, false, {}, "ERROR: Invalid pdf-keys: (Border) [0 0 1]"},
        {"/Border [0 0 1 nosuchname", false, 0, false, {}, "ERROR: Invalid pdf-keys: /Border [0 0 1 nosuchname"},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        PS_ocount = 0;
        PS_push_int(7);
        DVI_LinkBorder border;
        border.width = 99;
        EXPECT_EQ(target.link_border(target.context, c.keys, &border), c.taken) << c.keys;
        EXPECT_EQ(Stack(), "7") << "the caller's operands stay: " << c.keys;
        EXPECT_EQ(border.width, c.width) << c.keys;
        EXPECT_EQ(border.coloured, c.coloured) << c.keys;
        for (int k = 0; k < 3 && c.coloured; ++k)
            EXPECT_EQ(border.rgb[k], c.rgb[k]) << c.keys;
        if (*c.message)
            EXPECT_TRUE(capture.contains(c.message)) << c.keys;
        else
            EXPECT_FALSE(capture.contains("pdf-keys")) << c.keys;
    }
}

TEST_F(PSTargetTest, LinkBorderKeysCannotReachBeyondTheirRun)
{
    const std::string root = std::getenv("PELLIX_TEST_ROOT");
    const std::string outside = root + "/HACKED-link-border";
    PS_ocount = 0;
    PS_push_int(1);
    PS_push_int(2);
    DVI_LinkBorder border;
    const std::string keys = "clear (" + outside + ") (w) file closefile /Border[0 0 1]";
    EXPECT_FALSE(target.link_border(target.context, keys.c_str(), &border));
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
    EXPECT_EQ(Stack(), "1 2");
    // What the keys define goes with their restore.
    EXPECT_TRUE(target.link_border(target.context, "/Leftover 1 def", &border));
    EXPECT_NE(RunPS("Leftover"), 0);
}

// The entries an exported link gets: numbers as PDF writes them.
TEST(LinkBorderEntries, NumbersWithoutExponents)
{
    DVI_LinkBorder border;
    border.width = 2;
    EXPECT_EQ(DVI_Link_Border_Entries(border), "/Border[0 0 2]");
    border.coloured = true;
    border.rgb[0] = 1;
    border.rgb[1] = 0.00001;
    border.rgb[2] = 1.0 / 3;
    border.width = 0.5;
    EXPECT_EQ(DVI_Link_Border_Entries(border), "/Border[0 0 0.5] /C[1 0 0.3333]");
}

}  // namespace
