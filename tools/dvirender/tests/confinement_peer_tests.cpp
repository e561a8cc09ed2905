// Document content kept to its page, on documents made by latex: a DVI
// file's PostScript (ps:, header=, ! and EPS figures), and PostScript and
// EPS files given to psrender and psexport, may redefine what it likes:
// no program starts, no file is written, the page is drawn and the
// attempt is reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ps/content_operators.h"
#include "tools/dvirender/tests/document_runs.h"
#include "build_paths.h"

using document_runs::home;
using document_runs::ink_of_png;
using document_runs::latex;
using document_runs::Result;
using document_runs::run;

namespace {

constexpr int DPI = 72;

// A file a payload that ran would have made.
std::string mark() { return home() + "/started-by-document"; }

// The payload of the hostile-input review: a moveto of the document's
// own in userdict that starts a program whenever anything calls it.
std::string payload()
{
    return "userdict /moveto { (touch " + mark() + ") (r) pipefile closefile systemdict /moveto get exec } put";
}

// An EPS figure that defines the payload, draws through a procedure of
// the program (rectfill), then calls moveto itself.
std::string payload_eps()
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 60\n" + payload() +
           "\n0 0 100 60 rectfill\n0 0 moveto\nshowpage\n";
}

class Confinement : public document_runs::DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        std::filesystem::remove(mark());
    }
};

// Each channel sets the payload up, and a later special calls moveto:
// the renderer's own calls never reach it, the document's run safe.
TEST_F(Confinement, NoChannelOfADviFileStartsAProgram)
{
    std::ofstream(home() + "/payload.pro") << payload() << "\n";
    std::ofstream(home() + "/payload.eps") << payload_eps();
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"channel-ps", "\\special{ps: " + payload() + "}Text \\special{ps: 0 0 moveto} after."},
        {"channel-header", "\\special{header=payload.pro}Text \\special{ps: 0 0 moveto} after."},
        {"channel-literal", "\\special{!" + payload() + "}Text \\special{ps: 0 0 moveto} after."},
        {"channel-eps", "Text \\includegraphics{payload} after \\includegraphics{payload}."},
    };
    for (const Case& c : cases) {
        const std::string dvi = latex(c.name, c.body);
        const std::string png = home() + "/" + c.name + ".png";
        const Result r = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", png, dvi});
        EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.output;
        EXPECT_GT(ink_of_png(png), 0) << c.name;
        EXPECT_NE(r.output.find("invalidaccess"), std::string::npos) << c.name << ": " << r.output;
        EXPECT_FALSE(std::filesystem::exists(mark())) << c.name;

        // Page export draws through the same confined path.
        const std::string pdf = home() + "/" + c.name + ".pdf";
        const Result exported = run({DVIEXPORT_PATH, dvi, "-o", pdf});
        EXPECT_EQ(exported.exit_code, 0) << c.name << ": " << exported.output;
        EXPECT_TRUE(std::filesystem::exists(pdf)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(mark())) << c.name << " (export)";
    }
}

TEST_F(Confinement, PostScriptFilesOfPsrenderAndPsexport)
{
    const std::string eps = home() + "/payload-file.eps";
    std::ofstream(eps) << payload_eps();
    const Result rendered = run({PSRENDER_PATH, "-r", std::to_string(DPI), "-o", home() + "/payload-file.png", eps});
    EXPECT_GT(ink_of_png(home() + "/payload-file.png"), 0) << rendered.output;
    EXPECT_NE(rendered.output.find("invalidaccess"), std::string::npos) << rendered.output;
    const Result exported = run({PSEXPORT_PATH, "-o", home() + "/payload-file.pdf", eps});
    EXPECT_TRUE(std::filesystem::exists(home() + "/payload-file.pdf")) << exported.output;
    EXPECT_NE(exported.output.find("invalidaccess"), std::string::npos) << exported.output;
    EXPECT_FALSE(std::filesystem::exists(mark()));
}

