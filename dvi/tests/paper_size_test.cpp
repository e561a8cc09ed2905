// The paper of a DVI document: TeX dimensions of papersize specials in
// points, and which special of a made-up file counts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dvi/dvi_paper_size.h"
#include "dvi/dvi_reader.h"
#include "dvi_builder.h"
#include "lokadis/lokadis.h"
#include "message_capture.h"
#include "peer_support.h"

TEST(PaperDimension, UnitsAndRefusedTexts)
{
    struct Case {
        const char* text;
        bool ok;
        double points;
    } cases[] = {
        {"614.295pt", true, 612.0},   {"794.96999pt", true, 792.0},  {"210mm", true, 595.2756},
        {"29.7cm", true, 841.8898},   {"8.5truein", true, 612.0},    {"72bp", true, 72.0},
        {"1pc", true, 11.9552},       {"65536sp", true, 0.99626},    {"12", false, 0},
        {"-3pt", false, 0},           {"3ptx", false, 0},            {"", false, 0},
        {"1e9in", false, 0},
    };
    for (const Case& c : cases) {
        double points = 0;
        EXPECT_EQ(Paper_Dimension(c.text, &points), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(points, c.points, 0.001) << c.text;
        }
    }
}

namespace {

// A two-page file whose pages carry the given specials, scanned as the
// programs open it.
class PaperOfDocument : public ::testing::Test {
protected:
    PaperSize paper_of(const std::vector<std::string>& first_page, const std::vector<std::string>& second_page)
    {
        open_pages({first_page, second_page});
        return Paper_SizeOf(&document);
    }

    // A file of pages with these specials each, scanned into `document`.
    void open_pages(const std::vector<std::vector<std::string>>& pages)
    {
        DviBuilder dvi;
        dvi.preamble();
        for (const std::vector<std::string>& specials : pages) {
            dvi.bop(1);
            for (const std::string& text : specials)
                dvi.special(text);
            dvi.eop();
        }
        dvi.postamble();
        // Written beside and moved into place, as TeX's output is
        // replaced: each version is a file of its own.
        path = folder.file("paper.dvi");
        Write_Bytes(path + ".new", dvi.bytes);
        std::filesystem::rename(path + ".new", path);
        document = DVI_Document{};
        document.path = path;
        const int fd = open(path.c_str(), O_RDONLY);
        EXPECT_EQ(DVI_Prescan(&document, fd), 1);
        close(fd);
    }

