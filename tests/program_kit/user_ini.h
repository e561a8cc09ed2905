// The user's own "Pellix/texmf.ini", which a test writes to point the
// programs at its prologs, bitmaps and programs.
#pragma once

#include <string>

namespace pellix::testing {

// Writes the "[LKD]" section with `entries` (lines "Name=value\n") as the
// user's texmf.ini in XDG_CONFIG_HOME, making its folder.
void Write_User_Texmf_Ini(const std::string& entries);

}  // namespace pellix::testing
