/*
 * Sets up an interpreter whose current driver is the PDF and SVG writer, and turns snippets of
 * PostScript into exported files that tests read back as text. SetUp loads the prolog before the
 * writer takes its procedures from it, then resets the settings that are shared between tests.
 * ExportPage runs a whole document from start to end and returns the file's bytes; PdfContent and
 * SvgBody cut the drawn part out of that. A missing piece comes back as an empty string, so tests
 * must check for content.
 */
#include "writers/tests/writer_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "graphics/drivers/driver_params.h"
#include "ps/runner.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_prolog.h"
#include "writers/svg_features.h"
#include "build_paths.h"

namespace writer_tests {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that can't be opened gives the same empty string as an empty one.
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string HomePath(const std::string& name) {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/" + name;
}

std::string StreamAfter(const std::string& file, const std::string& marker) {
    const size_t from = file.find(marker);
    if (from == std::string::npos) return "";
    const size_t start = file.find("stream\r\n", from);
    if (start == std::string::npos) return "";
    // The line feed before "endstream" ends the data, it is not part of it.
    const size_t end = file.find("\nendstream", start);
    // The 8 is the length of "stream" with its CR and LF.
    return end == std::string::npos ? "" : file.substr(start + 8, end - start - 8);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Stepping by one finds overlaps: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void WriterTest::SetUp() {
    GraphicsKernel::SetUp();
    // Loaded for every test: tests take the prolog's procedures away to
    // see the writer go on without them.
    ASSERT_EQ(PS_runfile((std::string(PELLIX_TEXMF_DIR) + "/writers/pdfwrite.ps").c_str()), 0);
    ASSERT_TRUE(PDFWrite_TakeProcedures());
    // Takes x y width height: 10 20 30 40 starts at 10,20 and goes through 40,20 and 40,60 to
    // 10,60.
    ASSERT_EQ(RunPS("/rectfill { newpath 4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto "
                    "closepath fill } bind def"),
              0);
    PDFWrite_Settings = PDFWriteSettings{};
    PDFWrite_SetParam("AllFlags", 0x100);
    PDFWrite_SetParam("PDF_Compression", 0);
    PDFWrite_Install();
    PDFWrite_Hooks = PDFWriteExportHooks{nullptr, nullptr, nullptr};
    // SVG pages without the navigation bar unless a test asks for it.
    SVGWrite_NavBarProps = SVGNavBarProps{};
    SVGWrite_NavBarProps.flags = 0;
    PDFWrite_SetRange(0, 0);
    PS_GState.driver = &PDFWrite_Driver;
    // Scales points to thousandths of an inch with the page top at zero: y 792 becomes 11000 -
    // 11000 = 0, y 0 becomes -11000.
    ASSERT_EQ(gtest_graphics::RunPS("612 792 setpagesize initgraphics "
                                    "[1000 72 div 0 0 1000 72 div 0 -11000] setmatrix"),
              0);
}

int WriterTest::ChangeProcedures(const std::string& ps) {
    const int result = RunPS(ps.c_str());
    // The result is dropped, since a test may have removed procedures on purpose; callers get the
    // status of ps.
    PDFWrite_TakeProcedures();
    return result;
}

void WriterTest::TearDown() {
    // Also reached when a failed assertion left a test before its own EndDoc.
    PDFWrite_EndDoc();
    PS_GState.driver = nullptr;
    GraphicsKernel::TearDown();
}

std::string WriterTest::ExportPage(const std::string& name, const std::string& ps) {
    const std::string path = HomePath(name);
    EXPECT_EQ(PDFWrite_StartDoc(path.c_str(), 1), 1);
    EXPECT_EQ(PDFWrite_BeginPage(0, 1, nullptr), 1);
    // Inside gsave: colours and clips stay with this export.
    EXPECT_EQ(gtest_graphics::RunPS(("gsave " + ps + " grestore").c_str()), 0) << ps;
    PDFWrite_EndPage();
    PDFWrite_EndDoc();
    return ReadFile(path);
}

std::string WriterTest::PdfContent(const std::string& ps) { return StreamAfter(ExportPage("page.pdf", ps)); }

std::string WriterTest::SvgBody(const std::string& ps) {
    const std::string file = ExportPage("page.svg", ps);
    const size_t defs = file.find("</defs>\r\n");
    return defs == std::string::npos ? "" : file.substr(defs + 9);
}

}  // namespace writer_tests