    TempFolder folder;
    std::string path;
    DVI_Document document;
    MessageCapture capture;
};

// The last papersize special of the first page counts; without one the
// document is on the installation's paper.
TEST_F(PaperOfDocument, TheLastPapersizeOfTheFirstPageCounts)
{
    const PaperSize installation = Installation_Paper();
    struct Case {
        std::vector<std::string> first, second;
        double width, height;
    } cases[] = {
        {{"papersize=421.10078pt,597.50787pt"}, {}, 419.53, 595.28},
        {{"papersize=8.5in,11in", "header=x.pro", " papersize=148mm,210mm"}, {}, 419.53, 595.28},
        {{}, {"papersize=148mm,210mm"}, installation.width, installation.height},
        {{"papersize=148mm"}, {}, installation.width, installation.height},
        {{"papersize=wide,tall"}, {}, installation.width, installation.height},
    };
    for (const Case& c : cases) {
        const PaperSize paper = paper_of(c.first, c.second);
        EXPECT_NEAR(paper.width, c.width, 0.01) << ::testing::PrintToString(c.first);
        EXPECT_NEAR(paper.height, c.height, 0.01) << ::testing::PrintToString(c.first);
    }
}

TEST_F(PaperOfDocument, AFileRewrittenSinceTheScanIsNotReadAtItsOldOffsets)
{
    ASSERT_NEAR(paper_of({"papersize=210mm,297mm"}, {}).width, 595.28, 0.01);
    const DVI_Document scanned = document;
    // The same layout with another paper: the old offsets would find it.
    paper_of({"papersize=148mm,210mm"}, {});
    const PaperSize paper = Paper_SizeOf(&scanned);
    EXPECT_EQ(paper.width, Installation_Paper().width);
    EXPECT_EQ(paper.height, Installation_Paper().height);
}

// The paper a "ps:" special asks for with setpagedevice, as standalone's
// pages do; other specials, and PostScript that only names a PageSize,
// ask for none.
TEST(PaperAskedBySpecial, PageSizesOfPostScriptThatSetsThePageDevice)
{
    struct Case {
        const char* special;
        bool asked;
        double width, height;
    } cases[] = {
        {"ps::%%PageBoundingBox: 0 0 114 58\n%%BeginPageSetup\n<< /PageSize [113.784 57.09125] >> setpagedevice\n"
         "0 0 bop\n%%EndPageSetup", true, 113.784, 57.09125},
        {"ps: << /PageSize [ 200 100 ] >> setpagedevice", true, 200, 100},
        {" ps::<</PageSize[300 400]/ImagingBBox null>>setpagedevice", true, 300, 400},
        {"ps::<< /PageSize [10 20] >> setpagedevice << /PageSize [30 40] >> setpagedevice", true, 30, 40},
        {"\" << /PageSize [200 100] >> setpagedevice", false, 0, 0},
        {"! << /PageSize [200 100] >> setpagedevice", false, 0, 0},
        {"ps::/PageSize [200 100] def", false, 0, 0},
        {"ps::setpagedevice << /PageSize [200 100] >> pop", false, 0, 0},
        {"ps::<< /PageSize [200] >> setpagedevice", false, 0, 0},
        {"ps::<< /PageSize [-5 100] >> setpagedevice", false, 0, 0},
        {"ps::<< /PageSize [20000 100] >> setpagedevice", false, 0, 0},
        {"papersize=200bp,100bp", false, 0, 0},
    };
    MessageCapture capture;
    for (const Case& c : cases) {
        PaperSize size{1, 1};
        EXPECT_EQ(Paper_AskedBySpecial(c.special, &size), c.asked) << c.special;
        if (c.asked) {
            EXPECT_NEAR(size.width, c.width, 1e-6) << c.special;
            EXPECT_NEAR(size.height, c.height, 1e-6) << c.special;
        }
    }
}

// A page size asked for holds on the pages after it until another page
// asks for one, as on gs; the pages before the first ask for none.
TEST_F(PaperOfDocument, APageSizeAskedForHoldsUntilAnotherIs)
{
    open_pages({{"papersize=300bp,400bp"},
                {},
                {"ps::<< /PageSize [200 100] >> setpagedevice 0 0 bop"},
                {},
                {"ps::<< /PageSize [150 150] >> setpagedevice 0 0 bop"}});
    const struct {
        bool asked;
        double width, height;
    } expected[] = {{false, 0, 0}, {false, 0, 0}, {true, 200, 100}, {true, 200, 100}, {true, 150, 150}};
    // Asked for out of order, as a reader turns pages: the answer is the
    // page's own each time.
    for (int page : {4, 1, 3, 0, 2, 3}) {
        PaperSize size;
        EXPECT_EQ(Paper_AskedByPages(&document, page, &size), expected[page].asked) << page;
        if (expected[page].asked) {
            EXPECT_EQ(size.width, expected[page].width) << page;
            EXPECT_EQ(size.height, expected[page].height) << page;
        }
    }
    PaperSize size;
    EXPECT_FALSE(Paper_AskedByPages(&document, 5, &size));
    EXPECT_FALSE(Paper_AskedByPages(&document, -1, &size));

    // Another file in its place, the same pages asking for other paper:
    // nothing remembered from the first is answered.
    DVI_Document before = document;
    open_pages({{}, {}, {"ps::<< /PageSize [80 90] >> setpagedevice 0 0 bop"}, {}, {}});
    before.change_stamp = document.change_stamp;
    before.page_offsets = document.page_offsets;
    ASSERT_TRUE(Paper_AskedByPages(&before, 4, &size));
    EXPECT_EQ(size.width, 80);
    EXPECT_EQ(size.height, 90);
}

// The installation's paper is the first one dvips' config.ps defines, in
// the file itself or in one it includes where the include stands, as
// `tlmgr paper` writes them; US Letter when none is defined.
TEST(InstallationPaper, TheFirstPaperOfDvipsConfiguration)
{
    TempFolder tree;
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config_home, nullptr);
    std::filesystem::create_directories(std::string(config_home) + "/Pellix");
    std::ofstream(std::string(config_home) + "/Pellix/texmf.ini") << "[LKD]\ndvips=" << tree.path() << "//\n";
    LKDFind("!Finish");
    struct Case {
        const char* name;
        const char* config;
        const char* included;
        double width, height;
    } cases[] = {
        {"included first", "% paper\ncconfig-paper.ps\n@ letter 8.5in 11in\n",
         "@ a5 148mm 210mm\n@+ ! %%DocumentPaperSizes: a5\n@ a4 210mm 297mm\n", 419.53, 595.28},
        {"before the include", "@ legal 8.5in 14in\nc config-paper.ps\n", "@ a5 148mm 210mm\n", 612, 1008},
        {"unsized entries skipped", "@ unknown 0in 0in\n@ a4 210mm 297mm\n", "", 595.28, 841.89},
        {"none", "% nothing\nR 600 600\n", "", 612, 792},
        {"an include of itself", "cconfig.ps\n", "", 612, 792},
    };
    for (const Case& c : cases) {
        std::ofstream(tree.file("config.ps")) << c.config;
        std::ofstream(tree.file("config-paper.ps")) << c.included;
        const PaperSize paper = Installation_Paper();
        EXPECT_NEAR(paper.width, c.width, 0.01) << c.name;
        EXPECT_NEAR(paper.height, c.height, 0.01) << c.name;
    }
    std::filesystem::remove(std::string(config_home) + "/Pellix/texmf.ini");
    LKDFind("!Finish");
}

}  // namespace
