// Documents made by latex that try to reach past their page through what
// the tools write and read: exports carry no action but navigation and no
// markup the document brought; a FIFO beside the document, a page of
// metres and a looping page cost a report, not a hang, a crash or the
// other pages; printed escape sequences reach the terminal escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lokadis/lokadis.h"
#include "tests/program_kit/full_disk.h"
#include "tools/dvirender/tests/document_runs.h"
#include "build_paths.h"

using namespace document_runs;

namespace {

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Width and height of a PNG file, from its header.
std::pair<uint32_t, uint32_t> png_size(const std::string& path)
{
    const std::string bytes = read(path);
    if (bytes.size() < 24)
        return {0, 0};
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    return {word(16), word(20)};
}

// Links of every kind a document can ask for: html: anchors (as
// hyperref's hypertex driver writes them), pdfmark annotations (its dvips
// driver), a replacement of the writer's link procedure, an outline title
// and raw SVG with a script.
const char* const kHostileLinks =
    "\\special{ps: userdict /PDF.HyperShell {pop pop pop pop pop (/A << /S /JavaScript /JS (app.alert 1) >>) true} put}"
    "\\special{html:<a name=\"d1\">}Start\\special{html:</a>}\n\n"
    "\\special{html:<a href=\"javascript:app.alert(2)\">}script\\special{html:</a>}\n\n"
    "\\special{html:<a href=\"file:///etc/passwd\">}file\\special{html:</a>}\n\n"
    "\\special{html:<a href='http://example.org/\"onmouseover=\"alert(3)'>}quote\\special{html:</a>}\n\n"
    "\\special{html:<a href=\"http://example.org/\">}web\\special{html:</a>}\n\n"
    "\\special{ps: [ /Rect [0 0 50 50] /Action << /S /Launch /F (/usr/bin/xterm) >> /Subtype /Link /ANN pdfmark}"
    "\\special{ps: [ /Rect [0 0 50 50] /Action << /S /URI /URI (javascript:alert 4) >> /Subtype /Link /ANN pdfmark}"
    "\\special{ps: [ /Title (<script>alert 5</script>) /Dest /d1 /OUT pdfmark}"
    "\\special{svg:<script>alert(6)</script><g onload=\"alert(7)\"><rect width=\"1\" height=\"1\"/></g>}"
    "Text.";

// What a viewer would run or follow in HTML or SVG: script elements,
// event attributes, and links whose scheme is not a web or mail address.
// Empty when there is none.
std::string injected_markup(const std::string& path)
{
    const Result r = run({"python3", "-c",
                          "import sys, html.parser\n"
                          "class P(html.parser.HTMLParser):\n"
                          "  def handle_starttag(self, tag, attrs):\n"
                          "    if tag.split(':')[-1] in ('script', 'foreignobject', 'iframe'): print('element', tag)\n"
                          "    for k, v in attrs:\n"
                          "      v = (v or '').strip().lower()\n"
                          "      if k.split(':')[-1].startswith('on'): print('attribute', k)\n"
                          "      if k.split(':')[-1] == 'href' and ':' in v.split('/')[0] and "
                          "not v.startswith(('http:', 'https:', 'mailto:')): print('link', v)\n"
                          "P().feed(open(sys.argv[1], encoding='utf-8', errors='replace').read())\n",
                          path});
    return r.exit_code == 0 ? r.output : "python3 failed: " + r.output;
}

using HostileDocuments = document_runs::DocumentTest;

TEST_F(HostileDocuments, ExportedPdfHasNavigationLinksOnly)
{
    const std::string dvi = latex("links", kHostileLinks);
    const std::string pdf = home() + "/links.pdf";
    const Result exported = run({DVIEXPORT_PATH, dvi, "-o", pdf});
    ASSERT_EQ(exported.exit_code, 0) << exported.output;
    const Result qdf = run({"qpdf", "--qdf", "--object-streams=disable", pdf, home() + "/links-qdf.pdf"});
    ASSERT_EQ(qdf.exit_code, 0) << qdf.output;
    const std::string text = read(home() + "/links-qdf.pdf");
    EXPECT_NE(text.find("/URI (http://example.org/)"), std::string::npos) << text.substr(0, 4000);
    for (const char* action : {"JavaScript", "/JS (", "/Launch", "javascript:", "file:", "/AA <<"})
        EXPECT_EQ(text.find(action), std::string::npos) << action;
}

TEST_F(HostileDocuments, ExportedSvgAndHtmlHoldNoInjectedMarkup)
{
    const std::string dvi = latex("markup", kHostileLinks);
    for (const char* out : {"markup.svg", "markup.html"}) {
        const Result exported = run({DVIEXPORT_PATH, dvi, "-o", home() + "/" + out});
        ASSERT_EQ(exported.exit_code, 0) << out << ": " << exported.output;
    }
    const std::vector<std::string> files = {"markup.svg", "markup_toc.html", "markup.html"};
    for (const std::string& name : files) {
        ASSERT_TRUE(std::filesystem::exists(home() + "/" + name)) << name;
        EXPECT_EQ(injected_markup(home() + "/" + name), "") << name;
    }
    // The drawing of the svg special stays, and the outline keeps its title as text.
    EXPECT_NE(read(home() + "/markup.svg").find("<g><rect width=\"1\" height=\"1\"/></g>"), std::string::npos);
    EXPECT_NE(read(home() + "/markup_toc.html").find("&lt;script&gt;alert 5&lt;/script&gt;"), std::string::npos)
        << read(home() + "/markup_toc.html");
}

// A FIFO beside the document, named as a figure, a header and a file to
// run, and devices: refused at once, the page drawn.
TEST_F(HostileDocuments, OnlyRegularFilesAreOpened)
{
    for (const char* fifo : {"fifo.eps", "fifo.pro", "fifo.ps"})
        ASSERT_EQ(mkfifo((home() + "/" + fifo).c_str(), 0600), 0) << fifo;
    const std::string dvi = latex("fifo", "\\special{header=fifo.pro}Text \\special{psfile=fifo.eps}"
                                          "\\special{ps: (fifo.ps) run}\\special{ps: (/dev/zero) (r) file}"
                                          "\\special{ps: (fifo.ps) (w) file} after.");
    const std::string png = home() + "/fifo.png";
    const auto start = std::chrono::steady_clock::now();
    const Result r = run({DVIRENDER_PATH, "-r", "72", "-o", png, dvi}, {}, std::chrono::seconds(60));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "the renderer hung";
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_GT(ink_of_png(png), 0) << r.output;
    EXPECT_NE(r.output.find("undefinedfilename"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("time limit"), std::string::npos) << r.output;
}

// The page files of both renderers are written as an export is: a link
// named like a page is replaced by the page, and the file it leads to
// stays as it was.
TEST_F(HostileDocuments, PagesReplaceALinkNamedLikeThemNeverItsFile)
{
    const std::string dvi = latex("linked", "One.\\newpage Two.");
    const std::string ps = home() + "/linked.ps";
    std::ofstream(ps) << "%!PS\n100 100 200 200 rectfill showpage\n300 300 100 100 rectfill showpage\n";
    const std::string aimed_at = home() + "/private.txt";
    const struct {
        const char* program;
        std::string in;
    } runs[] = {{DVIRENDER_PATH, dvi}, {PSRENDER_PATH, ps}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.program);
        std::ofstream(aimed_at) << "private\n";
        for (const char* page : {"/linked-1.png", "/linked-2.png"}) {
            std::filesystem::remove(home() + page);
            ASSERT_EQ(symlink(aimed_at.c_str(), (home() + page).c_str()), 0);
        }
        const Result ran = run({r.program, "-r", "36", "-p", "all", "-o", home() + "/linked-%d.png", r.in});
        EXPECT_EQ(ran.exit_code, 0) << ran.output;
        EXPECT_EQ(read(aimed_at), "private\n");
        for (const char* page : {"/linked-1.png", "/linked-2.png"}) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(home() + page))) << page;
            EXPECT_GT(ink_of_png(home() + page), 0) << page;
        }
    }
}

