// dviexport against the peers: documents made here by latex, exported to
// PDF, SVG and PostScript, checked with qpdf, poppler's tools, rsvg-convert
// and gs, and compared with dvipdfmx's text and dvirender's pages.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/gtest_main/case_world.h"
#include "tests/export_text/canonical_text.h"
#include "tests/export_text/svg_reading.h"
#include "tests/image_compare/compare.h"
#include "tests/image_compare/image_io.h"
#include "tests/program_kit/full_disk.h"
#include "tests/program_kit/user_ini.h"
#include "build_paths.h"

namespace ic = pellix::image_compare;
using pellix::platform::run_command;

namespace {

// Every case makes its documents in a home of its own: run whole, a case
// would otherwise find the sources and fonts the cases before it made.
const bool kOwnWorlds = pellix::testing::GiveEachCaseItsOwnWorld();

constexpr int DPI = 100;
constexpr double MAX_MISMATCH = 0.01;

std::string home() { return std::getenv("HOME") ? std::getenv("HOME") : "/tmp"; }
std::string file(const std::string& name) { return home() + "/" + name; }

pellix::platform::ProcessOptions in_home() {
    pellix::platform::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = home();
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // Bitmap fonts missing at the comparison's resolution are made through
    // maklet; TeX Live's own TEXMFVAR stays, since it holds the map of the
    // Type 1 fonts that the export embeds.
    options.extra_env = {"PATH=" + std::string(MAKLET_DIR) + ":" + path};
    return options;
}

struct RunResult {
    int exit_code = -1;
    std::string output;
};

// The limit ends hangs; it does not time the work. An export that makes
// its fonts with METAFONT waits for every other process's makes (they are
// serialised) and tries each font from the trees before the document's
// folder: on a busy machine four such fonts took more than five minutes.
RunResult run_quiet(const std::vector<std::string>& argv) {
    const auto r = run_command(argv, std::chrono::minutes(14), in_home());
    return {r.exit_code, r.output};
}

bool run(const std::vector<std::string>& argv, std::string* output = nullptr) {
    const RunResult r = run_quiet(argv);
    if (output) *output = r.output;
    EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.output;
    return r.exit_code == 0;
}

bool exists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

std::string latex(const std::string& name, const std::string& text) {
    std::ofstream(file(name + ".tex")) << text;
    // Twice, so that references and bookmarks are resolved.
    for (int pass = 0; pass < 2; ++pass)
        if (!run({"latex", "-interaction=nonstopmode", name + ".tex"})) return "";
    return file(name + ".dvi");
}

std::string sample2e() {
    std::string source;
    if (!run({"kpsewhich", "sample2e.tex"}, &source)) return "";
    source.erase(source.find_last_not_of("\n") + 1);
    std::ifstream in(source);
    return latex("sample2e", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Ligature characters spelt out: our text gives the letters, which is
// what a reader searching for "file" needs; dvipdfmx gives U+FB01. An
// accented letter as one character: pdftotext gives the letter and the
// combining mark, our text the precomposed letter.
std::string spelt_out(std::string text) {
    const std::pair<const char*, const char*> ligatures[] = {
        {"\xEF\xAC\x80", "ff"}, {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"},
        {"\xEF\xAC\x83", "ffi"}, {"\xEF\xAC\x84", "ffl"}};
    for (const auto& [ligature, letters] : ligatures)
        for (size_t at; (at = text.find(ligature)) != std::string::npos;)
            text.replace(at, std::strlen(ligature), letters);
    return pellix::export_text::composed_text(text);
}

std::vector<std::string> pdf_words(const std::string& pdf) {
    std::string text;
    if (!run({"pdftotext", "-q", pdf, "-"}, &text)) return {};
    return words_of(spelt_out(text));
}

// Words in common, in order (longest common subsequence), as a share of
// the longer list.
double common_share(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.empty() || b.empty()) return a.size() == b.size() ? 1.0 : 0.0;
    std::vector<int> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j)
            next[j + 1] = a[i] == b[j] ? row[j] + 1 : std::max(row[j + 1], next[j]);
        std::swap(row, next);
    }
    return static_cast<double>(row[b.size()]) / static_cast<double>(std::max(a.size(), b.size()));
}

std::string page_count(const std::string& pdf) {
    std::string info;
    if (!run({"pdfinfo", pdf}, &info)) return "";
    const size_t at = info.find("Pages:");
    if (at == std::string::npos) return "";
    return words_of(info.substr(at + 6, info.find('\n', at) - at - 6)).at(0);
}

bool dvirender(const std::string& dvi, int page, ic::Image* out) {
    const std::string png = file("dvirender-out.png");
    if (!run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", std::to_string(page), "-o", png, dvi})) return false;
    std::string error;
    return ic::read_png(png, out, &error);
}

void expect_matches_dvirender(const ic::Image& ours, const std::string& dvi, const std::string& name) {
    ic::Image reference;
    ASSERT_TRUE(dvirender(dvi, 1, &reference)) << name;
    ASSERT_EQ(ours.width, reference.width) << name;
    ASSERT_EQ(ours.height, reference.height) << name;
    const double ink = ic::ink_coverage(reference, 250);
    EXPECT_GT(ink, 0) << name;
    EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * 0.15) << name;
    const ic::MatchResult m = ic::match_images(ours, reference);
    EXPECT_LE(m.mismatch_fraction(), MAX_MISMATCH) << name << ": " << m.mismatched << " pixels differ";
    if (m.mismatched > 0) {
        std::string error;
        ic::write_png(file(name + ".diff.png"), m.diff, &error);
    }
}

// Page 1 of an exported PDF, drawn aliased by pdftoppm, against dvirender.
void expect_pdf_page_matches_dvirender(const std::string& pdf, const std::string& dvi, const std::string& name) {
    std::string error;
    ic::Image page;
    ASSERT_TRUE(run({"pdftoppm", "-r", std::to_string(DPI), "-f", "1", "-l", "1", "-aa", "no", "-aaVector", "no",
                     "-singlefile", "-png", pdf, file(name)}));
    ASSERT_TRUE(ic::read_png(file(name + ".png"), &page, &error)) << error;
    expect_matches_dvirender(page, dvi, name);
}

std::string text_of(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DviexportPeer : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"latex", "qpdf", "pdftotext", "pdfinfo"})
            if (run_command({program, "--version"}, std::chrono::minutes(2)).exit_code > 1)
                GTEST_SKIP() << "needs " << program;
        // Pages are compared with dvirender's on US Letter, whose pixels
        // pdftoppm and dvirender round alike, whatever paper this
        // machine's TeX has.
        pellix::testing::Write_User_Texmf_Ini(pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in"));
    }
};

// The numbers that follow `key` in `text` ("W x H" or "W H"); empty
// when the key is absent.
std::vector<double> sizes_after(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return {};
    double width = 0, height = 0;
    const char* rest = text.c_str() + at + key.size();
    if (std::sscanf(rest, " %lf x %lf", &width, &height) != 2 && std::sscanf(rest, " %lf %lf", &width, &height) != 2)
        return {};
    return {width, height};
}

// What follows the first `key` in `text`; empty without one.
std::string after(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    return at == std::string::npos ? "" : text.substr(at + key.size());
}

