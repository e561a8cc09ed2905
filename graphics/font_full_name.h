// Fonts of the installation found by their full names. A PostScript file
// may ask for a font by its full name with hyphens for blanks (KOMA-Script's
// logo asks for "Bitstream-Charter", the full name of the font TeX Live
// has as CharterBT-Roman in bchr8a.pfb): the names kept in TeX Live's font
// maps are PostScript names, so the fonts whose PostScript names share a
// word with the name asked for are opened and their FullName compared.
#pragma once

#include <string>
#include <string_view>

// The file (as the maps name it: "bchr8a.pfb") of a font listed in
// psfonts.map or pdftex.map whose FullName, blanks read as hyphens, is
// `name`; empty when none is. The name is only compared, never made part
// of a path: the files opened are those the maps list. At most a few
// dozen files are opened for one name, each once for the process.
std::string FontFile_ByFullName(std::string_view name);
