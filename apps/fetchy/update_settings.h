// Where the update check finds its settings: the setup INI ("Setup.INI",
// read in any spelling) in the program's own folder or the nearest folder
// above it that holds one.
#pragma once

#include <string>

namespace fetchy {

// The update server's cross-reference script when SETUP.INI names none.
inline constexpr const char* kDefaultXRefUrl = "https://update.pellix.org/cgi-bin/xref";
// The installation's identifier when SETUP.INI gives none ([Info] Id).
inline constexpr const char* kDefaultInstallationId = "pellix";
// Whom the rejection message asks the user to contact.
inline constexpr const char* kSupportSentence =
    "Please contact Pellix TeX support at support@pellix.org.";

struct UpdateSettings {
    std::string setup_ini;     // the SETUP.INI found, empty when there is none
    std::string setup_folder;  // its folder; the program's folder without one
    std::string xref_url;      // with "?request=" and the installation's identifier
    std::string index_path;    // the local copy of the network package index
    // What the setup program installed into the user's tree (an INI file
    // with [Installed] as SETUP.INI's); empty when there is none.
    std::string installed_record;
};

// Looks for SETUP.INI from `program_folder` upwards and reads [Info] XRef,
// [Info] Id and [Info] TEXMFNETMAP. TEXMFNETMAP is a pattern in which each
// of the first three "%s" stands for the setup folder; '\' becomes '/'.
UpdateSettings LoadUpdateSettings(const std::string& program_folder);

// The full path of the running program (from /proc/self/exe).
std::string ProgramPath();

}  // namespace fetchy