// The paper of every export is dvipdfmx's: the document's papersize
// special (its own, geometry's, hyperref's), else the paper TeX Live is
// set to (its dvips and dvipdfmx configuration agree).
TEST_F(DviexportPeer, EveryExportIsOnThePaperDvipdfmxGives) {
    std::remove((std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix/texmf.ini").c_str());
    const struct {
        const char* name;
        const char* options;
        const char* preamble;
    } cases[] = {
        {"installation", "", ""},
        // The class's paper alone writes no special: no peer takes it.
        {"class", "letterpaper", ""},
        {"special", "", "\\special{papersize=148mm,210mm}\n"},
        {"geometry", "", "\\usepackage[a5paper,landscape]{geometry}\n"},
        {"hyperref", "a5paper", "\\usepackage{hyperref}\n"},
        {"letter", "", "\\usepackage[letterpaper]{geometry}\n"},
    };
    for (const auto& c : cases) {
        const std::string dvi = latex(c.name, std::string("\\documentclass[") + c.options + "]{article}\n" +
                                                  c.preamble + "\\begin{document}\nWords.\n\\end{document}\n");
        ASSERT_FALSE(dvi.empty()) << c.name;
        const std::string reference = file(std::string(c.name) + "-dvipdfmx.pdf");
        ASSERT_TRUE(run({"dvipdfmx", "-q", "-o", reference, dvi})) << c.name;
        std::string info;
        ASSERT_TRUE(run({"pdfinfo", reference}, &info));
        const std::vector<double> expected = sizes_after(info, "Page size:");
        ASSERT_EQ(expected.size(), 2u) << info;

        const std::string base = file(c.name);
        for (const char* format : {".pdf", ".svg", ".ps"})
            ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", base + format})) << c.name << format;
        ASSERT_TRUE(run({"pdfinfo", base + ".pdf"}, &info));
        const std::pair<const char*, std::vector<double>> found[] = {
            {"pdf", sizes_after(info, "Page size:")},
            {"svg", sizes_after(text_of(base + ".svg"), "viewBox=\"0 0")},
            {"ps", sizes_after(after(text_of(base + ".ps"), "%%Page: 1 1"), "[")},
        };
        for (const auto& [format, size] : found) {
            ASSERT_EQ(size.size(), 2u) << c.name << " " << format;
            EXPECT_NEAR(size[0], expected[0], 0.5) << c.name << " " << format;
            EXPECT_NEAR(size[1], expected[1], 0.5) << c.name << " " << format;
        }
    }
}

TEST_F(DviexportPeer, Sample2eToPdfReadsLikeDvipdfmx) {
    const std::string dvi = sample2e();
    ASSERT_FALSE(dvi.empty());
    const std::string pdf = file("sample2e.pdf"), reference = file("sample2e-dvipdfmx.pdf");
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}));
    EXPECT_TRUE(run({"qpdf", "--check", pdf}));
    EXPECT_EQ(page_count(pdf), "3");

    // Every outline font embedded as a subset ("ABCDEF+Name", emb and sub
    // yes); the bitmap font of \textbullet (TS1's tcrm1000, which has only
    // PK bitmaps without cm-super) as a Type 3 font with a Unicode map.
    std::string fonts;
    ASSERT_TRUE(run({"pdffonts", pdf}, &fonts));
    std::istringstream in(fonts);
    int listed = 0, type3 = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0) continue;
        ++listed;
        const auto fields = words_of(line);
        ASSERT_GE(fields.size(), 6u) << line;
        const size_t n = fields.size();
        EXPECT_EQ(fields[n - 5], "yes") << "embedded: " << line;
        EXPECT_EQ(fields[n - 3], "yes") << "Unicode map: " << line;
        if (line.find("Type 3") != std::string::npos) {
            ++type3;
            continue;
        }
        EXPECT_EQ(fields[0].find('+'), 6u) << line;
        EXPECT_EQ(fields[n - 4], "yes") << "subset: " << line;
    }
    EXPECT_GT(listed, 0);
    EXPECT_EQ(type3, 1) << fonts;

    ASSERT_TRUE(run({"dvipdfmx", "-q", "-o", reference, dvi}));
    const auto ours = pdf_words(pdf), theirs = pdf_words(reference);
    EXPECT_GE(common_share(ours, theirs), 0.99) << ours.size() << " words against " << theirs.size();
    // The itemize bullets and the TS1 dollar sign copy as their
    // characters (dvipdfmx gives the bullet as the control code U+0088).
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", pdf, "-"}, &text));
    for (const char* expected : {"\xE2\x80\xA2 This is the first item of an itemized list",
                                 "\xE2\x80\xA2 This is the third item of the list", "the following: $"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;

    expect_pdf_page_matches_dvirender(pdf, dvi, "sample2e-pdf");
}

// Front matter numbered i and ii (\count0 -1, -2), then pages 1 to 3, each
// with a word of its own.
const char* const NUMBERED_DOCUMENT = R"(\documentclass{article}
\begin{document}
\pagenumbering{roman}
Frontone \newpage Fronttwo \newpage
\pagenumbering{arabic}
Bodyone \newpage Bodytwo \newpage Bodythree
\end{document}
)";

