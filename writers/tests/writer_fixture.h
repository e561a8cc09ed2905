// A started interpreter with the writer current and its prolog loaded,
// and one-call exports of a page of PostScript for the tests to read.
#pragma once

#include <cstddef>
#include <string>

#include "graphics/tests/graphics_kernel.h"

namespace writer_tests {

using gtest_graphics::Messages;
using gtest_graphics::MessagesContain;
using gtest_graphics::RunPS;

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// A path in the test's fresh home folder.
std::string HomePath(const std::string& name);
// The data between the first "stream\r\n" and the following "\nendstream"
// after the marker text (the page's content when the marker is empty).
std::string StreamAfter(const std::string& file, const std::string& marker = "");
// How often part occurs in text, overlapping occurrences included.
size_t Occurrences(const std::string& text, const std::string& part);

class WriterTest : public gtest_graphics::GraphicsKernel {
protected:
    void SetUp() override;
    void TearDown() override;
    // StartDoc on name in the home folder, one page drawn by ps (in points,
    // the origin at the bottom left of a 612 x 792 page), EndDoc; the file.
    std::string ExportPage(const std::string& name, const std::string& ps);
    // The first page's content of a PDF export (uncompressed).
    std::string PdfContent(const std::string& ps);
    // The body of an SVG page: what follows </defs>.
    std::string SvgBody(const std::string& ps);
    // Runs ps, which changes the writer's prolog procedures, and has the
    // writer take them again (it runs the table it took, not the names).
    static int ChangeProcedures(const std::string& ps);
};

}  // namespace writer_tests
