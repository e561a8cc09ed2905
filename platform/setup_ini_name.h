// The installation's setup INI in a folder. Windows reads "Setup.INI" and
// "SETUP.INI" as one file; here they would be two, and programs that
// spelled it differently would read different installed lists. Every
// program asks this for the file: the one the folder holds in whatever
// spelling, "Setup.INI" when it holds none.
#pragma once

#include <string>

namespace pellix::platform {

constexpr const char kSetupIniName[] = "Setup.INI";

// folder + "/Setup.INI", or the entry of `folder` whose name is that name
// in another case ("SETUP.INI", "setup.ini") when only such one exists.
std::string setup_ini_in(const std::string& folder);

}  // namespace pellix::platform
