/*
 * Builds the text of a texmf.ini and writes it. The entry and section functions return lines for a
 * caller to join and pass on in one string; some also make the folder their line names.
 */
#include "tests/program_kit/user_ini.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace pellix::testing {

const char kBuildMadeBitmapFonts[] = "pk=$TEXMF/fonts/pk//;$TEXMFMAIN/../build/test-fonts/fonts/pk//+.pk*mktexpk\n";

void Write_Texmf_Ini(const std::string& config_home, const std::string& entries) {
    mkdir(config_home.c_str(), 0700);
    const std::string folder = config_home + "/Pellix";
    mkdir(folder.c_str(), 0700);
    // Opening the file empties it, so a second call replaces the entries of the first.
    std::ofstream(folder + "/texmf.ini") << "[LKD]\n" << entries;
}

std::string Stand_In_Programs_Folder() {
    const std::string folder = std::string(std::getenv("HOME")) + "/stand-in-programs";
    mkdir(folder.c_str(), 0700);
    return folder;
}

std::string Stand_In_Programs_Entry() {
    return "Program=" + Stand_In_Programs_Folder() + "//;$TEXMFMAIN/../build/{apps,tools}//\n";
}

std::string Installation_Paper_Entry(const std::string& name, const std::string& width, const std::string& height) {
    const std::string folder = std::string(std::getenv("HOME")) + "/installation-paper";
    mkdir(folder.c_str(), 0700);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // entry is returned.
    std::ofstream(folder + "/config.ps") << "@ " << name << " " << width << " " << height << "\n";
    // dvips' headers are still found in the TeX tree.
    return "dvips=" + folder + "//;$TEXMF/dvips//\n";
}

// Entries joined after this text would fall under its heading, no longer under "[LKD]".
std::string Content_Time_Limit_Section(int seconds) {
    return "[PostScript]\nContentTimeLimit=" + std::to_string(seconds) + "\n";
}

void Write_User_Texmf_Ini(const std::string& entries) { Write_Texmf_Ini(std::getenv("XDG_CONFIG_HOME"), entries); }

}  // namespace pellix::testing
