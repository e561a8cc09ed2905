// DVI files made here by TeX Live's latex and tex, read by the reader and
// by dviinfo, and compared with what dvitype reports of the same files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "dvi/dvi_export.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_reader.h"
#include "dvi/tex_font.h"
#include "engine_standin.h"
#include "message_capture.h"
#include "peer_support.h"
#include "build_paths.h"

namespace {

// Plain TeX, 300 pages: negative page numbers first, \count1 set on every
// page, a special on every page and one longer than 255 bytes (xxx4).
const char* const LONG_DOCUMENT = R"(\count1=0 \pageno=-1
\output={\global\advance\count1 by 7 \shipout\box255 \advancepageno}
\def\onepage{\special{page:\the\pageno}Page \the\pageno\par\vfill\eject
  \ifnum\pageno=-3 \global\pageno=1 \fi}
\def\longspecial{\special{long:XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX%
XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX%
XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX}}
\longspecial
\newcount\n \n=0
\loop \onepage \advance\n by 1 \ifnum\n<300 \repeat
\bye
)";

// The name is TeX's job name, and so the DVI file's, and also the suffix of the test's name, which
// GoogleTest limits to letters, digits and underscores.
struct DviCase {
    const char* name;
};

// Every DVI file is made once for the whole suite.
class PeerDvis : public PeerDocumentFolder {
public:
    // The first caller runs TeX for all the documents; later cases in the same process reuse the
    // finished files.
    static PeerDvis& get()
    {
        static PeerDvis instance;
        return instance;
    }

private:
    PeerDvis()
    {
        latex({Kpsewhich("sample2e.tex")});
        latex({Kpsewhich("small2e.tex")});
        // This is the same source as the first run, so it needs a job name of its own to keep from
        // overwriting sample2e.dvi.
        latex({"-src-specials", "-jobname=srcsample", Kpsewhich("sample2e.tex")});
        tex({"\\input story \\bye"});
        Write_Text(folder.file("long300.tex"), LONG_DOCUMENT);
        tex({"long300.tex"});
    }
};

// What dvitype's printed report says about one file, parsed line by line, as the independent side
// of each comparison.
struct DvitypeFacts {
    uint32_t num = 0, den = 0;
    int32_t mag = 0;
    struct Page {
        int64_t offset;
        std::vector<int32_t> counts;
    };
    std::vector<Page> pages;
    // Filled from the fntdef lines only. A font defined more than once keeps its last definition.
    std::map<int, std::pair<std::string, int32_t>> font_defs;  // number -> name, scale
    // Kept in the order dvitype prints them, since the font lines of dviinfo are matched against
    // them by position.
    std::vector<int> postamble_fonts;
    std::vector<std::pair<int64_t, std::string>> specials;
    std::vector<std::string> page_lines;  // from the first bop to the postamble
};

// Runs dvitype and sorts its lines into facts by pattern. A line that fits no pattern is skipped,
// so a changed wording in dvitype shows up as missing facts in the tests, not as an error here.
DvitypeFacts run_dvitype(const std::string& dvi)
{
    // A start page pattern of ten parts makes dvitype show all ten counts.
    ProgramRun run =
        Run_Program({"dvitype", "-output-level=1", "-page-start=*.*.*.*.*.*.*.*.*.*", dvi});
    // A non-fatal check, because GoogleTest's ASSERT macros work only in functions that return
    // void.
    EXPECT_EQ(run.exit_code, 0) << dvi;
    DvitypeFacts facts;
    static const std::regex ratio(R"(^numerator/denominator=(\d+)/(\d+))");
    static const std::regex magnification(R"(^magnification=(\d+);)");
    static const std::regex page(R"(^(\d+): beginning of page (-?\d+(?:\.-?\d+)*)\s*$)");
    static const std::regex fntdef(R"(^\d+: fntdef\d (\d+): (\S+)---loaded at size (\d+) DVI units)");
    static const std::regex postamble_font(R"(^Font (\d+): (\S+))");
    // The greedy match runs to the last quote of the line, so a special that contains apostrophes
    // is kept whole.
    static const std::regex special(R"(^(\d+): xxx '(.*)'\s*$)");
    bool in_pages = false;
    for (const std::string& line : Split_Lines(run.output)) {
        std::smatch m;
        // Cleared before the line can be appended below, while a page's first line sets the flag
        // before that, so page_lines starts with the first bop and leaves out the postamble's
        // heading.
        if (line.starts_with("Postamble starts"))
            in_pages = false;
        if (std::regex_search(line, m, ratio)) {
            facts.num = std::stoul(m[1]);
            facts.den = std::stoul(m[2]);
        } else if (std::regex_search(line, m, magnification)) {
            facts.mag = std::stoi(m[1]);
        } else if (std::regex_match(line, m, page)) {
            in_pages = true;
            DvitypeFacts::Page p{std::stoll(m[1]), {}};
            // The sign stays with its number when the text is split at the dots: the first page of
            // long300 reads -1.7.0.0.0.0.0.0.0.0 and gives -1, 7 and eight zeros.
            std::stringstream counts(m[2]);
            std::string count;
            while (std::getline(counts, count, '.'))
                p.counts.push_back(std::stoi(count));
            facts.pages.push_back(p);
        } else if (std::regex_search(line, m, fntdef)) {
            facts.font_defs[std::stoi(m[1])] = {m[2], std::stoi(m[3])};
        } else if (std::regex_search(line, m, postamble_font)) {
            facts.postamble_fonts.push_back(std::stoi(m[1]));
        } else if (std::regex_match(line, m, special)) {
            facts.specials.emplace_back(std::stoll(m[1]), m[2]);
        }
        if (in_pages)
            facts.page_lines.push_back(line);
    }
    return facts;
}