TEST_F(DviexportPeer, PagesChosenByTeXNumberOrByPlace) {
    const std::string dvi = latex("numbered", NUMBERED_DOCUMENT);
    ASSERT_FALSE(dvi.empty());
    struct Case {
        std::vector<std::string> range;
        std::vector<std::string> words;
    } cases[] = {
        {{}, {"Frontone", "Fronttwo", "Bodyone", "Bodytwo", "Bodythree"}},
        {{"--pages", "2-3"}, {"Fronttwo", "Bodytwo", "Bodythree"}},
        {{"--pages", "-2--1"}, {"Frontone", "Fronttwo", "Bodyone", "Bodytwo"}},
        {{"--pages", "3"}, {"Bodythree"}},
        {{"--pages", "2-3", "--physical"}, {"Fronttwo", "Bodyone"}},
        {{"--pages", "4-9", "--physical"}, {"Bodytwo", "Bodythree"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {DVIEXPORT_PATH, dvi, "-o", file("numbered.pdf")};
        argv.insert(argv.end(), c.range.begin(), c.range.end());
        ASSERT_TRUE(run(argv));
        std::vector<std::string> words;
        for (const std::string& w : pdf_words(file("numbered.pdf")))
            if (w.rfind("Front", 0) == 0 || w.rfind("Body", 0) == 0) words.push_back(w);
        EXPECT_EQ(words, c.words) << ::testing::PrintToString(c.range);
        EXPECT_EQ(page_count(file("numbered.pdf")), std::to_string(c.words.size()));
    }
}

TEST_F(DviexportPeer, FailuresLeaveNoOutput) {
    const std::string dvi = latex("numbered", NUMBERED_DOCUMENT);
    ASSERT_FALSE(dvi.empty());

    // A DVI file cut off in its pages, and one that is not DVI at all.
    std::ifstream in(dvi, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(file("cut.dvi"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(file("text.dvi")) << "not a DVI file\n";
    std::ofstream(file("plain")) << "a file, not a folder\n";
    // An older export that a failed one must leave as it was.
    std::ofstream(file("kept.pdf")) << "older export\n";

    struct Case {
        const char* name;
        std::string in, out;
        const char* message;
    } cases[] = {
        {"missing input", file("absent.dvi"), file("absent.pdf"), "cannot read"},
        {"cut DVI", file("cut.dvi"), file("kept.pdf"), "DVI"},
        {"not DVI", file("text.dvi"), file("kept.pdf"), "DVI"},
        {"output folder is a file", dvi, file("plain/out.pdf"), "cannot write"},
        {"output folder missing", dvi, file("absent/out.pdf"), "cannot write"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_quiet({DVIEXPORT_PATH, c.in, "-o", c.out});
        EXPECT_EQ(r.exit_code, 1) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": " << r.output;
    }
    EXPECT_FALSE(exists(file("absent.pdf")));
    std::ifstream kept(file("kept.pdf"));
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "older export\n");
    // Nothing of the failed jobs stays beside the outputs.
    std::string listing;
    ASSERT_TRUE(run({"ls", "-a", home()}, &listing));
    EXPECT_EQ(listing.find(".export-"), std::string::npos) << listing;
}

// An export onto a disk that fills up on its way: every format fails with
// the cause, and the older export stays as it was, every page of it,
// with nothing of the failed one beside it.
TEST_F(DviexportPeer, AnExportOntoAFullDiskKeepsTheOlderFilesAndSaysWhy) {
    const std::string dvi = sample2e();
    ASSERT_FALSE(dvi.empty());
    const std::map<std::string, std::string> older[] = {
        {{"sample.pdf", "%PDF-1.4 older export\n"}},
        {{"sample.ps", "%!PS older export\n"}},
        {{"sample.svg", "<svg>older page 1</svg>\n"}, {"sample_p1.svg", "<svg>older page 2</svg>\n"},
         {"sample_p2.svg", "<svg>older page 3</svg>\n"}},
    };
    const std::string folder = file("full");
    for (const auto& files : older) {
        const std::string out = folder + "/" + files.begin()->first;
        SCOPED_TRACE(out);
        std::string why;
        const auto run = pellix::testing::Run_On_A_Full_Disk(folder, files, 8192, {DVIEXPORT_PATH, dvi, "-o", out},
                                                             in_home(), &why);
        if (!run) GTEST_SKIP() << why;
        EXPECT_EQ(run->exit_code, 1) << run->output;
        EXPECT_NE(run->output.find("dviexport: cannot write " + out), std::string::npos) << run->output;
        EXPECT_NE(run->output.find("disk full (No space left on device)"), std::string::npos) << run->output;
        EXPECT_EQ(run->after, files);
    }
}

// What the document's own PostScript cannot do is left out and reported,
// as dvirender draws the same file: a header file that is missing, one
// outside the document's folder and the tree, one whose PostScript fails,
// a page background whose PostScript fails, and figures that are missing
// or not PostScript. Every page is written.
TEST_F(DviexportPeer, RefusedHeadersAndAFailingBackgroundLeaveThePagesWritten) {
    std::ofstream(file("broken.pro")) << "this is not postscript }{ def\n";
    std::ofstream(file("page.pdf")) << "%PDF-1.5\n";
    const std::string dvi = latex("parts", "\\documentclass{article}\n"
                                           "\\special{header=nosuchheader.pro}\n\\special{header=/etc/hostname}\n"
                                           "\\special{header=broken.pro}\n\\begin{document}\n"
                                           "\\special{background gray 1 2 3 div mul foo}\n"
                                           "\\special{PSfile=\"nosuchfigure.eps\" llx=0 lly=0 urx=72 ury=72}\n"
                                           "\\special{PSfile=\"page.pdf\" llx=0 lly=0 urx=72 ury=72}\n"
                                           "First page.\n\\newpage\nSecond page.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    for (const char* format : {".pdf", ".svg"}) {
        SCOPED_TRACE(format);
        const RunResult r = run_quiet({DVIEXPORT_PATH, dvi, "-o", file(std::string("parts") + format)});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        for (const char* refused : {"Can't find the header file: nosuchheader.pro", "The header file /etc/hostname",
                                    "in the header broken.pro", "in the background fill on page 2",
                                    "nosuchfigure.eps is not there on page 1",
                                    "page.pdf is a PDF file, not PostScript on page 1"})
            EXPECT_NE(r.output.find(refused), std::string::npos) << refused << " in:\n" << r.output;
    }
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", file("parts.pdf"), "-"}, &text));
    for (const char* page : {"First page.", "Second page."}) EXPECT_NE(text.find(page), std::string::npos) << text;
    EXPECT_TRUE(exists(file("parts_p1.svg")));
}

// An export killed on its way (kill -9) leaves its staging folder; the
// next export into that folder removes it, its process being gone.
TEST_F(DviexportPeer, AKilledExportsStagingFolderGoesWithTheNextExport) {
    const std::string busy = latex("busy", "\\documentclass{article}\n\\begin{document}\n"
                                           "Busy \\special{ps: {} loop} page.\n\\end{document}\n");
    const std::string other = latex("numbered", NUMBERED_DOCUMENT);
    ASSERT_FALSE(busy.empty());
    ASSERT_FALSE(other.empty());
    const std::string folder = file("killed");
    mkdir(folder.c_str(), 0700);
    auto staging_folders = [&] {
        int found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found += entry.path().filename().string().rfind(".export-", 0) == 0;
        return found;
    };
    const std::string out = folder + "/busy.pdf";
    const pid_t child = fork();
    if (child == 0) {
        execl(DVIEXPORT_PATH, DVIEXPORT_PATH, busy.c_str(), "-o", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Killed once its staging folder is there (the page's loop holds it).
    for (int tries = 0; tries < 6000 && staging_folders() == 0; ++tries) usleep(10000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(staging_folders(), 1) << "the killed export left its folder";
    EXPECT_FALSE(exists(out));

    ASSERT_TRUE(run({DVIEXPORT_PATH, other, "-o", folder + "/numbered.pdf"}));
    EXPECT_EQ(staging_folders(), 0);
    EXPECT_TRUE(exists(folder + "/numbered.pdf"));
}

TEST_F(DviexportPeer, SvgPagesAreWellFormedAndRender) {
    if (run_command({"rsvg-convert", "--version"}, std::chrono::minutes(2)).exit_code != 0)
        GTEST_SKIP() << "needs rsvg-convert";
    const std::string dvi = sample2e();
    ASSERT_FALSE(dvi.empty());
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("sample2e.svg")}));
    for (const char* page : {"sample2e.svg", "sample2e_p1.svg", "sample2e_p2.svg"}) {
        ASSERT_TRUE(exists(file(page))) << page;
        EXPECT_TRUE(run({"rsvg-convert", "-d", std::to_string(DPI), "-p", std::to_string(DPI), "-b", "white", "-o",
                         file(std::string(page) + ".png"), file(page)}))
            << page;
    }
    EXPECT_FALSE(exists(file("sample2e_p3.svg")));
    // The itemize bullets of page 2, from the bitmap font tcrm1000, are
    // text as the outline fonts' glyphs are: the character in the page's
    // text, and a glyph of that character in an SVG font of the family
    // (its outline the bitmap's painted runs).
    const std::string svg = text_of(file("sample2e_p1.svg"));
    const size_t run = svg.find("<tspan fill=\"#000000\" font-family=\"tcrm1000\"");
    ASSERT_NE(run, std::string::npos) << svg;
    EXPECT_EQ(svg.find("\">&#x2022;</tspan>", run), svg.find("</tspan>", run) - 10) << svg.substr(run, 200);
    const size_t family = svg.find("<font-face font-family=\"tcrm1000\"");
    ASSERT_NE(family, std::string::npos);
    const size_t glyph = svg.find("<glyph unicode=\"&#x2022;\" horiz-adv-x=\"499.88\" d=\"M", family);
    EXPECT_NE(glyph, std::string::npos);
    EXPECT_LT(glyph, svg.find("</font>", family));
}

// Text in several fonts, kerned, with TeX's logo, scripts and a
// footnote's mark, set ragged right so that no word is hyphenated
// (pdftotext joins hyphenated words).
const char* const WORDS_DOCUMENT = R"(\documentclass{article}
\begin{document}
\raggedright
Technical notes on the \textbf{bold words} and \emph{emphasised ones}, with
kerning as in AVAST, Wolf and Toyota, \textsc{Small Capitals} and \LaTeX\ in
the middle of a line. \texttt{Typewriter text} follows \textsf{sans serif
words}; \large larger \small smaller \normalsize and normal words again.
Scripts: $E = mc^2$ and $x_{ij}$ read with their letters, a note\footnote{The note's text.} not.
Accents the fonts lack are set over their letters: caf\'e, na\"\i ve, \'Etude, gar\c{c}on and $\dot{X}$.
\newpage
A second page of plain words for the second SVG file.
\end{document}
)";

// The words of each SVG page as a reader copies them are the words of
// dvipdfmx's PDF page: runs apart by a word space or on another line have
// a space between them, letters of a word in other fonts or raised as
// scripts none, and an accent TeX sets over a letter is the accented
// letter.
TEST_F(DviexportPeer, SvgTextReadsLikeDvipdfmx) {
    const std::string dvi = latex("words", WORDS_DOCUMENT);
    ASSERT_FALSE(dvi.empty());
    const std::string reference = file("words-dvipdfmx.pdf");
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("words.svg")}));
    ASSERT_TRUE(run({"dvipdfmx", "-q", "-o", reference, dvi}));
    const char* const pages[] = {"words.svg", "words_p1.svg"};
    for (int page = 1; page <= 2; ++page) {
        std::string text;
        ASSERT_TRUE(run({"pdftotext", "-q", "-f", std::to_string(page), "-l", std::to_string(page), reference, "-"},
                        &text));
        const auto theirs = words_of(spelt_out(text));
        const auto ours = words_of(spelt_out(pellix::export_text::svg_reading(text_of(file(pages[page - 1])))));
        EXPECT_EQ(ours, theirs) << pages[page - 1];
    }
}

// Where pdftotext reads other words than the document's, the SVG text
// still has the document's: Times' small capitals, made of capitals of two
// sizes, are one word ("SMALL", where pdftotext splits "S MALL" by the
// sizes), and pifont's ZapfDingbats signs are their Unicode characters
// (pdftotext reads their codes as ASCII: "3" for the check mark).
TEST_F(DviexportPeer, SvgTextHasTheDocumentsWordsWherePdftotextSplitsThem) {
    const std::string dvi = latex("signs",
                                  "\\documentclass{article}\n\\usepackage{times}\n\\usepackage{pifont}\n"
                                  "\\pagestyle{empty}\n\\begin{document}\n"
                                  "\\textsc{Small Capitals} \\ding{51} \\ding{172} \\ding{43}\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("signs.svg")}));
    const auto ours = words_of(pellix::export_text::svg_reading(text_of(file("signs.svg"))));
    const std::vector<std::string> expected = {"SMALL", "CAPITALS", "\xE2\x9C\x93", "\xE2\x91\xA0",
                                               "\xE2\x98\x9E"};
    EXPECT_EQ(ours, expected);
}

// mathdots' \dddot and \ddddot set rows of CMR10's dot accents over
// CMMI10's letters: each reads as its letter with every dot's combining
// mark, never as bare dots, and the page stays well-formed.
TEST_F(DviexportPeer, SvgTextJoinsEveryDotOfATripleDotWithItsLetter) {
    const std::string dvi = latex("dots",
                                  "\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{mathdots}\n"
                                  "\\pagestyle{empty}\n\\begin{document}\n$\\dddot{X}$ and $\\ddddot{Y}$\n"
                                  "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("dots.svg")}));
    const auto ours = words_of(pellix::export_text::svg_reading(text_of(file("dots.svg"))));
    const std::vector<std::string> expected = {"\xE1\xBA\x8A\xCC\x87\xCC\x87", "and",
                                               "\xE1\xBA\x8E\xCC\x87\xCC\x87\xCC\x87"};
    EXPECT_EQ(ours, expected);
    std::string parsed;
    EXPECT_TRUE(run({"/usr/bin/python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])",
                     file("dots.svg")},
                    &parsed))
        << parsed;
}

// A hyperref document (its links and bookmarks as dvips pdfmarks, its
// procedures in dvips's special dictionary, its header asking which
// interpreter runs it) exports; its maths symbols copy as their Unicode
// characters, from the PDF and from the SVG text.
TEST_F(DviexportPeer, HyperrefDocumentExportsWithItsSymbolsAsUnicode) {
    const std::string dvi = latex("hyper",
                                  "\\documentclass{article}\n\\usepackage{hyperref}\n\\begin{document}\n"
                                  "\\section{First}\\label{one}\nSee \\ref{two} and \\href{https://example.org}{a site}.\n"
                                  "$a-b \\leq c \\cdot \\alpha$\n\\begin{itemize}\\item qqq\\end{itemize}\n\\newpage\n"
                                  "\\section{Second}\\label{two}\nBack to \\ref{one}.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("hyper.pdf")}));
    std::string check;
    EXPECT_TRUE(run({"qpdf", "--check", file("hyper.pdf")}, &check)) << check;
    EXPECT_EQ(page_count(file("hyper.pdf")), "2");
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", file("hyper.pdf"), "-"}, &text));
    for (const char* expected : {"Second", "a \xE2\x88\x92 b \xE2\x89\xA4 c \xC2\xB7 \xCE\xB1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;

    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("hyper.svg")}));
    std::ifstream in(file("hyper.svg"));
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* expected : {"&#x2212;", "&#x2264;"})
        EXPECT_NE(svg.find(expected), std::string::npos) << expected;
}

// Links that end in the middle of a line, as hyperref's HyperTeX driver
// and its dvips driver write them, in SVG pages and an HTML export: every
// page is well-formed XML (an <a> closes inside the element it opened in,
// never inside a run of glyphs it holds), and a file URL with a path from
// the root is refused, as in a PDF (it became a link to a web host).
TEST_F(DviexportPeer, LinksEndingMidLineLeaveWellFormedSvg) {
    const std::string body = "\\begin{document}\n\\section{First}\\label{one}\n"
                             "See \\ref{two} and \\href{https://example.org}{a site} in the middle of a line, then\n"
                             "\\href{file:///tmp/abs/other.pdf}{an absolute file} and more text.\n\\newpage\n"
                             "\\section{Second}\\label{two}\nBack to \\ref{one} and on.\n\\end{document}\n";
    for (const char* driver : {"hypertex", "dvips"}) {
        SCOPED_TRACE(driver);
        const std::string name = std::string("links-") + driver;
        const std::string dvi =
            latex(name, "\\documentclass{article}\n\\usepackage[" + std::string(driver) + "]{hyperref}\n" + body);
        ASSERT_FALSE(dvi.empty());
        const std::string folder = file(name);
        mkdir(folder.c_str(), 0700);
        ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", folder + "/" + name + ".html"}));
        ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file(name + ".svg")}));
        for (const std::string& page : {folder + "/" + name + ".svg", folder + "/" + name + "_p1.svg",
                                        file(name + ".svg"), file(name + "_p1.svg")}) {
            std::string lint;
            EXPECT_TRUE(run({"xmllint", "--noout", page}, &lint)) << page << ": " << lint;
        }
        const std::string first = text_of(file(name + ".svg"));
        EXPECT_NE(first.find("<a xlink:href=\"https://example.org\">"), std::string::npos);
        EXPECT_EQ(first.find("abs/other.pdf"), std::string::npos) << first;
        if (std::string(driver) == "hypertex") {
            // The link holds its words.
            const size_t site = first.find("<a xlink:href=\"https://example.org\">");
            EXPECT_LT(first.find(">site</tspan>", site), first.find("</a>", site));
        }
    }
}

// A document's svg specials reach the SVG page well-formed or not at all:
// a group begun and ended in one special, a special that leaves other
// markup open, and markup that would make the viewer fetch from another
// host (a web image, a url() in a style, a network path) all leave a page
// that parses and names no other host; what is dropped is said.
TEST_F(DviexportPeer, SvgSpecialsLeaveWellFormedPagesThatFetchNothingRemote) {
    const std::string dvi = latex(
        "svgspecials",
        "\\documentclass{article}\n\\begin{document}\nBefore "
        "\\special{svg:<g><rect width=\"5\" height=\"5\"/></g>}"
        "\\special{svg:<text>left open}"
        "\\special{svg:<image xlink:href=\"http://example.org/x.png\" width=\"1\" height=\"1\"/>}"
        "\\special{svg:<rect style=\"fill:url(http://example.org/p.svg)\" width=\"1\" height=\"1\"/>}"
        "\\special{svg:<image xlink:href=\"//example.org/y.png\" width=\"1\" height=\"1\"/>}"
        " after.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    std::string said;
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("svgspecials.svg")}, &said)) << said;
    std::string lint;
    EXPECT_TRUE(run({"xmllint", "--noout", file("svgspecials.svg")}, &lint)) << lint;
    const std::string page = text_of(file("svgspecials.svg"));
    EXPECT_NE(page.find("<g><rect width=\"5\" height=\"5\"/></g>"), std::string::npos) << page;
    EXPECT_EQ(page.find("example.org"), std::string::npos) << page;
    EXPECT_EQ(page.find("left open"), std::string::npos) << page;
}