// A run onto a disk that fills up on its way writes none of its pages and
// says why, naming the full disk as every writer of the suite names it;
// the pages of an earlier run stay as they were. PNG pages are written
// through libpng, whose failed write ends in its own error jump.
TEST_F(HostileDocuments, ARunOntoAFullDiskKeepsTheEarlierPages)
{
    const std::string dvi = latex("filled", "One.\\newpage Two.");
    const std::string ps = home() + "/filled.ps";
    std::ofstream(ps) << "%!PS\n100 100 200 200 rectfill showpage\n300 300 100 100 rectfill showpage\n";
    const std::string folder = home() + "/full";
    const struct {
        std::string program, in, extension;
        const char* resolution;  // enough for a page not to fit in the room left
    } runs[] = {
        {DVIRENDER_PATH, dvi, "ppm", "72"},
        {PSRENDER_PATH, ps, "ppm", "72"},
        {DVIRENDER_PATH, dvi, "png", "300"},
        {PSRENDER_PATH, ps, "png", "300"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.program + " " + r.extension);
        const std::map<std::string, std::string> earlier{{"page-1." + r.extension, "earlier page 1\n"},
                                                         {"page-2." + r.extension, "earlier page 2\n"}};
        pellix::platform::ProcessOptions options;
        options.working_dir = home();
        options.extra_env = {"PATH=" + std::string(MAKLET_DIR) + ":" + std::getenv("PATH"),
                             "TEXMFVAR=" + home() + "/texmf-var"};
        std::string why;
        const std::vector<std::string> argv{r.program, "-r", r.resolution, "-p", "all",
                                            "-o", folder + "/page-%d." + r.extension, r.in};
        const auto ran = pellix::testing::Run_On_A_Full_Disk(folder, earlier, 8192, argv, options, &why);
        if (!ran) GTEST_SKIP() << why;
        EXPECT_EQ(ran->exit_code, 1) << ran->output;
        EXPECT_NE(ran->output.find("cannot write " + folder + "/page-"), std::string::npos) << ran->output;
        EXPECT_NE(ran->output.find("disk full (No space left on device)"), std::string::npos) << ran->output;
        EXPECT_EQ(ran->after, earlier);
    }
}

