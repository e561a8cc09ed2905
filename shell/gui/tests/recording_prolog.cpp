// The environment of the operator tests: the interpreter runs a prolog that
// records the menu commands it receives, and menu bitmaps are searched in
// a folder of the test's own.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <wx/image.h>

#include "shell/gui/tests/gui_fixture.h"
#include "shell/startup_ps.h"
#include "tests/program_kit/user_ini.h"
#include "tests/wx_toolkit/wx_test_toolkit.h"
#include "build_paths.h"

// Toolbar tools name their images without an extension: their programs
// look them up with the installation's default extension.
#ifndef BITMAP_EXTENSIONS
#define BITMAP_EXTENSIONS ""
#endif

namespace {

class RecordingProlog : public ::testing::Environment {
public:
    void SetUp() override {
        const std::string bitmaps = std::string(std::getenv("HOME")) + "/bitmaps";
        mkdir(bitmaps.c_str(), 0700);
        pellix::testing::Write_User_Texmf_Ini(std::string("VM=") + PELLIX_SOURCE_DIR + "/shell/gui/tests/data/prolog//;" + PELLIX_TEXMF_DIR
                                              + "/VM//\nBitmap=" + bitmaps + "//" BITMAP_EXTENSIONS "\n");
        pellix::testing::Start_Wx_Toolkit("gui_ops_tests");
        wxImage::AddHandler(new wxPNGHandler);
        if (App_StartPS("") != 1) ExitWithMessages("the prolog did not run");
    }
    void TearDown() override { StopToolkit(); }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new RecordingProlog);

}  // namespace
