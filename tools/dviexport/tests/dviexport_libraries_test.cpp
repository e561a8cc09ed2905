// dviexport draws on no screen and no printer: the drawing over cairo
// (with fontconfig, FreeType, pixman and the X libraries behind it) and
// the window toolkit stay out of the libraries it loads, whose relocated
// pages and start-up would count in every export's memory. A reference to
// the drawing code from what the export links brings them back; this
// names the library and the reference is found with the linker's
// --why-extract.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/process.h"
#include "build_paths.h"

namespace {

TEST(DviexportLibraries, NoDrawingLibraryNorWindowToolkitIsLoaded) {
    const auto dynamic = pellix::platform::run_command({"readelf", "-d", DVIEXPORT_PATH});
    ASSERT_EQ(dynamic.exit_code, 0) << dynamic.output;
    std::istringstream lines(dynamic.output);
    int needed = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(NEEDED)") == std::string::npos) continue;
        ++needed;
        for (const char* library : {"libcairo", "libpixman", "libfontconfig", "libfreetype", "libX", "libxcb",
                                    "libwx_", "libgtk", "libgdk", "libglib"})
            EXPECT_EQ(line.find(library), std::string::npos) << line;
    }
    EXPECT_GT(needed, 0) << "no library listed: " << dynamic.output;
}

}  // namespace
