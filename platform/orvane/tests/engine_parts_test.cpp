// The engine's readers of what TeX leaves behind: terminal error lines,
// the recorder's file list, and DVI files cut short by a stopped run.
#include <gtest/gtest.h>

#include "dvi/tests/dvi_builder.h"
#include "dvi/tests/peer_support.h"
#include "platform/orvane/orvane_job.h"
#include "platform/orvane/orvane_mirror.h"
#include "platform/orvane/orvane_outputs.h"
#include "platform/orvane/orvane_pages.h"
#include "platform/orvane/orvane_recorder.h"

namespace {

// One terminal line and what the parser should make of it; `file` and `line` are compared only
// when `is_error` is true.
struct ErrorLineCase {
    std::string text;
    bool is_error;
    std::string file;
    int line;
};

// The rejected lines each fail for another reason: no digits after the colon, digits followed by
// something other than ": ", or nothing before the number.
TEST(TerminalText, ErrorLinesAreFoundWhereverTheFileNameHasColons)
{
    const ErrorLineCase cases[] = {
        {"./doc.tex:12: Undefined control sequence.", true, "doc.tex", 12},
        {"a:b.tex:3: LaTeX Error: File `x.sty' not found.", true, "a:b.tex", 3},
        {"/abs/path/f.tex:7: Missing $ inserted.", true, "/abs/path/f.tex", 7},
        {"LaTeX Warning: Reference `x' on page 1 undefined on input line 5.", false, "", 0},
        {"Package hyperref: 12:30 is a time", false, "", 0},
        {"doc.tex:: nothing", false, "", 0},
        {":4: no file", false, "", 0},
    };
    for (const auto& c : cases) {
        orvane::ErrorLine error;
        // The text is printed on failure, since the loop would otherwise not show which case
        // broke.
        EXPECT_EQ(orvane::Parse_Error_Line(c.text, &error), c.is_error) << c.text;
        if (c.is_error) {
            EXPECT_EQ(error.file, c.file) << c.text;
            EXPECT_EQ(error.line, c.line) << c.text;
        }
    }
}

TEST(TerminalText, TheContextLineGivesTheColumn)
{
    EXPECT_EQ(orvane::Context_Column("l.3 Hello \\undefinedfoo", 3), 19);
    // Column 0 is a valid answer for an error before any text was read, which is why failure has
    // to be -1.
    EXPECT_EQ(orvane::Context_Column("l.3 ", 3), 0);
    EXPECT_EQ(orvane::Context_Column("l.30 Hello", 3), -1);
    EXPECT_EQ(orvane::Context_Column("<argument> x", 3), -1);
}

// Both phrasings are covered, together with a "File `" message about a file that was found and
// must not be listed.
TEST(TerminalText, MissingInputsAreNamedWithAndWithoutExtension)
{
    std::string terminal =
        "./main.tex:3: I can't find file `chap'.\n"
        "./main.tex:4: LaTeX Error: File `part.tex' not found.\n"
        "./main.tex:5: LaTeX Error: File `x.sty' is old.\n"
        "! I can't find file `./sub/one.tex'.\n";
    // "sub/one.tex" comes before "part.tex" although its line is later, because the "can't find
    // file" phrase is searched through the whole text first. Only "chap" lacks an extension and
    // gets a second name.
    EXPECT_EQ(orvane::Missing_Inputs(terminal),
              (std::vector<std::string>{"chap", "chap.tex", "sub/one.tex", "part.tex"}));
}

TEST(Recorder, DocumentInputsLeaveOutTheTreeAndTheJobsOwnFiles)
{
    TempFolder folder;
    // The list holds one case for each rule: a class outside both folders, job.tex under two
    // spellings, absolute names in the run's and the source folder, and job.aux read before it is
    // written.
    Write_Text(folder.file("job.fls"),
               "PWD /run\n"
               "INPUT /usr/share/texlive/texmf-dist/tex/latex/base/article.cls\n"
               "INPUT ./job.tex\n"
               "INPUT /run/chap.tex\n"
               "INPUT /src/disk.tex\n"
               "OUTPUT job.log\n"
               "INPUT job.aux\n"
               "OUTPUT job.aux\n"
               "OUTPUT /run/job.dvi\n"
               "INPUT job.tex\n");
    orvane::RecordedFiles files = orvane::Read_Recorder_File(folder.file("job.fls"), "/run", "/src");
    // job.aux is missing here because the run also wrote it, and job.tex appears once, at its
    // first position.
    EXPECT_EQ(files.document_inputs, (std::vector<std::string>{"job.tex", "chap.tex", "disk.tex"}));
    EXPECT_EQ(files.outputs, (std::vector<std::string>{"job.log", "job.aux", "job.dvi"}));
}

TEST(Mirror, NamesThatLeaveTheFolderAreNeverMirrored)
{
    // "..doc.tex" only begins with two dots and stays inside, while "sub/../../doc.tex" climbs out
    // after a harmless start.
    const std::pair<const char*, bool> cases[] = {
        {"doc.tex", true}, {"sub/doc.tex", true}, {"..doc.tex", true},
        {"../doc.tex", false}, {"sub/../../doc.tex", false}, {"/etc/passwd", false}, {"", false},
    };
    for (const auto& [name, inside] : cases)
        EXPECT_EQ(orvane::Name_Stays_Inside(name), inside) << name;
}

TEST(JobArgs, TheProgramsCommandLineBecomesTheEnginesArgv)
{
    std::vector<std::string> texts = {"tex.exe", "-progname=latex", "-fmt=latex", "-int=scrollmode",
                                      "-ipc", "-srcinfo=14", "-tcx=cp227.tcx", "-doc.tex"};
    // The pointers refer to the strings' own storage, so `texts` must stay unchanged while argv is
    // in use.
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back(t.data());
    orvane::JobSpec job;
    std::string error;
    // An assertion, because the command below is built from the parsed job.
    ASSERT_TRUE(orvane::Parse_Job_Args(static_cast<int>(argv.size()), argv.data(), &job, &error)) << error;
    std::vector<std::string> command = orvane::Engine_Command(job);
    EXPECT_EQ(command.front(), "pdftex");
    EXPECT_NE(std::find(command.begin(), command.end(), "-no-shell-escape"), command.end());
    EXPECT_NE(std::find(command.begin(), command.end(), "-translate-file=cp227.tcx"), command.end());
    // A name that looks like an option is still a name.
    EXPECT_EQ(command.back(), "./-doc.tex");
    // The folder and the extension go, while characters special to a shell stay as they are.
    EXPECT_EQ(orvane::Job_Name("sub/a;b$c.tex"), "a;b$c");
}

TEST(DviImage, ARunCutShortGivesItsCompletePages)
{
    DviBuilder dvi;
    dvi.preamble();
    // Opcode 171 selects font 0, so 171 + 3 selects the font 3 just defined.
    dvi.bop(1).font_def({3, "cmr10"}).op(171 + 3).op('a').eop();
    // The offset of page 2's bop, which is also where the image of the cut file has to end.
    int64_t second = dvi.size();
    dvi.bop(2).op('b').eop();
    int64_t end_of_pages = dvi.size();
    TempFolder folder;

    // The whole file with its postamble, then the same cut inside page 2.
    DviBuilder whole = dvi;
    whole.postamble();
    Write_Bytes(folder.file("whole.dvi"), whole.bytes);
    // A bop with its ten counts and back pointer takes 45 bytes, so ten bytes past its start the
    // file stops among the counts.
    std::vector<unsigned char> cut(dvi.bytes.begin(), dvi.bytes.begin() + second + 10);
    Write_Bytes(folder.file("cut.dvi"), cut);

    orvane::DviImage image;
    std::string error;
    ASSERT_TRUE(orvane::Read_Dvi_Image(folder.file("whole.dvi"), &image, &error)) << error;
    // Page 1 starts right behind the 23 bytes of the preamble.
    EXPECT_EQ(image.offsets, (std::vector<int32_t>{23, static_cast<int32_t>(second)}));
    EXPECT_EQ(image.count0, (std::vector<int32_t>{1, 2}));
    // The image stops after page 2's eop, with no byte of the postamble.
    EXPECT_EQ(static_cast<int64_t>(image.bytes.size()), end_of_pages);
    ASSERT_EQ(image.fonts.count(3), 1u);
    EXPECT_STREQ(image.fonts[3].name, "cmr10");

    // The same image is used again on purpose or not, the result holds only this file's pages,
    // since reading begins by clearing it.
    ASSERT_TRUE(orvane::Read_Dvi_Image(folder.file("cut.dvi"), &image, &error)) << error;
    EXPECT_EQ(image.page_count(), 1);
    EXPECT_EQ(static_cast<int64_t>(image.bytes.size()), second);

    // 247 is the opcode of a preamble, but the byte after it is not the DVI format number 2, so
    // reading fails at the second byte. The absent file fails earlier, when it is opened.
    Write_Bytes(folder.file("junk.dvi"), {247, 3, 0});
    EXPECT_FALSE(orvane::Read_Dvi_Image(folder.file("junk.dvi"), &image, &error));
    EXPECT_FALSE(orvane::Read_Dvi_Image(folder.file("absent.dvi"), &image, &error));
}

}  // namespace