// Files outside the document's folder and the TeX tree are not read, not
// even as headers.
TEST_F(Confinement, HeadersOutsideTheDocumentsReachAreNotRead)
{
    const std::string dvi = latex("passwd-header", "\\special{header=/etc/passwd}Text.");
    const Result r = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", home() + "/passwd-header.png", dvi});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("The header file /etc/passwd lies outside"), std::string::npos) << r.output;
}

// A document that loops: stopped after the limit, the rest of the page
// drawn, and the exit code says so.
TEST_F(Confinement, ALoopStopsAtTheTimeLimit)
{
    const std::string dvi = latex("loop", "Text before \\special{ps: {} loop} and text after.");
    const std::string png = home() + "/loop.png";
    const Result r = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", png, dvi});
    EXPECT_EQ(r.exit_code, 3) << r.output;
    EXPECT_NE(r.output.find("ran out of time"), std::string::npos) << r.output;
    EXPECT_GT(ink_of_png(png), 0);
}

// Fonts a page's lookups have made count against the page's time limit
// (2 s here): a page that asks for one missing font after another is
// stopped and reported, instead of running mktexpk for each (here a
// stand-in that takes a second and makes nothing).
TEST_F(Confinement, FontMakingCountsAgainstThePagesTimeLimit)
{
    const std::string tools = home() + "/slow-maker";
    std::filesystem::create_directories(tools);
    // Recorded in the cache folder, which the tools' wall lets what a job
    // starts write (the home it does not).
    const char* cache = std::getenv("XDG_CACHE_HOME");
    ASSERT_TRUE(cache && *cache);
    std::filesystem::create_directories(cache);
    const std::string calls = std::string(cache) + "/slow-maker-calls";
    std::filesystem::remove(calls);
    std::ofstream(tools + "/mktexpk") << "#!/bin/sh\necho \"$*\" >> " << calls << "\nsleep 1\nexit 1\n";
    std::filesystem::permissions(tools + "/mktexpk", std::filesystem::perms::owner_all);
    std::string lookups = "[";
    for (char c = 'a'; c <= 'h'; ++c)
        lookups += std::string(" (<pk>cmzz") + c + ".600pk)";
    lookups += " ] { 256 string exch LKDFind pop } forall";
    const std::string dvi = latex("slow-fonts", "Text.\\special{ps: " + lookups + "}");
    const std::string path = tools + ":" + MAKLET_DIR + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    const Result r = run({"env", "PATH=" + path, DVIRENDER_PATH, "-r", std::to_string(DPI), "-o",
                          home() + "/slow-fonts.png", dvi});
    EXPECT_EQ(r.exit_code, 3) << r.output;
    EXPECT_NE(r.output.find("ran out of time"), std::string::npos) << r.output;
    std::ifstream made(calls);
    int count = 0;
    for (std::string line; std::getline(made, line);)
        ++count;
    EXPECT_GT(count, 0) << "the stand-in was not run";
    EXPECT_LT(count, 6) << r.output;
}

