// Pages of DVI files made here by TeX Live's latex and tex, drawn through
// the recording target and compared with what dvitype, dvicopy and
// dvisvgm make of the same files.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <regex>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_special_args.h"
#include "dvi/dvi_special_table.h"
#include "dvi/tex_font.h"
#include "dvitype_listing.h"
#include "message_capture.h"
#include "peer_support.h"
#include "recording_target.h"

namespace {

// Typesets a set of documents once, replays their pages into a recording target and compares the
// record with what independent tools say of the same DVI files. Characters and rules are held
// against dvitype, virtual fonts against dvitype's reading of a dvicopy expansion, and colours
// against dvisvgm's SVG. The fixture clears the font pool and the document cache around each test,
// so fonts and documents are loaded anew. The last two tests follow specials to their handlers and
// look for files that a special might have left behind.
const char* const TIMES_DOCUMENT = R"(\documentclass{article}
\usepackage[T1]{fontenc}
\usepackage{times}
\begin{document}
Typeset in Times: ``quotes'', fine ligatures, \AA ngstr\"om, \v{C}apek, \c{c}a, \~n,
\textbf{bold \"U}, \emph{italic \'e} and \textsc{Small Caps}. \r{u} \k{a} \H{o} -- ---
\begin{tabular}{|l|r|}\hline A & B\\\hline\end{tabular} \rule{2cm}{1pt} \underline{under}
\end{document}
)";

// Red text that runs over the page break, on a coloured page.
const char* const COLOR_DOCUMENT = R"(\documentclass{article}
\usepackage{xcolor}
\pagecolor{yellow}
\begin{document}
Black start. {\color{red} Red text \par\vspace*{\textheight}\vspace{-3\baselineskip}
still red on the first page \newpage continued red on page two.} Black again.
{\color{blue!50!green} mixed} \textcolor[gray]{0.5}{grey}
\end{document}
)";

// The packages are loaded together so that one document carries colour, background, rotation,
// figure, link and header specials.
const char* const SPECIALS_DOCUMENT = R"(\documentclass{article}
\usepackage{xcolor}
\usepackage{graphicx}
\usepackage[hypertex]{hyperref}
\pagecolor{yellow}
\begin{document}
\section{One}\label{one}
\textcolor{red}{Red} \rotatebox{30}{turned} \includegraphics{box.eps}
See section \ref{one} and \href{http://example.org/}{a link}.
\end{document}
)";

// The bounding box is 20 by 20, which is where the figure's expected right edge of 20 comes from.
const char* const BOX_EPS = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 20\n"
                            "0 0 moveto 20 0 lineto 20 20 lineto closepath fill\n%%EOF\n";