// The object number that "KEY": "N 0 R" or "KEY": ["N 0 R" names after
// `from` in qpdf's JSON; 0 when there is none.
int reference_after(const std::string& json, const std::string& key, size_t from = 0) {
    const size_t at = json.find("\"" + key + "\": ", from);
    if (at == std::string::npos) return 0;
    size_t digits = json.find_first_of("0123456789", at + key.size() + 4);
    return digits == std::string::npos ? 0 : std::atoi(json.c_str() + digits);
}

// hyperref's dvips pdfmarks: \ref and \href links, the destinations of
// its sections, its bookmarks and its document information reach the PDF
// (annotations with their targets, named destinations on the right pages,
// the outline tree, the title and author in /Info) and the SVG pages
// (links between the page files and to the web, the outline page of an
// HTML export).
TEST_F(DviexportPeer, HyperrefLinksDestinationsAndBookmarksReachThePdfAndTheSvg) {
    const std::string dvi = latex("marks",
                                  "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n"
                                  "\\usepackage[pdftitle={Marks and Links},pdfauthor={J\xC3\xBCrgen Writer}]{hyperref}\n"
                                  "\\begin{document}\n"
                                  "\\section{First}\\label{one}\nSee \\ref{two} and \\href{https://example.org}{a site}.\n"
                                  "\\subsection{Inner}\nText.\n\\newpage\n"
                                  "\\section{Second}\\label{two}\nBack to \\ref{one}.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("marks.pdf")}));
    std::string check;
    EXPECT_TRUE(run({"qpdf", "--check", file("marks.pdf")}, &check)) << check;
    std::string info;
    ASSERT_TRUE(run({"pdfinfo", file("marks.pdf")}, &info));
    for (const char* entry : {"Title:           Marks and Links\n", "Author:          J\xC3\xBCrgen Writer\n",
                              "Producer:        Pellix\n"})
        EXPECT_NE(info.find(entry), std::string::npos) << entry << " in:\n" << info;
    std::string json;
    ASSERT_TRUE(run({"qpdf", "--json", file("marks.pdf")}, &json));
    for (const char* link : {"\"/Dest\": \"/section.2\"", "\"/Dest\": \"/section.1\"",
                             "\"/URI\": \"u:https://example.org\"", "\"/Subtype\": \"/Link\""})
        EXPECT_NE(json.find(link), std::string::npos) << link;
    // Each destination on its page: the page tree's kids in order.
    const size_t kids = json.find("\"/Kids\": [");
    ASSERT_NE(kids, std::string::npos);
    const int page1 = reference_after(json, "/Kids", kids);
    const size_t second_kid = json.find_first_of("0123456789", json.find(" 0 R", kids) + 4);
    ASSERT_NE(second_kid, std::string::npos);
    const int second = std::atoi(json.c_str() + second_kid);
    const size_t dests = json.find("\"/section.2\": {");
    ASSERT_NE(dests, std::string::npos) << "no named destination section.2";
    EXPECT_EQ(reference_after(json, "/D", dests), second);
    EXPECT_EQ(reference_after(json, "/D", json.find("\"/section.1\": {")), page1);
    // The outline: two top items, the first with its subsection.
    EXPECT_NE(json.find("\"/Outlines\": "), std::string::npos);
    for (const char* title : {"\"/Title\": \"u:First\"", "\"/Title\": \"u:Inner\"", "\"/Title\": \"u:Second\""})
        EXPECT_NE(json.find(title), std::string::npos) << title;
    EXPECT_NE(json.find("\"/Count\": -1"), std::string::npos) << "the first item holds one child";

    const std::string folder = file("site");
    mkdir(folder.c_str(), 0700);
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", folder + "/marks.html"}));
    const std::string first = text_of(folder + "/marks.svg"), last = text_of(folder + "/marks_p1.svg");
    EXPECT_NE(first.find("<a xlink:href=\"marks_p1.svg\">"), std::string::npos) << "\\ref{two}";
    EXPECT_NE(first.find("<a xlink:href=\"https://example.org\">"), std::string::npos);
    EXPECT_NE(last.find("<a xlink:href=\"marks.svg\">"), std::string::npos) << "\\ref{one}";
    for (const char* page : {"marks.svg", "marks_p1.svg"})
        EXPECT_TRUE(run({"rsvg-convert", "-o", folder + "/" + page + ".png", folder + "/" + page})) << page;
    const std::string toc = text_of(folder + "/marks_toc.html");
    for (const char* item : {"<a href=\"marks.svg\" target=\"rod2ire-main\">First</a>",
                             "<a href=\"marks.svg\" target=\"rod2ire-main\">Inner</a>",
                             "<a href=\"marks_p1.svg\" target=\"rod2ire-main\">Second</a>",
                             "<a href=\"marks_p1.svg\" target=\"rod2ire-main\">2</a>"})
        EXPECT_NE(toc.find(item), std::string::npos) << item << " in:\n" << toc;
    EXPECT_NE(text_of(folder + "/marks.html").find("marks_toc.html"), std::string::npos);
}

TEST_F(DviexportPeer, PostScriptOutputRunsInGhostscript) {
    const std::string dvi = sample2e();
    ASSERT_FALSE(dvi.empty());
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("sample2e.ps")}));
    EXPECT_FALSE(exists(file("sample2e.ps_Pages")));
    // The header names the document, not the folder it was written in,
    // and the trailer counts the three pages.
    const std::string ps = text_of(file("sample2e.ps"));
    EXPECT_NE(ps.find("%%Title: sample2e.ps\r\n%%Pages: (atend)\r\n"), std::string::npos) << ps.substr(0, 200);
    EXPECT_NE(ps.find("%%Trailer\r\n%%Pages: 3\r\n%%EOF"), std::string::npos) << ps.substr(ps.size() - 200);
    std::string output;
    ASSERT_TRUE(run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=txtwrite", "-sOutputFile=-",
                     file("sample2e.ps")},
                    &output));
    // The bullets too: the bitmap font is a Type 3 font in the file, its
    // glyphs named by their Unicode values.
    for (const char* words : {"An Example Document", "Ordinary Text", "Displayed Text",
                              "\xE2\x80\xA2 This is the third item of the list"})
        EXPECT_NE(output.find(words), std::string::npos) << words;
}