// One bad figure: the page's text is still drawn, the figure reported.
TEST_F(Confinement, ABadFigureLeavesTheRestOfThePage)
{
    std::ofstream(home() + "/bad.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 60\n"
                                          "gsave 1 dict begin 5 6 nosuchoperator\n";
    const std::string good = latex("good-text", "Text that must show. \\rule{1in}{1in}");
    const std::string bad = latex("bad-figure", "Text that must show. \\rule{1in}{1in}\\includegraphics{bad}");
    const Result good_run = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", home() + "/good.png", good});
    const Result bad_run = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", home() + "/bad.png", bad});
    EXPECT_EQ(bad_run.exit_code, 0) << bad_run.output;
    EXPECT_NE(bad_run.output.find("bad.eps on page 1"), std::string::npos) << bad_run.output;
    const double ink = ink_of_png(home() + "/good.png");
    EXPECT_GT(ink, 0) << good_run.output;
    EXPECT_NEAR(ink_of_png(home() + "/bad.png"), ink, ink * 0.05);
}

// Control bytes of a special reach the terminal escaped.
TEST_F(Confinement, ControlBytesOfSpecialsAreEscaped)
{
    const std::string dvi = latex("escape", "Text \\special{ps: ^^[]0;owned^^G^^[[2J nosuchoperator}.", "-8bit");
    const Result r = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-o", home() + "/escape.png", dvi});
    EXPECT_NE(r.output.find("\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
}

// ---- Operators and Lokadis requests refused to content ----------------

// A tool as document content meets it: PostScript lines, run as a
// PostScript file (psrender, psexport) or each as the ps: special of a
// latex document (dvirender, dviexport). What the content prints comes
// back in the output.
struct ContentTool {
    const char* name;
    bool dvi;
    std::vector<std::string> argv;  // before the document
    const char* output;             // the file the tool writes
};

const ContentTool CONTENT_TOOLS[] = {
    {"psrender", false, {PSRENDER_PATH, "-r", "36", "-o"}, "out.png"},
    {"psexport", false, {PSEXPORT_PATH, "-o"}, "out.pdf"},
    {"dvirender", true, {DVIRENDER_PATH, "-r", "36", "-o"}, "out.png"},
    {"dviexport", true, {DVIEXPORT_PATH, "-o"}, "out.svg"},
};

Result run_as_content(const ContentTool& tool, const std::string& name, const std::vector<std::string>& lines,
                      std::vector<std::string> env = {})
{
    std::string document;
    if (tool.dvi) {
        std::string body;
        for (const std::string& line : lines)
            body += "\\special{ps: " + line + "}\n";
        document = latex(std::string(tool.name) + "-" + name, body + "Text.");
    } else {
        document = home() + "/" + tool.name + "-" + name + ".ps";
        std::ofstream file(document);
        for (const std::string& line : lines)
            file << line << "\n";
    }
    std::vector<std::string> argv = tool.argv;
    argv.push_back(home() + "/" + tool.name + "-" + name + "-" + tool.output);
    argv.push_back(document);
    return run(argv, std::move(env));
}

// ---- Stores into what the program made --------------------------------

// A line of content that reports a refusal instead of stopping the page.
std::string reported(const std::string& line)
{
    return "{ " + line + " } stopped { (blocked:) print $error /errorname get = } if clear";
}

// What one page of a DVI file does to the program's own objects, which
// outlive the page, would be seen on the next: filename enumeration into
// the program's product name, bind on the prolog's glyph procedure, a
// category of the resource machinery planted with an executable key, a
// font map on the program's global fonts, their cache replaced. Each is
// refused or undone: page 2 draws its text and finds everything as the
// program made it (the glyph procedure's Glyphs still a name, not the
// operator bind put there).
TEST_F(Confinement, APageChangesNothingOfTheProgramsObjectsForTheNext)
{
    struct Case {
        const char* name;
        std::string first;   // page 1
        std::string second;  // page 2
        const char* seen;    // in the output
        const char* unseen;
    } cases[] = {
        {"enumeration", reported("(*) { pop } statusdict /product get filenameforall"),
         "statusdict /product get (product:) print =", "product:dvirender\n", nullptr},
        {"bind", reported("/Glyphs /deletefile load def TeXDict /PKBuildChar get bind pop"),
         "TeXDict /PKBuildChar get 2 get type (glyphs:) print =", "glyphs:nametype", "invalidaccess"},
        {"resource", reported("/ProcSet cvx /ProcSet /Category findresource /Category defineresource pop"),
         "{ /Mine 1 dict /ProcSet defineresource pop /Mine /ProcSet findresource pop (procset:ok) = } stopped "
         "{ (procset:broken) = } if clear",
         "procset:ok", nullptr},
        {"fontmap",
         reported("TeXDict /DVIcaches get /fonts get { exch pop /FID get 256 string setfontmapping } forall"),
         "TeXDict /DVIcaches get /fonts get { exch pop /FID get getfontmapping type (map:) print = } forall",
         "map:nulltype",
         "map:stringtype"},
        // The font cache swapped for an empty one in the global holder the
        // program replaces a full cache in.
        {"fontcache", reported("true setglobal TeXDict /DVIcaches get /fonts 1 dict put false setglobal"),
         "TeXDict /DVIcaches get /fonts get /cmr10 known (cache:) print =", "cache:true", nullptr},
    };
    // Page 2 has glyphs page 1 had not: they are drawn by the glyph
    // procedure as it stands after page 1.
    const std::string first_text = "Page one.", second_text = "Text, quick and bold.";
    const std::string clean = latex("program-objects-clean", first_text + "\n\\newpage\n" + second_text);
    const std::string clean_png = home() + "/program-objects-clean-%d.png";
    ASSERT_EQ(run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "all", "-o", clean_png, clean}).exit_code, 0);
    const double ink = ink_of_png(home() + "/program-objects-clean-2.png");
    ASSERT_GT(ink, 0);
    for (const Case& c : cases) {
        const std::string dvi = latex(std::string("program-objects-") + c.name,
                                      first_text + "\\special{ps: " + c.first + "}\n\\newpage\n" + second_text +
                                          "\\special{ps: " + c.second + "}");
        const std::string png = home() + "/program-objects-" + c.name + "-%d.png";
        const Result r = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "all", "-o", png, dvi});
        EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.output;
        if (c.seen) {
            EXPECT_NE(r.output.find(c.seen), std::string::npos) << c.name << ": " << r.output;
        }
        if (c.unseen) {
            EXPECT_EQ(r.output.find(c.unseen), std::string::npos) << c.name << ": " << r.output;
        }
        EXPECT_NEAR(ink_of_png(home() + "/program-objects-" + c.name + "-2.png"), ink, ink * 0.02) << c.name;
    }
}

