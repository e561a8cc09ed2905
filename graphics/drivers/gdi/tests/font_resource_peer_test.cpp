// A font added at run time is found again by its family name. The font is
// a copy of a system face renamed by fontTools, so no installed font can
// answer for it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "graphics/drivers/gdi/text.h"
#include "platform/process.h"
#include "tests/gtest_main/scratch_folder.h"

namespace pellix::gdi {
namespace {

namespace fs = std::filesystem;

// Checks the way from a font file to a font found by family name: the same LogFont is looked up
// before and after AddFontResource, and the file behind each result is compared. The first lookup
// must precede the registration, which changes what the name finds. A machine without the source
// face or fontTools skips the test.
const char* kRenameScript =
    "import sys\n"
    "from fontTools.ttLib import TTFont\n"
    "f = TTFont(sys.argv[1])\n"
    "for rec in f['name'].names:\n"
    "    if rec.nameID in (1, 4, 16): rec.string = 'Pellix Probe Sans'\n"
    "    if rec.nameID == 6: rec.string = 'PellixProbeSans'\n"
    "f.save(sys.argv[2])\n";

TEST(FontResource, AddedFontIsFoundByItsFamily) {
    LogFont dejavu;
    dejavu.face_name = "DejaVu Sans";
    auto system_font = CreateFontIndirect(dejavu);
    // An unknown family falls back to another face, so getting a font is not enough; its family is
    // compared too.
    if (!system_font || font_family(*system_font) != "DejaVu Sans") GTEST_SKIP() << "no DejaVu Sans";
    const pellix::testing::ScratchFolder scratch("gdi-font");
    const fs::path dir = scratch.path();
    fs::path renamed = dir / "probe.ttf";
    auto r = platform::run_command(
        {"python3", "-c", kRenameScript, font_file(*system_font), renamed.string()},
        std::chrono::minutes(1));
    // A missing Python module skips the test, while other script failures reach the assertion
    // below.
    if (r.exit_code != 0 && r.output.find("No module named") != std::string::npos)
        GTEST_SKIP() << "fontTools is not installed";
    ASSERT_EQ(r.exit_code, 0) << r.output;

    LogFont probe;
    probe.face_name = "Pellix Probe Sans";
    probe.height = -20;
    auto before = CreateFontIndirect(probe);
    ASSERT_TRUE(before.has_value()) << "an unknown family falls back to some face";
    EXPECT_NE(font_file(*before), renamed.string());

    EXPECT_EQ(AddFontResource(renamed.string()), 1);
    auto after = CreateFontIndirect(probe);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(font_file(*after), renamed.string());
    EXPECT_EQ(font_family(*after), "Pellix Probe Sans");
    // The return value is the number of fonts added, so a missing file gives 0.
    EXPECT_EQ(AddFontResource((dir / "missing.ttf").string()), 0);
}

}  // namespace
}  // namespace pellix::gdi