// A TikZ picture (pgf's dvips driver: its procedures come from "!"
// literal headers, its paths from "ps::" specials) reaches the PDF as
// paths and its node as text, drawn as dvirender draws the page.
TEST_F(DviexportPeer, TikzPictureExportsItsPathsAndText) {
    const std::string dvi = latex("tikz", R"(\documentclass{article}
\usepackage{tikz}
\begin{document}
\begin{tikzpicture}
  \fill[blue] (0,0) circle (1cm);
  \draw[->, red, very thick] (0,0) -- (3,1);
  \node[draw, fill=yellow] at (2,-1.5) {Hello TikZ};
\end{tikzpicture}
\end{document}
)");
    ASSERT_FALSE(dvi.empty());
    const std::string pdf = file("tikz.pdf");
    std::string messages;
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}, &messages));
    EXPECT_EQ(messages.find("ERROR"), std::string::npos) << messages;
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", pdf, "-"}, &text));
    EXPECT_NE(text.find("Hello TikZ"), std::string::npos) << text;
    expect_pdf_page_matches_dvirender(pdf, dvi, "tikz-pdf");
}

// standalone's multi mode asks for each picture's paper in a "ps::"
// special ("<< /PageSize [w h] >> setpagedevice 0 0 bop"), on which dvips
// + gs put each page: every export follows it page by page (one PDF page
// box, one SVG viewBox, one PostScript page size each), and the pages
// drawn from the PDF are gs's pages of dvips's PostScript. The export
// kept the document's paper, the pictures cut off or lost in a corner.
TEST_F(DviexportPeer, StandalonePagesExportOnThePaperTheyAskFor) {
    if (!run({"kpsewhich", "standalone.cls"})) GTEST_SKIP() << "needs standalone.cls (texlive-latex-extra)";
    const std::string dvi = latex("standalone", R"(\documentclass[tikz]{standalone}
\begin{document}
\begin{tikzpicture}\draw[fill=blue!30] (0,0) rectangle (4,2); \node at (2,1) {Wide box};\end{tikzpicture}
\begin{tikzpicture}\draw[red,thick] (0,0) circle (1.5); \node at (0,0.3) {Round}; \draw (-1,-1) -- (1,-0.5);
\end{tikzpicture}
\end{document}
)");
    ASSERT_FALSE(dvi.empty());
    const std::string ps = file("standalone-dvips.ps");
    ASSERT_TRUE(run({"dvips", "-q", "-D", std::to_string(DPI), "-o", ps, dvi}));
    ASSERT_TRUE(run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-r" + std::to_string(DPI),
                     "-sOutputFile=" + file("standalone-gs-%d.ppm"), ps}));
    // The page sizes of a PDF (pdfinfo's "Page N size:"), and of a
    // PostScript file as gs puts its pages into one.
    auto pdf_sizes = [](const std::string& pdf) {
        std::string info;
        run({"pdfinfo", "-f", "1", "-l", "2", pdf}, &info);
        return std::vector{sizes_after(info, "Page    1 size:"), sizes_after(info, "Page    2 size:")};
    };
    auto ps_sizes = [&](const std::string& from, const std::string& name) {
        const std::string pdf = file(name + "-gs.pdf");
        run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, from});
        return pdf_sizes(pdf);
    };
    const std::vector<std::vector<double>> expected = ps_sizes(ps, "standalone-dvips");
    ASSERT_EQ(expected[0].size(), 2u);
    ASSERT_EQ(expected[1].size(), 2u);
    ASSERT_GT(std::abs(expected[0][0] - expected[1][0]), 20) << "the pictures' papers differ";

    for (const char* ext : {".pdf", ".svg", ".ps"}) {
        std::string messages;
        ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file(std::string("standalone") + ext)}, &messages)) << ext;
        EXPECT_EQ(messages.find("ERROR"), std::string::npos) << ext << ": " << messages;
    }
    const std::pair<const char*, std::vector<std::vector<double>>> found[] = {
        {"pdf", pdf_sizes(file("standalone.pdf"))},
        {"svg", {sizes_after(text_of(file("standalone.svg")), "viewBox=\"0 0"),
                 sizes_after(text_of(file("standalone_p1.svg")), "viewBox=\"0 0")}},
        {"ps", ps_sizes(file("standalone.ps"), "standalone-ours")},
    };
    for (const auto& [format, sizes] : found) {
        for (int page = 0; page < 2; ++page) {
            ASSERT_EQ(sizes[page].size(), 2u) << format << " page " << page + 1;
            EXPECT_NEAR(sizes[page][0], expected[page][0], 0.5) << format << " page " << page + 1;
            EXPECT_NEAR(sizes[page][1], expected[page][1], 0.5) << format << " page " << page + 1;
        }
    }
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", file("standalone.pdf"), "-"}, &text));
    EXPECT_NE(text.find("Wide box"), std::string::npos) << text;
    EXPECT_NE(text.find("Round"), std::string::npos) << text;

    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const std::string name = "standalone-page-" + std::to_string(page);
        ASSERT_TRUE(run({"pdftoppm", "-r", std::to_string(DPI), "-f", std::to_string(page), "-l",
                         std::to_string(page), "-aa", "no", "-aaVector", "no", "-singlefile", "-png",
                         file("standalone.pdf"), file(name)}));
        ic::Image ours, theirs;
        std::string error;
        ASSERT_TRUE(ic::read_png(file(name + ".png"), &ours, &error)) << error;
        ASSERT_TRUE(ic::read_ppm(file("standalone-gs-" + std::to_string(page) + ".ppm"), &theirs, &error)) << error;
        EXPECT_NEAR(ours.width, theirs.width, 1);
        EXPECT_NEAR(ours.height, theirs.height, 1);
        // The pages are small: glyphs and the frame a pixel apart, where
        // the paper's edge falls inside a pixel, are a larger share of
        // them than of a page of text.
        const double ink = ic::ink_coverage(theirs, 250);
        EXPECT_GT(ink, 0);
        EXPECT_NEAR(ic::ink_coverage(ours, 250), ink, ink * 0.1);
        if (ours.width == theirs.width && ours.height == theirs.height)
            EXPECT_LE(ic::match_images(ours, theirs).mismatch_fraction(), 0.02);
    }
}

