// The user's own "Pellix/texmf.ini", which a test writes to point the
// programs at its prologs, bitmaps and programs.
#pragma once

#include <string>

namespace pellix::testing {

// Writes the "[LKD]" section with `entries` (lines "Name=value\n") as the
// user's texmf.ini in XDG_CONFIG_HOME, making its folder.
void Write_User_Texmf_Ini(const std::string& entries);
// The same into the configuration folder `config_home`, for programs a
// test starts with XDG_CONFIG_HOME set to it.
void Write_Texmf_Ini(const std::string& config_home, const std::string& entries);

// The "[LKD]" entry for bitmap fonts that tests which paint pages add:
// the home's own first, then those the build made ahead for them
// (tests/bitmap_fonts), and any other is made as usual. Making a font at
// every case's fresh home would cost each some seconds; tests of the
// making itself leave the entry out.
extern const char kBuildMadeBitmapFonts[];

// The "[LKD]" entry that gives the TeX installation the paper `name`
// ("@ NAME WIDTH HEIGHT" first in a config.ps of dvips' made in the home),
// the page of every document that asks for none: cases that compare
// pages with a peer's on a paper of their own stay the same on a machine
// whose TeX has another.
std::string Installation_Paper_Entry(const std::string& name, const std::string& width, const std::string& height);

// A "[PostScript]" section, to follow the "[LKD]" entries, that gives a
// page `seconds` before its content is stopped: cases that make fonts with
// METAFONT on a busy machine are about what the fonts hold, not how fast
// they come.
std::string Content_Time_Limit_Section(int seconds);

// The folder where tests put stand-ins for the suite's programs, in the
// home (made here), and the "[LKD]" entry that has the programs found
// there first and then in the build, as the installation finds them.
std::string Stand_In_Programs_Folder();
std::string Stand_In_Programs_Entry();

}  // namespace pellix::testing