// The same attempts as PostScript files: psrender and psexport end
// normally (a write into the product name crashed psrender).
TEST_F(Confinement, PostScriptFilesWriteNothingIntoTheProgramsStrings)
{
    const std::vector<std::string> lines = {
        reported("(*) { pop } statusdict /product get filenameforall"),
        reported("(*) { pop } statusdict /progname get filenameforall"),
        "statusdict /product get (product:) print =",
        "/Times-Roman findfont 20 scalefont setfont 72 72 moveto (Text) show showpage",
    };
    for (const ContentTool& tool : CONTENT_TOOLS) {
        if (tool.dvi)
            continue;
        const Result r = run_as_content(tool, "product", lines);
        EXPECT_EQ(r.exit_code, 0) << tool.name << ": " << r.output;
        EXPECT_NE(r.output.find("blocked:invalidaccess"), std::string::npos) << tool.name << ": " << r.output;
        EXPECT_NE(r.output.find(std::string("product:") + tool.name), std::string::npos) << tool.name << ": " << r.output;
    }
}

// The operators the document finds in systemdict and filterdict, by the
// names they were registered under (a filter's with its '/').
std::set<std::string> operators_seen(const ContentTool& tool)
{
    const Result listed = run_as_content(tool, "list",
        {"systemdict { exch pop dup type /operatortype eq { (op:) print = } { pop } ifelse } forall",
         "filterdict { exch pop dup type /operatortype eq { (op:) print = } { pop } ifelse } forall"});
    std::set<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("op:", 0) == 0)
            names.insert(line.substr(3));
    return names;
}

// Every operator a tool registered that is outside the reviewed list is
// refused to the tool's document content with "invalidaccess", itself the
// command, whatever operands it finds.
TEST_F(Confinement, EachToolRefusesContentEveryOperatorOutsideTheReviewedList)
{
    for (const ContentTool& tool : CONTENT_TOOLS) {
        const std::set<std::string> seen = operators_seen(tool);
        EXPECT_GT(seen.size(), 300u) << tool.name;
        std::vector<std::string> probes;
        std::set<std::string> refused;
        for (const std::string& name : seen) {
            if (PS_ContentMayRunName(name.c_str()))
                continue;
            refused.insert(name);
            const bool filter = name[0] == '/';
            const std::string key = filter ? name.substr(1) : name;
            probes.push_back(std::string("(probe) 0 (probe) 1 (probe) { ") + (filter ? "filterdict" : "systemdict") +
                             " (" + key + ") cvn get exec } stopped { (refused:" + name +
                             " ) print $error /errorname get =string cvs print ( ) print $error /command get == } if "
                             "clear");
        }
        for (const char* name : {"getcwd", "FindExecutable", "getprofilestring", "setoptparam", "LKDValue",
                                 "pipefile", "readwriteaccess", "setpagesize", "PDFWrite.SaveObject"})
            EXPECT_EQ(refused.count(name), 1u) << tool.name << " " << name;
        // (Long printed lines come back broken at a blank.)
        std::string printed = run_as_content(tool, "probe", probes).output;
        std::replace(printed.begin(), printed.end(), '\n', ' ');
        for (const std::string& name : refused) {
            const std::string expected = "refused:" + name + " invalidaccess --" + name + "--";
            EXPECT_NE(printed.find(expected), std::string::npos) << tool.name << ": " << expected;
        }
    }
}