// dvitype shows bytes outside printable ASCII as '?'.
std::string as_dvitype_shows(const std::string& text)
{
    // Works byte by byte and keeps the length: codes 32 to 126 stay, and a two-byte UTF-8
    // character becomes two question marks.
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    return shown;
}

// Each case reads one file twice, with the reader into `document` and with dvitype into `facts`,
// and the tests compare the two.
class DviPeerTest : public ::testing::TestWithParam<DviCase> {
protected:
    void SetUp() override
    {
        path = PeerDvis::get().path(GetParam().name);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // file that exists and was prescanned.
        ASSERT_FALSE(Read_Bytes(path).empty()) << "TeX made no " << path;
        document.path = path;
        int fd = open(path.c_str(), O_RDONLY);
        ASSERT_EQ(DVI_Prescan(&document, fd), 1);
        close(fd);
        facts = run_dvitype(path);
    }
    // The pool belongs to no single document, so it is emptied here to keep one case's fonts out
    // of the next.
    void TearDown() override { DVI_Font_Pool_Clear(); }

    std::string path;
    DVI_Document document;
    DvitypeFacts facts;
    MessageCapture capture;
};

// The tool prints a line with the page total, then one line per page, then one per font of the
// postamble. The label words are read only to step over them; the numbers are what is compared.
TEST_P(DviPeerTest, DviinfoAgreesWithDvitype)
{
    ProgramRun run = Run_Program({std::string(PELLIX_BINARY_DIR) + "/tools/dviinfo/dviinfo", path});
    ASSERT_EQ(run.exit_code, 0);
    std::vector<std::string> lines = Split_Lines(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "pages " + std::to_string(facts.pages.size()));
    // Fatal because the loops below index by position: with 300 pages the font lines start at
    // lines[301].
    ASSERT_EQ(lines.size(), 1 + facts.pages.size() + facts.postamble_fonts.size());
    for (size_t k = 0; k < facts.pages.size(); ++k) {
        std::istringstream line(lines[1 + k]);
        std::string word_page, word_bop, word_count;
        size_t number;
        int64_t offset;
        line >> word_page >> number >> word_bop >> offset >> word_count;
        EXPECT_EQ(number, k + 1);
        EXPECT_EQ(offset, facts.pages[k].offset) << lines[1 + k];
        std::vector<int32_t> counts(10);
        for (int32_t& c : counts)
            line >> c;
        // Extraction fails for good at the first missing or malformed number, so this one check
        // covers the offset and all ten counts.
        ASSERT_FALSE(line.fail()) << lines[1 + k];
        EXPECT_EQ(counts, facts.pages[k].counts) << lines[1 + k];
    }
    for (size_t i = 0; i < facts.postamble_fonts.size(); ++i) {
        std::istringstream line(lines[1 + facts.pages.size() + i]);
        std::string word_font, name, word_checksum, word_scale, word_design;
        int number;
        uint32_t checksum;
        int32_t scale, design;
        line >> word_font >> number >> name >> word_checksum >> checksum >> word_scale >> scale >>
            word_design >> design;
        ASSERT_FALSE(line.fail());
        EXPECT_EQ(number, facts.postamble_fonts[i]);
        // Checked first because operator[] on the map would quietly insert an empty entry for an
        // unknown number.
        ASSERT_TRUE(facts.font_defs.count(number));
        EXPECT_EQ(name, facts.font_defs[number].first);
        EXPECT_EQ(scale, facts.font_defs[number].second);
        // The checksum TeX copied from the font's TFM file.
        TeXFont tfm;
        // The TFM file is a third witness, independent of both dviinfo and dvitype, for the values
        // TeX copied into the DVI file.
        ASSERT_EQ(Load_TFM(&tfm, Kpsewhich(name + ".tfm")), 1) << name;
        EXPECT_EQ(checksum, tfm.checksum) << name;
        EXPECT_EQ(design, tfm.design_size) << name;
    }
}

