// Helpers of the font tests: writing built fonts to files, reading files
// back, finding real fonts of the system and asking fontTools about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontconv/truetype/ttf_font.h"

namespace ttftest {

// A path in the test's temporary folder (PELLIX_TEST_ROOT, else TMPDIR).
std::string TempPath(const std::string& name);
// Writes the font with MakeTTF_Write through an interpreter file stream;
// returns the writer's result.
int WriteFont(TTFFont* font, const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Big-endian fields of a byte vector.
uint32_t U16(const std::vector<uint8_t>& b, size_t at);
uint32_t U32(const std::vector<uint8_t>& b, size_t at);

// Standard output of /usr/bin/python3 running script with the arguments;
// empty when python or fontTools is missing (tests then skip).
std::string RunPython(const std::string& script, const std::vector<std::string>& args);
bool HaveFontTools();

// Output of a command run through the shell, trimmed; empty on failure.
std::string CommandOutput(const std::string& command);
// A real font: DejaVuSans through fontconfig, TeX Live fonts through
// kpsewhich. Empty when not installed.
std::string DejaVuSansPath();
std::string KpseFind(const std::string& name);

}  // namespace ttftest
