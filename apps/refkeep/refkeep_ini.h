// Refkeep's own INI file: entry types with their field rules, field tips
// and descriptions, string groups and the application title. It is read
// at every use (there is no cache), so edits take effect at once.
#pragma once

#include <string>
#include <vector>

// The INI in use: set by the program at start-up; until then the file
// beside the program ("<program path>.INI"), else the installation's copy
// "refkeep/refkeep.INI" in the TeX tree of this checkout.
const std::string& RefkeepIniPath();
void SetRefkeepIniPath(const std::string& path);

// A value, or `fallback` when the section or key is missing; at most
// size - 1 characters, as the window texts that show it allow.
std::string IniText(const char* section, const char* key, const char* fallback, size_t size);

// The "key=value" lines of a section in file order, the whole text held
// within `size` bytes as the fixed buffers of the rules allow.
std::vector<std::string> IniSectionLines(const char* section, size_t size);

// The key names of a section in file order.
std::vector<std::string> IniSectionKeys(const char* section);

// Section names that are entry types (not beginning '*'), in file order.
std::vector<std::string> IniEntryTypes();

// The application title: [Preamble] AppName, "Refkeep" by default.
std::string AppTitle();
