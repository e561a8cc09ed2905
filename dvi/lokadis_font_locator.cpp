#include "dvi/lokadis_font_locator.h"

#include "lokadis/lokadis.h"

std::string DVI_Lokadis_Font_Locator(const char* kind, const std::string& name, void*) {
    // The search types of TEXMF.INI are named after the file extensions.
    const char* path = LKDearch(kind, (name + "." + kind).c_str());
    return path ? path : "";
}

void DVI_Use_Lokadis_Fonts() { DVI_Set_Font_Locator(DVI_Lokadis_Font_Locator, nullptr); }