// A link into a standalone picture on its own paper leads to its target:
// the named destination's top edge lies at the target's words on that
// page, whose height differs from the first picture's by 29 points.
TEST_F(DviexportPeer, ALinkIntoAPageOnItsOwnPaperLeadsToItsTarget) {
    if (!run({"kpsewhich", "standalone.cls"})) GTEST_SKIP() << "needs standalone.cls (texlive-latex-extra)";
    const std::string dvi = latex("ownpaper", R"(\documentclass[tikz]{standalone}
\usepackage{hyperref}
\begin{document}
\begin{tikzpicture}\draw (0,0) rectangle (4,2); \node at (2,1) {\hyperlink{round}{Wide box}};\end{tikzpicture}
\begin{tikzpicture}\draw (0,0) circle (1.5); \node at (0,0.3) {\hypertarget{round}{Round}};\end{tikzpicture}
\end{document}
)");
    ASSERT_FALSE(dvi.empty());
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("ownpaper.pdf")}));
    std::string info;
    ASSERT_TRUE(run({"pdfinfo", "-f", "1", "-l", "2", file("ownpaper.pdf")}, &info));
    const std::vector<double> first = sizes_after(info, "Page    1 size:"), own = sizes_after(info, "Page    2 size:");
    ASSERT_EQ(own.size(), 2u);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_GT(std::abs(own[1] - first[1]), 20) << "the pictures' papers differ";

    std::string json;
    ASSERT_TRUE(run({"qpdf", "--json", file("ownpaper.pdf")}, &json));
    const size_t kids = json.find("\"/Kids\": [");
    ASSERT_NE(kids, std::string::npos);
    const size_t second_kid = json.find_first_of("0123456789", json.find(" 0 R", kids) + 4);
    const size_t dest = json.find("\"/round\": {");
    ASSERT_NE(dest, std::string::npos) << "no named destination round";
    EXPECT_EQ(reference_after(json, "/D", dest), std::atoi(json.c_str() + second_kid)) << "on the second page";
    const size_t xyz = json.find("\"/XYZ\",", dest);
    ASSERT_NE(xyz, std::string::npos);
    double left = 0, top = 0;
    ASSERT_EQ(std::sscanf(json.c_str() + xyz + 7, " %lf , %lf", &left, &top), 2) << json.substr(xyz, 80);

    // The word's box on its page, counted from the page's top.
    std::string boxes;
    ASSERT_TRUE(run({"pdftotext", "-bbox", "-f", "2", "-l", "2", file("ownpaper.pdf"), "-"}, &boxes));
    const size_t word = boxes.rfind("<word", boxes.find(">Round</word>"));
    ASSERT_NE(word, std::string::npos) << boxes;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(boxes.c_str() + word, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0,
                          &x1, &y1),
              4);
    // The view's top edge is at or above the word's foot, and not above
    // its page's top: the word shows at the top of the view.
    EXPECT_GE(top, own[1] - y1) << "the word's foot lies at " << own[1] - y1;
    EXPECT_LE(top, own[1]);
}

