// Where the INI files of the installation and of the user are, and the
// user's first INI, copied from the shared profile.
#pragma once

#include <string>

namespace lokadis {

// The user's application-data folder: $XDG_CONFIG_HOME, else ~/.config.
std::string application_data_folder();

// The shared profile's folder (the place of the Windows folder's
// Pellix.INI): <application data>/Pellix.
std::string shared_profile_folder();

// The user's INI: <application data>/Pellix/texmf.ini. When it is missing
// it is made as a copy of the shared profile Pellix.INI beside it; what
// goes wrong on the way is posted.
std::string prepare_user_ini();

// The common TEXMF.INI: $PELLIX_TEXMF_INI when it is set (and only that),
// else the first TEXMF.INI found from the program's folder upward, else
// the installation's own. Files
// that others may write, or that belong to another user (root excepted),
// are passed over. Empty when there is none.
std::string locate_common_ini();

}  // namespace lokadis
