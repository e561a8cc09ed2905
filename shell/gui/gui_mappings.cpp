/*
 * Holds the two code tables as static arrays and hands out pointers to them, so changes made
 * through a pointer stay until the next reset.
 */
#include "shell/gui/gui_mappings.h"

namespace {

uint16_t output_mapping[GUI_MAPPING_ELEMENTS];
uint16_t input_mapping[GUI_MAPPING_ELEMENTS];

void reset(uint16_t* mapping) {
    for (int i = 0; i < GUI_MAPPING_ENTRIES; ++i) mapping[i] = static_cast<uint16_t>(i);
    // Sets the mode word to 0.
    mapping[GUI_MAPPING_ENTRIES] = 0;
    mapping[GUI_MAPPING_ENTRIES + 1] = 0;
}

}  // namespace

void Gui_ResetMappings() {
    reset(output_mapping);
    reset(input_mapping);
}

uint16_t* Gui_OutputMapping() { return output_mapping; }
uint16_t* Gui_InputMapping() { return input_mapping; }