// Specials that would write files or start programs if anything ran them.
const char* const HOSTILE_DOCUMENT = R"(x\special{ps: (HACKED-ps) (w) file closefile}%
\special{" (HACKED-quote) (w) file closefile}%
\special{psfile="`touch HACKED-backtick" llx=0 lly=0 urx=1 ury=1}%
\special{psfile=|touch HACKED-pipe}%
\special{header=|touch HACKED-header}%
\special{! (HACKED-bang) (w) file closefile}%
\special{ps::[begin] (HACKED-raw) (w) file closefile}%
\special{src:1`touch HACKED-src}%
\special{html:<a href="file:HACKED-html">}y\special{html:</a>}%
\special{em: graph HACKED-em}%
\special{color push "(HACKED-color) (w) file closefile}x\special{color pop}%
\special{background "(HACKED-bg) (w) file closefile}%
\special{svg:<script>HACKED</script>}z
\bye
)";

// The typeset documents, shared by the tests of this process because running TeX is slow.
class PeerDocuments : public PeerDocumentFolder {
public:
    static PeerDocuments& get()
    {
        // Built on the first call, so the programs run only when a test first asks for a document.
        static PeerDocuments instance;
        return instance;
    }

private:
    PeerDocuments()
    {
        // The order matters: a source must be written before it is typeset, and dvicopy needs the
        // times.dvi made just before it.
        latex({Kpsewhich("sample2e.tex")});
        tex({"\\input story \\bye"});
        Write_Text(folder.file("times.tex"), TIMES_DOCUMENT);
        latex({"times.tex"});
        // dvicopy replaces virtual font characters by the characters and rules they stand for,
        // which gives dvitype a file it can list in real fonts.
        Run_Program({"dvicopy", "times.dvi", "times-copy.dvi"}, folder.path());
        Write_Text(folder.file("colors.tex"), COLOR_DOCUMENT);
        latex({"colors.tex"});
        // Must be there before specials.tex is typeset, since graphicx reads the bounding box from
        // it.
        Write_Text(folder.file("box.eps"), BOX_EPS);
        Write_Text(folder.file("specials.tex"), SPECIALS_DOCUMENT);
        // The option makes TeX write source specials. The second run resolves the reference to the
        // section from the labels that the first one wrote.
        latex({"-src-specials", "specials.tex"});
        latex({"-src-specials", "specials.tex"});
        Write_Text(folder.file("hostile.tex"), HOSTILE_DOCUMENT);
        tex({"hostile.tex"});
    }
};

class PagePeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fonts loaded through another locator would otherwise be found in the pool and used
        // again.
        DVI_Font_Pool_Clear();
        DVI_Document_Cache_Clear();
        Init_Special_Table();
        DVI_Set_Font_Locator(Kpsewhich_Font_Locator, nullptr);
        // The cache makes a document's folder current; tests keep theirs.
        saved_folder = std::filesystem::current_path();
    }
    void TearDown() override
    {
        // Puts the folder back first, as opening a document may have changed it, then drops the
        // locator and what was loaded through it.
        std::filesystem::current_path(saved_folder);
        DVI_Set_Font_Locator(nullptr, nullptr);
        DVI_Font_Pool_Clear();
        DVI_Document_Cache_Clear();
    }
    // Every page in order, one DVI unit per device unit.
    RecordingTarget draw_all(const std::string& name)
    {
        RecordingTarget rec;
        DVI_Document* document = Open_DVI_Document(PeerDocuments::get().path(name), nullptr);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return. The caller gets an empty record along with the failure.
        EXPECT_NE(document, nullptr) << name;
        if (!document)
            return rec;
        // All pages go into one record, so its characters and rules follow on from page to page as
        // in dvitype's listing.
        for (int page = 0; page < document->page_count; ++page)
            Redraw_DVI_Page(document, page, 0, 0, 1, 1, rec.target());
        return rec;
    }
    std::filesystem::path saved_folder;
    // Holds the messages reported during a test, so that they go here and not to the previous
    // sink.
    MessageCapture quiet;
};

// Characters and rules equal dvitype's, exactly or within `tolerance`.
void expect_same_positions(const RecordingTarget& rec, const DvitypeListing& listing,
                           int32_t tolerance, const std::string& name)
{
    ASSERT_TRUE(listing.ok) << name;
    // An almost empty listing would make the comparison below pass without showing anything.
    ASSERT_GT(listing.chars.size(), 50u) << name;
    EXPECT_EQ(rec.chars.size(), listing.chars.size()) << name;
    // Stops after five mismatches, since one early shift can put all later characters out of
    // place. The shorter length bounds the index when the counts differ.
    int mismatches = 0;
    size_t common = std::min(rec.chars.size(), listing.chars.size());
    for (size_t i = 0; i < common && mismatches < 5; ++i) {
        const RecordedChar& ours = rec.chars[i];
        const DvitypeChar& theirs = listing.chars[i];
        // The tolerance is for positions alone, on each axis by itself: with 2, an h of 100
        // against 102 passes and 103 fails. Font and code must be equal.
        bool same = ours.font == theirs.font && ours.code == theirs.code
            && std::abs(ours.h - theirs.h) <= tolerance && std::abs(ours.v - theirs.v) <= tolerance;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << name << " character " << i << ": ours " << ours.font << " " << ours.code
                          << " at " << ours.h << "," << ours.v << "; dvitype " << theirs.font << " "
                          << theirs.code << " at " << theirs.h << "," << theirs.v;
        }
    }
}

// Compares positions and sizes exactly, in drawing order. A failed ASSERT leaves only this
// function, so the calling test goes on.
void expect_same_rules(const RecordingTarget& rec, const DvitypeListing& listing,
                       const std::string& name)
{
    // A rule whose width or height is zero or negative moves the position but puts no ink on the
    // page. dvitype lists it all the same, so it is dropped before the counts are compared.
    std::vector<DvitypeRule> drawn;
    for (const DvitypeRule& r : listing.rules)
        if (r.width > 0 && r.height > 0)
            drawn.push_back(r);
    ASSERT_EQ(rec.rules.size(), drawn.size()) << name;
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(rec.rules[i].x, drawn[i].h) << name << " rule " << i;
        EXPECT_EQ(rec.rules[i].y, drawn[i].v) << name << " rule " << i;
        EXPECT_EQ(rec.rules[i].width, drawn[i].width) << name << " rule " << i;
        EXPECT_EQ(rec.rules[i].height, drawn[i].height) << name << " rule " << i;
    }
}

// Tolerance 0: positions must agree to the DVI unit, with no allowance for rounding.
TEST_F(PagePeerTest, CharactersAndRulesOfRealFontsAreWhereDvitypePutsThem)
{
    for (const char* name : {"sample2e", "story"}) {
        RecordingTarget rec = draw_all(name);
        DvitypeListing listing = Run_Dvitype_Listing(PeerDocuments::get().path(name));
        expect_same_positions(rec, listing, 0, name);
        expect_same_rules(rec, listing, name);
    }
}

TEST_F(PagePeerTest, VirtualFontCharactersAreWhereDvicopyPutsThem)
{
    RecordingTarget rec = draw_all("times");
    // The document's own fonts are virtual (T1 Times over 8r Times).
    DvitypeListing direct = Run_Dvitype_Listing(PeerDocuments::get().path("times"));
    // Checks the premise first: if the document named real fonts itself, the comparison would say
    // nothing about virtual ones.
    ASSERT_FALSE(direct.chars.empty());
    EXPECT_EQ(direct.chars[0].font.substr(0, 4), "ptmr");
    DvitypeListing expanded = Run_Dvitype_Listing(PeerDocuments::get().path("times-copy"));
    // Characters may be up to 2 units away from the expanded file's, while the rules below get no
    // such allowance.
    expect_same_positions(rec, expanded, 2, "times via dvicopy");
    expect_same_rules(rec, expanded, "times via dvicopy");
    // The table's two horizontal and three vertical lines, the 2cm rule and the underline already
    // make seven, so fewer than six means that rules were lost.
    EXPECT_GE(rec.rules.size(), 6u);
}

// Per page: the background and each glyph's colour, as "#rrggbb".
struct PageColors {
    std::string background;
    std::vector<std::string> glyphs;
    bool operator==(const PageColors&) const = default;
};

// Turns the short form into the long one by doubling the digits: "#f00" becomes "#ff0000". Text of
// another length comes back as it is.
std::string long_hex(const std::string& fill)
{
    if (fill.size() == 4)
        return std::string("#") + fill[1] + fill[1] + fill[2] + fill[2] + fill[3] + fill[3];
    return fill;
}

std::string read_text(const std::string& path)
{
    std::vector<unsigned char> bytes = Read_Bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Reads the SVG line by line, relying on dvisvgm starting a new line for the elements looked at
// here. A stack follows the nesting of the groups: a group without a fill repeats the one around
// it, so its end tag can pop an entry like any other.
PageColors dvisvgm_colors(const std::string& svg_path)
{
    PageColors colors;
    // Black is SVG's default fill. It stays at the bottom, because an end tag pops only while more
    // than one entry is left.
    std::vector<std::string> fills = {"#000000"};
    static const std::regex fill_attribute(R"(fill='([^']*)')");
    for (const std::string& line : Split_Lines(read_text(svg_path))) {
        std::smatch m;
        bool has_fill = std::regex_search(line, m, fill_attribute);
        // Only the first filled rectangle is taken as the background; later ones, such as rules,
        // leave it alone.
        if (line.starts_with("<rect") && has_fill && colors.background.empty())
            colors.background = long_hex(m[1]);
        else if (line.starts_with("<g") && !line.starts_with("<g id"))
            fills.push_back(has_fill ? long_hex(m[1]) : fills.back());
        else if (line.starts_with("</g>") && fills.size() > 1)
            fills.pop_back();
        else if (line.starts_with("<use"))
            colors.glyphs.push_back(has_fill ? long_hex(m[1]) : fills.back());
    }
    return colors;
}

TEST_F(PagePeerTest, ColoursOfEachPageMatchDvisvgmWhateverThePageOrder)
{
    const std::string dir = PeerDocuments::get().folder.path();
    // -n draws glyphs as paths, so characters appear as <use> elements that can be counted. -p 1-
    // asks for all pages, and %p puts the page number into the file name.
    ProgramRun svg = Run_Program({"dvisvgm", "-n", "-p", "1-", "-o", "colors-%p.svg", "colors.dvi"},
                                 dir);
    ASSERT_EQ(svg.exit_code, 0);
    std::vector<PageColors> expected = {dvisvgm_colors(dir + "/colors-1.svg"),
                                        dvisvgm_colors(dir + "/colors-2.svg")};
    // Makes sure that dvisvgm saw the two things at stake: the yellow page, and red text carried
    // over the page break.
    ASSERT_EQ(expected[0].background, "#ffff00");
    ASSERT_EQ(expected[1].glyphs.front(), "#ff0000");

    // Drawing the second page first shows that its opening red is found without the first page
    // having been drawn. The cache is emptied for each order, so nothing learned in one round
    // helps the next.
    for (std::vector<int> order : {std::vector<int>{1, 0}, std::vector<int>{0, 1}}) {
        DVI_Document_Cache_Clear();
        DVI_Document* document = Open_DVI_Document(PeerDocuments::get().path("colors"), nullptr);
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(document->page_count, 2);
        for (int page : order) {
            // A new record for each page keeps the glyphs of the two pages apart.
            RecordingTarget rec;
            Redraw_DVI_Page(document, page, 0, 0, 1, 1, rec.target());
            PageColors ours;
            ASSERT_EQ(rec.pages.size(), 1u);
            ours.background = Color_Spec_To_Hex(rec.pages[0].background);
            for (const RecordedChar& c : rec.chars)
                ours.glyphs.push_back(Color_Spec_To_Hex(c.color));
            EXPECT_EQ(ours.background, expected[page].background) << "page " << page;
            EXPECT_EQ(ours.glyphs, expected[page].glyphs) << "page " << page;
        }
    }
}

TEST_F(PagePeerTest, SpecialsOfRealPackagesReachTheirHandlers)
{
    const std::string path = PeerDocuments::get().path("specials");
    DvitypeListing listing = Run_Dvitype_Listing(path);
    ASSERT_TRUE(listing.ok);
    // Counts lookups by code. A code that was never met reads as 0 below, which fails the check
    // instead of throwing.
    std::map<int32_t, int> reached;
    for (const std::string& text : listing.specials) {
        std::string keyword;
        int32_t code = DVI_Lookup_Special(text, &keyword);
        EXPECT_NE(code, DVI_SPECIAL_UNDEFINED) << text;
        ++reached[code];
    }
    for (int32_t code : {DVI_SPECIAL_COLOR, DVI_SPECIAL_BACKGROUND, DVI_SPECIAL_PSFILE,
                         DVI_SPECIAL_PS, DVI_SPECIAL_HTML, DVI_SPECIAL_HEADER,
                         DVI_SPECIAL_PAPERSIZE, DVI_SPECIAL_SRC})
        EXPECT_GT(reached[code], 0) << "code " << code;

    RecordingTarget rec = draw_all("specials");
    DVI_Document* document = Open_DVI_Document(path, nullptr);
    ASSERT_NE(document, nullptr);
    EXPECT_NE(document->header.find("l3backend-dvips.pro"), std::string::npos) << document->header;
    // The asserted count makes index 0 valid in the figure checks that follow.
    ASSERT_EQ(rec.figures.size(), 1u);
    // Named relative to the document's folder, which the process never
    // makes current.
    EXPECT_EQ(rec.figures[0].file, DVI_Directory(document) + "box.eps");
    EXPECT_DOUBLE_EQ(rec.figures[0].values[PSFILE_URX], 20);
    // The set member is a bit mask indexed by the PSFILE_ constants. Only the presence of rwi is
    // checked, not its value.
    EXPECT_TRUE(rec.figures[0].set & (1u << PSFILE_RWI));
    // The turned box reaches the target as literal PostScript, so the search looks for the
    // operator's name in that kind alone.
    bool rotated = std::any_of(rec.postscript.begin(), rec.postscript.end(), [](const auto& p) {
        return p.kind == DVI_PSKind::Literal && p.text.find("rotate") != std::string::npos;
    });
    EXPECT_TRUE(rotated);
    bool red = std::find(rec.colors.begin(), rec.colors.end(), "rgb 1 0 0") != rec.colors.end();
    EXPECT_TRUE(red);
    EXPECT_EQ(Color_Spec_To_Hex(rec.pages[0].background), "#ffff00");
    bool external = false, internal = false;
    for (const RecordedAnchor& a : rec.anchors) {
        // The outside link must also cover some area of the page, as a link without rectangles
        // could not be clicked.
        external = external || (a.kind == DVI_AnchorKind::Href && a.target == "http://example.org/"
                                && !a.rects.empty());
        internal = internal || (a.kind == DVI_AnchorKind::Href && a.target.starts_with("#"));
    }
    EXPECT_TRUE(external);
    EXPECT_TRUE(internal);
    // Source specials name the line first and then the file.
    ASSERT_FALSE(rec.marks.empty());
    bool this_file = false;
    // marks and mark_files run in parallel, one file name for each mark. All marks need a positive
    // line, but one naming specials.tex is enough.
    for (size_t i = 0; i < rec.marks.size(); ++i) {
        EXPECT_GT(rec.marks[i].line, 0);
        this_file = this_file || rec.mark_files[i].ends_with("specials.tex");
    }
    EXPECT_TRUE(this_file);
}

TEST_F(PagePeerTest, SpecialsThatWouldWriteFilesOrRunProgramsDoNeither)
{
    const std::string dir = PeerDocuments::get().folder.path();
    const std::string path = PeerDocuments::get().path("hostile");
    DvitypeListing listing = Run_Dvitype_Listing(path);
    // The source has 15 specials. If few of them reached the DVI file, finding no stray files
    // below would prove nothing.
    ASSERT_GE(listing.specials.size(), 14u);

    RecordingTarget rec = draw_all("hostile");
    DVI_Document* document = Open_DVI_Document(path, nullptr);
    ASSERT_NE(document, nullptr);
    // Scanning walks the page as well, so each scan kind in the range is run too. The results are
    // ignored; only files left behind matter.
    for (int scan = DVI_SCAN_TEXT; scan <= DVI_SCAN_UNICODE; ++scan)
        DVI_Scan_Page(document, 0, scan);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("HACKED"), std::string::npos)
            << entry.path();
    // A relative name is created in whatever folder is current, which may differ from the
    // document's, so both are searched.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
        EXPECT_EQ(entry.path().filename().string().find("HACKED"), std::string::npos)
            << entry.path();
    // The target received them as text, to run in the safe mode if at all.
    ASSERT_EQ(rec.figures.size(), 2u);
    // The quoted name keeps its space and comes through whole. The unquoted one ends at its first
    // space, which leaves "|touch".
    EXPECT_EQ(rec.figures[0].file, "`touch HACKED-backtick");
    EXPECT_EQ(rec.figures[1].file, "|touch");
    EXPECT_GE(rec.postscript.size(), 3u);
    EXPECT_EQ(rec.svg.size(), 1u);
}

}  // namespace