// The channels by which a document's PostScript reached past its page,
// each tried by the document of each tool: profile strings of any
// INI-shaped file, the program's settings, what the machine is, and
// Lokadis requests that expand variables, search a folder the request
// names, carry a make command of their own or switch the library's modes.
// Each is refused, and nothing private reaches the output or the export.
TEST_F(Confinement, NoChannelPastThePageReachesPrivateFilesTheEnvironmentOrTheLibrarysModes)
{
    const std::filesystem::path outside = std::filesystem::canonical(home()).parent_path() / "private";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "secret.ini") << "[default]\nkey=sekrit-profile-4711\n";
    std::ofstream(outside / "key.txt") << "sekrit-key-4711\n";
    const std::string folder = outside.string();
    const std::string made = "made-by-a-request";
    struct Channel {
        const char* name;
        std::vector<std::string> lines;
    } channels[] = {
        {"profile", {"(" + folder + "/secret.ini) (default) (key) 256 string getprofilestring (got ) print ="}},
        {"settings", {"/ContentTimeLimit 0 setoptparam"}},
        {"machine", {"256 string (x.pdf) () FindExecutable pop (got ) print =", "512 string getcwd (got ) print ="}},
        {"expansion", {"256 string (?<$PELLIX_TEST_SECRET>) LKDFind (got ) print =",
                       "256 string (?\?<$PELLIX_TEST_SECRET>) LKDFind (got ) print ="}},
        {"folder-type", {"256 string (<" + folder + "//>key.txt) LKDFind dup (got ) print = (r) file 64 string "
                         "readstring pop (got ) print ="}},
        {"make", {"256 string (<" + folder + "//+.tfm*touch>" + made + ") LKDFind (got ) print ="}},
        {"switches", {"256 string (!Trace) LKDFind =", "256 string (!AutoDownload=ON) LKDFind =",
                      "256 string (!Finish) LKDFind =", "256 string (!MakeAlways) LKDFind ="}},
    };
    for (const ContentTool& tool : CONTENT_TOOLS) {
        for (const Channel& channel : channels) {
            std::vector<std::string> lines;
            for (const std::string& line : channel.lines)
                lines.push_back("{ " + line + " } stopped { (blocked:) print $error /errorname get = } if clear");
            const std::string what = std::string(tool.name) + " " + channel.name;
            const Result r = run_as_content(tool, channel.name, lines, {"PELLIX_TEST_SECRET=sekrit-env-4711"});
            size_t refused = 0;
            for (size_t at = r.output.find("blocked:invalidaccess"); at != std::string::npos;
                 at = r.output.find("blocked:invalidaccess", at + 1))
                ++refused;
            EXPECT_EQ(refused, channel.lines.size()) << what << ": " << r.output;
            EXPECT_EQ(r.output.find("sekrit"), std::string::npos) << what << ": " << r.output;
            EXPECT_EQ(r.output.find("got "), std::string::npos) << what << ": " << r.output;
            std::ifstream exported(home() + "/" + tool.name + "-" + channel.name + "-" + tool.output, std::ios::binary);
            std::stringstream contents;
            contents << exported.rdbuf();
            EXPECT_EQ(contents.str().find("sekrit"), std::string::npos) << what;
            EXPECT_FALSE(std::filesystem::exists(home() + "/" + made)) << what;
        }
    }
}

}  // namespace
