// The font maps of TeX Live (pdftex.map, psfonts.map): which font file,
// encoding and effects stand for a TeX font. A map is found through
// Lokadis (type "map") and indexed once per process; its
// file is never read again while the process lives, whatever number of
// fonts, pages or documents ask.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The blank-separated words of the map line for `font`: the first line
// whose TeX name (its first word) is `font`, else the first whose
// PostScript name (its second word) is. Empty when the map has no such
// line, cannot be found or is no plain file name.
std::vector<std::string> FontMap_Line(const std::string& map_file, const std::string& font);

// The font files the lines of `map_file` name ("<x.pfb" or "<x.pfa"
// words, without the "<"), of the lines whose PostScript name contains
// `part`: each once, in the order of the lines, at most `limit`.
std::vector<std::string> FontMap_FilesNaming(const std::string& map_file, std::string_view part, size_t limit);

// Forgets every table read, so that the next question reads the maps
// again (for tests that write maps of their own).
void FontMap_Forget();