// A papersize of metres is not taken; one that fits the side limit but
// not the memory at the resolution asked for is drawn on US Letter.
TEST_F(HostileDocuments, AbsurdPaperSizesAreNotAllocated)
{
    const struct {
        const char* name;
        const char* size;
        const char* report;
    } cases[] = {
        {"paper-metres", "100000in,100000in", "larger than 200 inches a side"},
        {"paper-memory", "199in,199in", "takes more memory than the limit"},
    };
    for (const auto& c : cases) {
        const std::string dvi = latex(c.name, std::string("\\special{papersize=") + c.size + "}Text.");
        const std::string png = home() + "/" + c.name + ".png";
        const Result r = run({DVIRENDER_PATH, "-r", "300", "-o", png, dvi});
        EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(c.report), std::string::npos) << c.name << ": " << r.output;
        const auto size = png_size(png);
        EXPECT_EQ(size.first, 2550u) << c.name;  // 8.5 in at 300 dpi
        EXPECT_EQ(size.second, 3300u) << c.name;
    }
}

// Arrays of 40 MB under a limit of 16 MB, and a sparse header of
// 100 MB: neither is allocated or read, the page is drawn and both are
// reported.
TEST_F(HostileDocuments, MemoryAndHeadersAreBounded)
{
    LKDetValue("PostScript", "ContentMemoryLimit", "16");
    {
        std::ofstream(home() + "/sparse.pro");
    }
    std::filesystem::resize_file(home() + "/sparse.pro", 100 << 20);
    const std::string dvi = latex("memory", "\\special{header=sparse.pro}Text \\special{ps: [ 40 { 65535 array } repeat ] pop} after.");
    const std::string png = home() + "/memory.png";
    const Result r = run({DVIRENDER_PATH, "-r", "72", "-o", png, dvi});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_GT(ink_of_png(png), 0) << r.output;
    EXPECT_NE(r.output.find("The header file sparse.pro is larger than 64 MB: not read"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("asks for more memory than the limit of 16 MB"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("VMerror"), std::string::npos) << r.output;
    LKDetValue("PostScript", "ContentMemoryLimit", "");
}

// The second of three pages loops: every page is written, the export
// fails naming that page.
TEST_F(HostileDocuments, DviexportWritesEveryPageAroundALoopingOne)
{
    const std::string dvi = latex("looping", "One.\\newpage Two \\special{ps: {} loop} two.\\newpage Three.");
    const std::string pdf = home() + "/looping.pdf";
    const Result r = run({DVIEXPORT_PATH, dvi, "-o", pdf});
    EXPECT_EQ(r.exit_code, 3) << r.output;
    EXPECT_NE(r.output.find("page 2:"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("page 1:"), std::string::npos) << r.output;
    const Result pages = run({"qpdf", "--show-npages", pdf});
    EXPECT_EQ(pages.output, "3\n") << pages.output;
}

TEST_F(HostileDocuments, PrintedEscapeSequencesReachTheTerminalEscaped)
{
    const std::string dvi =
        latex("print-escape", "Text \\special{ps: (^^[]0;owned^^G^^[[2J) print flush}.", "-8bit");
    const Result r = run({DVIRENDER_PATH, "-r", "72", "-o", home() + "/print-escape.png", dvi});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
}

}  // namespace
