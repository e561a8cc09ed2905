#include "tests/program_kit/user_ini.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace pellix::testing {

const char kBuildMadeBitmapFonts[] = "pk=$TEXMF/fonts/pk//;$TEXMFMAIN/../build/test-fonts/fonts/pk//+.pk*mktexpk\n";

void Write_User_Texmf_Ini(const std::string& entries) {
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Pellix";
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/texmf.ini") << "[LKD]\n" << entries;
}

}  // namespace pellix::testing
