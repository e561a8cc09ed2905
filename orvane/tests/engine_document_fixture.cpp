/*
 * Runs the linked engine on a document inside a temporary folder and checks its pages or its DVI
 * file against what latex makes of the same text. SetUp enters the folder and prepares the buffer,
 * start_main begins a document, and the expect methods rebuild latex's input from the folder on
 * each call. The current folder belongs to the whole process, so TearDown has to restore it.
 */
#include "engine_document_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <vector>

#include "latex_oracle.h"
#include "tools/texincr/texincr_pages.h"

namespace {

// pre i[1] num[4] den[4] mag[4] k[1] x[k]: x is " TeX output YYYY.MM.DD:HHMM".
std::string without_time(std::string dvi)
{
    // The length k is byte 14 and the comment starts at byte 15; a 27-character comment blanks
    // bytes 15 to 41. Blanking keeps the size, and data too short for its comment is returned
    // unchanged.
    const size_t length = dvi.size() > 15 ? static_cast<unsigned char>(dvi[14]) : 0;
    if (dvi.size() >= 15 + length)
        dvi.replace(15, length, length, ' ');
    return dvi;
}

}  // namespace

void EngineDocumentTest::SetUp()
{
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    previous_folder_ = here;
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    side.install();
    buffer = DVIBUF_Init(1);
}

void EngineDocumentTest::TearDown()
{
    // The engine is stopped while the document's folder is still current.
    StopTeX();
    ASSERT_EQ(chdir(previous_folder_.c_str()), 0);
}

int EngineDocumentTest::start_main(const std::string& text, int page_goal,
                                   const std::map<std::string, std::string>& buffers)
{
    StopTeX();
    side.buffers.clear();
    for (const auto& [name, content] : buffers)
        side.set_text(name, content);
    side.set_text("main.tex", text);
    std::vector<std::string> texts = {"tex.exe", "-progname=latex", "-fmt=latex", "-int=scrollmode",
                                      "-ipc", "-srcinfo=14", "main.tex"};
    std::vector<char*> argv;
    for (auto& arg : texts)
        argv.push_back(arg.data());
    TeXPauseRequest request = {-1, 0, 0, page_goal, -1000000};
    return StartTeX(static_cast<int>(argv.size()), argv.data(), &request);
}

int EngineDocumentTest::continue_to_end()
{
    TeXPauseRequest all = {-1, 0, 0, 0, -1000000};
    return ContinueTeX(&all);
}

std::map<std::string, std::string> EngineDocumentTest::latex_files(const std::string& text) const
{
    std::map<std::string, std::string> files;
    if (DIR* listing = opendir(folder.path().c_str())) {
        while (dirent* entry = readdir(listing)) {
            if (entry->d_type != DT_REG)
                continue;
            const std::vector<unsigned char> bytes = Read_Bytes(folder.file(entry->d_name));
            files[entry->d_name] = std::string(bytes.begin(), bytes.end());
        }
        closedir(listing);
    }
    // Set last, so that the given text replaces any main.tex found on disk.
    files["main.tex"] = text;
    return files;
}

void EngineDocumentTest::expect_pages_as_latex(const std::string& text, const std::string& what)
{
    std::vector<std::string> expected = Latex_Pages(latex_files(text), "main.tex");
    ASSERT_FALSE(expected.empty()) << what;
    std::vector<std::string> pages = Engine_Pages(buffer, DVIBUF_Get);
    // The loop indexes expected by the engine's page numbers, so the counts must agree first. A
    // failed ASSERT leaves only this method, and the calling test goes on.
    ASSERT_EQ(pages.size(), expected.size()) << what;
    for (size_t page = 0; page < pages.size(); ++page)
        EXPECT_TRUE(pages[page] == expected[page]) << what << ": page " << page + 1 << " differs";
}

void EngineDocumentTest::expect_dvi_file_as_latex(const std::string& text, const std::string& what)
{
    const std::string expected = Latex_Dvi_File(latex_files(text), "main.tex");
    ASSERT_FALSE(expected.empty()) << what;
    const std::string dvi = Tex_Dvi_File(Linked_Engine(), buffer);
    ASSERT_FALSE(dvi.empty()) << what;
    EXPECT_EQ(dvi.size(), expected.size()) << what;
    EXPECT_TRUE(without_time(dvi) == without_time(expected)) << what;
}