// A font whose metrics the installation lacks (a package not installed)
// is named as such; the file is no damaged DVI file.
TEST_F(DviexportPeer, AFontWithoutMetricsIsNamed) {
    std::string tfm;
    ASSERT_TRUE(run({"kpsewhich", "cmr10.tfm"}, &tfm));
    tfm.erase(tfm.find_last_not_of('\n') + 1);
    ASSERT_TRUE(run({"cp", tfm, file("pxgone10.tfm")}));
    const std::string dvi = latex("nometrics", "\\documentclass{article}\n\\begin{document}\n"
                                               "\\font\\x=pxgone10 \\x Text.\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    std::filesystem::remove(file("pxgone10.tfm"));
    const RunResult r = run_quiet({DVIEXPORT_PATH, dvi, "-o", file("nometrics.pdf")});
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("no metrics (TFM or VF file) here: pxgone10"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("not a readable DVI file"), std::string::npos) << r.output;
    EXPECT_FALSE(exists(file("nometrics.pdf")));
}

// LaTeX's picture mode draws slanted lines, arrow heads and circles with
// glyphs of line10 and lcircle10, named "a" and their code as some of
// ZapfDingbats' signs are: they carry no text in a PDF, where a reader would take
// them for dingbats or, without a text map, make up characters from
// their codes (as it does in dvipdfmx's PDF) and glue those to the
// labels beside them.
TEST_F(DviexportPeer, PictureModePiecesCarryNoText) {
    const std::string dvi = latex("picture", R"(\documentclass{article}
\pagestyle{empty}
\begin{document}
Before the picture.

\begin{picture}(200,100)
\put(0,0){\line(1,2){40}}\put(50,0){\vector(1,1){40}}
\put(100,20){\circle{20}}\put(140,20){\circle*{10}}
\put(10,60){Label one}\put(120,60){\oval(40,20)}\put(100,60){text}
\end{picture}
\end{document}
)");
    ASSERT_FALSE(dvi.empty());
    const std::string pdf = file("picture.pdf");
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}));
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", pdf, "-"}, &text));
    std::vector<std::string> words = words_of(text);
    std::sort(words.begin(), words.end());
    const std::vector<std::string> expected{"Before", "Label", "one", "picture.", "text", "the"};
    EXPECT_EQ(words, expected) << text;
    // In the SVG text, where an SVG font draws each glyph by its text, the
    // pieces are private-use characters (U+E000 and the code), never
    // dingbats, and stand apart from the labels.
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("picture.svg")}));
    const std::string reading = pellix::export_text::svg_reading(text_of(file("picture.svg")));
    std::vector<std::string> svg_words;
    for (const std::string& word : words_of(reading))
        if (word.rfind("\xEE", 0) != 0) svg_words.push_back(word);
    std::sort(svg_words.begin(), svg_words.end());
    EXPECT_EQ(svg_words, expected) << reading;
}

// pgf keeps a pattern's procedure in globaldict, defined between its own
// save and restore: the export goes on past the pattern, and the PDF
// has the text after it.
TEST_F(DviexportPeer, TikzPatternExportsWithTheRestOfThePage) {
    const std::string dvi = latex("tikzpattern", R"(\documentclass{article}
\usepackage{tikz}
\usetikzlibrary{patterns}
\pagestyle{empty}
\begin{document}
Before the pattern.
\begin{tikzpicture}
\fill[pattern=north east lines] (0,0) rectangle (3,1);
\end{tikzpicture}
After the pattern, the rest of the page.
\end{document}
)");
    ASSERT_FALSE(dvi.empty());
    const std::string pdf = file("tikzpattern.pdf");
    std::string messages;
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}, &messages));
    EXPECT_EQ(messages.find("ERROR"), std::string::npos) << messages;
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", pdf, "-"}, &text));
    EXPECT_NE(text.find("After the pattern"), std::string::npos) << text;
}

// The transform of the <text> element around the first run of `run` in
// an SVG page ("" for none), or "missing" without that run.
std::string svg_text_transform(const std::string& svg, const std::string& run) {
    const size_t at = svg.find(">" + run + "</tspan>");
    if (at == std::string::npos) return "missing";
    const size_t element = svg.rfind("<text", at);
    if (element == std::string::npos) return "missing";
    const std::string head = svg.substr(element, svg.find('>', element) - element);
    const size_t transform = head.find(" transform=\"");
    return transform == std::string::npos ? "" : head.substr(transform + 12, head.size() - transform - 13);
}

// Fonts the map changes stay text (embedded subsets with their letters),
// not outlines: Times through 8r (re-encoded), its \textsl (re-encoded and
// slanted), the mathptmx formula's Greek (the symbol font slanted), a
// Palatino the map widens and Bitstream Charter (whose program defines its
// charstring procedures outside its Private dictionary). The slant and the
// width are the text's matrix: the upright and the slanted Times are one
// font program.
TEST_F(DviexportPeer, MapFontsStayTextReencodedSlantedOrWidened) {
    const std::string dvi = latex("mapfonts", "\\documentclass{article}\n\\usepackage{mathptmx}\n"
                                              "\\font\\wide=pplrr8re at 12pt\n\\font\\charter=bchr8r\n\\begin{document}\n"
                                              "Hello World, a fine office, \\textsl{slanted words}.\n\n"
                                              "{\\wide Widened letters}\n\n{\\charter Charter text}\n\n"
                                              "$\\alpha$, $\\beta$ and $\\gamma$\n"
                                              "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const std::string pdf = file("mapfonts.pdf");
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}));
    EXPECT_TRUE(run({"qpdf", "--check", pdf}));
    std::string fonts;
    ASSERT_TRUE(run({"pdffonts", pdf}, &fonts));
    for (const char* program : {"+NimbusRomNo9L-Regu ", "+URWPalladioL-Roma ", "+StandardSymL ", "+CharterBT-Roman "}) {
        const size_t at = fonts.find(program);
        ASSERT_NE(at, std::string::npos) << program << " in:\n" << fonts;
        EXPECT_EQ(fonts.find(program, at + 1), std::string::npos) << program << " twice in:\n" << fonts;
        const auto fields = words_of(fonts.substr(at, fonts.find('\n', at) - at));
        const size_t n = fields.size();
        ASSERT_GE(n, 6u);
        EXPECT_EQ(fields[n - 5] + fields[n - 4] + fields[n - 3], "yesyesyes") << "embedded subset with a map: " << fonts;
    }
    EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
    const std::vector<std::string> expected = {"Hello",   "World,",  "a",    "fine",     "office,", "slanted",
                                               "words.",  "Widened", "letters", "Charter", "text",   "\xCE\xB1",
                                               ",",       "\xCE\xB2", "and",   "\xCE\xB3", "1"};
    EXPECT_EQ(pdf_words(pdf), expected);
    ASSERT_TRUE(run({"dvipdfmx", "-q", "-o", file("mapfonts-dvipdfmx.pdf"), dvi}));
    EXPECT_EQ(pdf_words(file("mapfonts-dvipdfmx.pdf")), expected);
    // The text matrices: 10 pt Times slanted by .167, 12 pt Palatino
    // widened by 1.2 (in big points).
    ASSERT_TRUE(run({"qpdf", "--qdf", pdf, file("mapfonts-qdf.pdf")}));
    const std::string uncompressed = text_of(file("mapfonts-qdf.pdf"));
    for (const char* matrix : {"9.9626 0 1.6638 9.9626 0 0 Tm", "14.346 0 0 11.955 0 0 Tm"})
        EXPECT_NE(uncompressed.find(matrix), std::string::npos) << matrix;

    expect_pdf_page_matches_dvirender(pdf, dvi, "mapfonts-pdf");

    // The SVG has the words as text, slanted and widened by their
    // elements' matrices (y down: a slant to the right is -0.167).
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("mapfonts.svg")}));
    const std::string svg = text_of(file("mapfonts.svg"));
    const std::pair<const char*, const char*> runs[] = {{"Hello", ""},
                                                        {"slanted", "matrix(1 0 -0.167 1 0 0)"},
                                                        {"&#x3b1;", "matrix(1 0 -0.167 1 0 0)"},
                                                        {"Widened", "matrix(1.0954 0 0 0.91287 0 0)"}};
    for (const auto& [words, transform] : runs) EXPECT_EQ(svg_text_transform(svg, words), transform) << words;
}

