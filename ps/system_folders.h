// Where the interpreter keeps what Windows keeps in its own folder and
// its registry: $XDG_CONFIG_HOME/Pellix (else ~/.config/Pellix).
#pragma once

#include <string>

// The folder, without a final '/'; created when missing.
std::string PS_WindowsFolder();

// The registry file, registry.ini in that folder (one section per key path).
std::string PS_RegistryFile();

// A profile file name as the profile functions take it: empty means the
// system's profile (win.ini in the Windows folder), a bare name lives in
// the Windows folder, a path is taken as it is ('\\' as '/').
std::string PS_ProfilePath(const std::string& name);
