// The two code mappings of control texts: output (control text to script)
// and input (script text to controls). Each is 256 16-bit entries
// followed by its mode word (0 local code page, 1 byte table, 2 UTF-8,
// 3 16-bit table) and one spare element, so that the script can hold
// each as one unicode string of 258 elements and change it in place.
#pragma once

#include <cstdint>

constexpr int GUI_MAPPING_ENTRIES = 256;
constexpr int GUI_MAPPING_ELEMENTS = 258;

// Identity tables, both modes 0.
void Gui_ResetMappings();
uint16_t* Gui_OutputMapping();
uint16_t* Gui_InputMapping();