TEST_P(DviPeerTest, PreambleAndPageIndexAgreeWithDvitype)
{
    EXPECT_EQ(document.num, facts.num);
    EXPECT_EQ(document.den, facts.den);
    EXPECT_EQ(document.mag, facts.mag);
    ASSERT_EQ(static_cast<size_t>(document.page_count), facts.pages.size());
    for (size_t k = 0; k < facts.pages.size(); ++k) {
        EXPECT_EQ(document.page_offsets[k], facts.pages[k].offset);
        // The reader's index holds just the first of the ten counts. long300 covers negative
        // values here, as its numbering starts at -1.
        EXPECT_EQ(document.page_count0[k], facts.pages[k].counts[0]);
    }
}

// Each special is read in two ways, by walking the pages and again by its offset alone. Both texts
// must be the same, and must match dvitype's once unprintable bytes are replaced.
TEST_P(DviPeerTest, EverySpecialReadsBackAsDvitypeShowsIt)
{
    std::vector<std::pair<int64_t, std::string>> found;
    int fd = open(path.c_str(), O_RDONLY);
    DVI_PageWalk walk;
    walk.on_special = [&](int64_t offset, const std::string& text) { found.emplace_back(offset, text); };
    for (int page = 0; page < document.page_count; ++page) {
        DVI_Source source;
        DVI_Source_Open_File(&source, fd, document.page_offsets[page]);
        std::string error;
        ASSERT_TRUE(DVI_Walk_Page(&source, walk, &error)) << error;
    }
    close(fd);
    ASSERT_EQ(found.size(), facts.specials.size());
    // At 65536 bytes the buffer is far larger than the long special of long300, so no text is cut
    // to fit.
    std::vector<char> buffer(1 << 16);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].first, facts.specials[i].first);
        ASSERT_EQ(DVI_Read_Special(&document, found[i].first, buffer.data(),
                                   static_cast<int>(buffer.size())), 1);
        EXPECT_EQ(std::string(buffer.data()), found[i].second);
        EXPECT_EQ(as_dvitype_shows(found[i].second), facts.specials[i].second);
    }
}

TEST_P(DviPeerTest, EngineBufferExportIsReadByDvitypeWithTheSamePages)
{
    // What the engine would hold: the preamble and the pages, the page
    // tables, and the facts of every font.
    EngineStandIn engine;
    auto bytes = Read_Bytes(path);
    // Drops the postamble, which the export has to write itself. The cut relies on the last entry
    // of page_offsets marking the end of the pages, not the start of the last one; this is why the
    // loop below counts to page_count and not to the table's size.
    engine.bytes.assign(bytes.begin(), bytes.begin() + document.page_offsets.back());
    for (int page = 0; page < document.page_count; ++page) {
        engine.offsets.push_back(static_cast<int32_t>(document.page_offsets[page]));
        engine.count0.push_back(document.page_count0[page]);
    }
    for (const DVI_FontDef& def : document.font_defs)
        engine.add_font(def.number, def.name, def.checksum, def.scale, def.design_size);
    engine.publish(document.num, document.den, document.mag);
    DVI_Document engine_document;
    engine_document.engine = &engine.link;
    std::string out = PeerDvis::get().folder.file(std::string(GetParam().name) + "-export.dvi");
    // The expected result is the length of the buffer, not of the file, which is longer by the
    // postamble.
    EXPECT_EQ(Export_DVI(&engine_document, out), static_cast<int64_t>(engine.bytes.size()));
    DvitypeFacts exported = run_dvitype(out);
    // The lines carry byte offsets, so they are equal only if the export leaves every page command
    // at its old position, with no font definition or special added in between.
    EXPECT_EQ(exported.page_lines, facts.page_lines);
    // Only the number of fonts is compared, which leaves their order in the postamble free.
    EXPECT_EQ(exported.postamble_fonts.size(), facts.postamble_fonts.size());
}

// Every name here must be a job that PeerDvis has run, or SetUp fails for want of the file. The
// last argument puts the name in place of an index in the test's name.
INSTANTIATE_TEST_SUITE_P(TeXLive, DviPeerTest,
                         ::testing::Values(DviCase{"sample2e"}, DviCase{"small2e"}, DviCase{"story"},
                                           DviCase{"long300"}, DviCase{"srcsample"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DviinfoTool, BrokenFilePrintsTheReadersMessageAndFails)
{
    TempFolder folder;
    auto bytes = Read_Bytes(PeerDvis::get().path("sample2e"));
    // Three bytes of fill are not a postamble's end.
    while (bytes.back() == 223)
        bytes.pop_back();
    // The original fill had to be stripped first, since adding to it would only make it longer.
    // Everything before the fill stays intact, so the short ending alone must cause the failure.
    bytes.insert(bytes.end(), 3, 223);
    Write_Bytes(folder.file("cut.dvi"), bytes);
    ProgramRun run =
        Run_Program({std::string(PELLIX_BINARY_DIR) + "/tools/dviinfo/dviinfo", folder.file("cut.dvi")}, "", {}, true);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("ERROR: DVI file corrupted"), std::string::npos) << run.output;
}

}  // namespace
