// Guidara's private INI file and the settings of its [Setup] section.
//
// The file is named after the program file ("guidara" -> "guidara.INI").
// Its sections: [Setup] Trace and Root, [DOC] (title = document file) and
// [Extensions] (extension = reader template).
#pragma once

#include <string>

namespace guidara {

struct GuidaraSettings {
    std::string private_ini;  // path of the private INI file
    int trace = 0;            // nonzero: report each attached document and more
    std::string root;         // root folder for reader templates and bookmarks
};

// Looks the private INI file up for the program at program_path: in the
// TeX tree under "$TEXMF/guidara//", else in the program's folder or one
// of its parents, directly or in its "Pellix/Guidara" subfolder (each
// candidate reported as "Check INI File: "); a file that another user
// owns or others may write is passed over (its reader templates are
// commands Guidara runs). "" when there is none: never the bare name,
// which would be read from the current folder. Reports the choice as
// "Private INI file: ".
std::string FindPrivateIni(const std::string& program_path);

// Reads [Setup] of private_ini. Root is a format whose "%s" becomes the
// empty text.
GuidaraSettings LoadSettings(const std::string& private_ini);

}  // namespace guidara