// Bitmap fonts of Knuth's coding schemes copy as text. Computer Modern
// fonts under names no map gives a Type 1 font (Knuth's TFM files copied,
// each METAFONT source one line that reads the original's) are drawn from
// PK bitmaps made by METAFONT; the coding scheme in the TFM names their
// glyphs. Typewriter text has "<" where text has "¡".
TEST_F(DviexportPeer, BitmapFontsOfKnuthsCodingSchemesCopyAsText) {
    struct Case {
        const char* original;
        const char* tex;
        const char* text;
    } cases[] = {
        {"cmr10", "Office fluffy words---and ``quotes''.", "Office fluffy words\xE2\x80\x94" "and \xE2\x80\x9Cquotes\xE2\x80\x9D."},
        {"cmtt10", "Typewriter <tags>", "Typewriter <tags>"},
        {"cmmi10", "\\char11\\char12 xy", "\xCE\xB1\xCE\xB2xy"},
        {"cmsy10", "\\char0\\char20", "\xE2\x88\x92\xE2\x89\xA4"},
    };
    std::string body;
    for (const Case& c : cases) {
        const std::string name = std::string("px") + c.original;
        std::string tfm;
        ASSERT_TRUE(run({"kpsewhich", std::string(c.original) + ".tfm"}, &tfm));
        tfm.erase(tfm.find_last_not_of('\n') + 1);
        ASSERT_TRUE(run({"cp", tfm, file(name + ".tfm")}));
        std::ofstream(file(name + ".mf")) << "input " << c.original << "\n";
        body += "\\font\\x=" + name + " \\x " + c.tex + "\n\n";
    }
    pellix::testing::Write_User_Texmf_Ini(pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in") +
                                          pellix::testing::Content_Time_Limit_Section(600));
    const std::string dvi = latex("knuth", "\\documentclass{article}\n\\begin{document}\n" + body + "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const std::string pdf = file("knuth.pdf");
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}));
    EXPECT_TRUE(run({"qpdf", "--check", pdf}));
    std::string fonts;
    ASSERT_TRUE(run({"pdffonts", pdf}, &fonts));
    std::istringstream lines(fonts);
    int type3 = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Type 3") == std::string::npos) continue;
        ++type3;
        const auto fields = words_of(line);
        EXPECT_EQ(fields[fields.size() - 3], "yes") << "Unicode map: " << line;
    }
    EXPECT_EQ(type3, 4) << fonts;
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", pdf, "-"}, &text));
    for (const Case& c : cases) EXPECT_NE(text.find(c.text), std::string::npos) << c.original << " in:\n" << text;
}

}  // namespace

namespace {

// Pixels clearly red (edges of \textcolor{red} letters are paler).
int red_pixels(const ic::Image& image) {
    int red = 0;
    for (const ic::Rgb& p : image.pixels)
        if (p.r > p.g + 80 && p.r > p.b + 80) ++red;
    return red;
}

std::string without_spaces(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// The character data of an XML file as its parser reads it.
std::string xml_text(const std::string& path) {
    std::string text;
    run({"python3", "-c",
         "import sys, xml.etree.ElementTree as E\n"
         "sys.stdout.buffer.write(''.join(E.parse(sys.argv[1]).getroot().itertext()).encode())",
         path},
        &text);
    return text;
}

}  // namespace

// A colour change inside a line ends the text array: colour operators are
// not allowed between a TJ array's strings, and readers that meet one
// there report a syntax error and draw the word in the colour before it.
TEST_F(DviexportPeer, ColourChangeInsideALineReachesPdfReaders) {
    const std::string dvi = latex("colour", "\\documentclass{article}\n\\usepackage{xcolor}\n\\begin{document}\n"
                                            "Plain words then \\textcolor{red}{redword} and more plain words.\n"
                                            "\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const std::string pdf = file("colour.pdf");
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}));
    std::string text;
    ASSERT_TRUE(run({"pdftotext", pdf, "-"}, &text));
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    EXPECT_NE(text.find("Plain words then redword and more plain words."), std::string::npos) << text;
    const std::vector<std::vector<std::string>> renderers = {
        {"pdftoppm", "-r", "100", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, file("colour-poppler")},
        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r100",
         "-sOutputFile=" + file("colour-gs.png"), pdf},
    };
    for (const auto& argv : renderers) {
        std::string output, error;
        ASSERT_TRUE(run(argv, &output));
        EXPECT_EQ(output.find("rror"), std::string::npos) << argv[0] << ": " << output;
        ic::Image page;
        ASSERT_TRUE(ic::read_png(file(argv[0] == "gs" ? "colour-gs.png" : "colour-poppler.png"), &page, &error))
            << error;
        EXPECT_GT(red_pixels(page), 20) << argv[0] << " draws the coloured word black";
    }
}

// Accented letters of Latin Modern in T1 (EC) encoding read back as the
// source's letters from the PDF's Unicode maps and from the SVG text: the
// glyph names come from the glyph lists TeX Live ships.
TEST_F(DviexportPeer, AccentedLettersOfT1LatinModernReadBackAsTheirUnicode) {
    const std::string letters = "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu, na\xC3\xAFve fa\xC3\xA7" "ade, \xC3\x86r\xC3\xB8, "
                                "Stra\xC3\x9F" "e, \xC5\x81\xC3\xB3" "d\xC5\xBA, \xC2\xBFse\xC3\xB1or? \xC5\x92uvre "
                                "\xC3\x85ngstr\xC3\xB6m \xC3\x8Ele \xC4\x8C" "ech";
    const std::string dvi = latex("accents", "\\documentclass{article}\n\\usepackage[utf8]{inputenc}\n"
                                             "\\usepackage[T1]{fontenc}\n\\usepackage{lmodern}\n"
                                             "\\pagestyle{empty}\n\\begin{document}\n" + letters +
                                                 "\n\n\\textit{" + letters + "}\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const std::string expected = without_spaces(letters + letters);

    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("accents.pdf")}));
    std::string fonts;
    ASSERT_TRUE(run({"pdffonts", file("accents.pdf")}, &fonts));
    EXPECT_NE(fonts.find("LMRoman10-Regular"), std::string::npos) << fonts;
    // The letters read back, and from the Unicode maps themselves (a
    // reader falls back on the encoding's glyph names where they are
    // missing).
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", file("accents.pdf"), "-"}, &text));
    EXPECT_EQ(without_spaces(text), expected) << text;
    ASSERT_TRUE(run({"qpdf", "--qdf", "--object-streams=disable", file("accents.pdf"), file("accents-qdf.pdf")}));
    const std::string uncompressed = text_of(file("accents-qdf.pdf"));
    for (const char* entry : {"<e9> <00e9>", "<ff> <00df>", "<8a> <0141>", "<d7> <0152>"})
        EXPECT_NE(uncompressed.find(entry), std::string::npos) << entry;

    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", file("accents.svg")}));
    EXPECT_EQ(without_spaces(xml_text(file("accents.svg"))), expected);
}

namespace {

// A bitmap font whose coding scheme no encoding file names (cbcoptic's
// Coptic letters sit on the Latin ones, "# ENCODING FOR COPTIC FONT") has
// glyphs without names: a PDF reader reads them by their codes, and so
// does the SVG text now; it had private-use characters for them.
TEST_F(DviexportPeer, BitmapGlyphsWithoutNamesReadByTheirCodesInSvg) {
    std::string tfm;
    ASSERT_TRUE(run({"kpsewhich", "cmr10.tfm"}, &tfm));
    tfm.erase(tfm.find_last_not_of('\n') + 1);
    std::ifstream in(tfm, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The coding scheme: header words 2 to 11, a length byte and the text.
    const std::string scheme = "SCHEME OF ITS OWN";
    ASSERT_GT(bytes.size(), 72u);
    bytes[32] = static_cast<char>(scheme.size());
    bytes.replace(33, scheme.size(), scheme);
    std::ofstream(file("pxown10.tfm"), std::ios::binary) << bytes;
    std::ofstream(file("pxown10.mf")) << "input cmr10\n";
    pellix::testing::Write_User_Texmf_Ini(pellix::testing::Installation_Paper_Entry("letter", "8.5in", "11in") +
                                          pellix::testing::Content_Time_Limit_Section(600));
    const std::string dvi = latex("own-scheme", "\\documentclass{article}\n\\begin{document}\n"
                                                "\\font\\x=pxown10 \\x anok pe\n\\end{document}\n");
    ASSERT_FALSE(dvi.empty());
    const std::string svg = file("own-scheme.svg"), pdf = file("own-scheme.pdf");
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", svg}));
    ASSERT_TRUE(run({DVIEXPORT_PATH, dvi, "-o", pdf}));
    std::string text;
    ASSERT_TRUE(run({"pdftotext", "-q", pdf, "-"}, &text));
    EXPECT_NE(text.find("anok pe"), std::string::npos) << text;
    EXPECT_NE(without_spaces(xml_text(svg)).find("anokpe"), std::string::npos) << xml_text(svg);
}

}  // namespace
