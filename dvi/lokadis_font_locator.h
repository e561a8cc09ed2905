// Finds TeX font files through Lokadis: the same search paths, ls-R
// databases and on-demand making that every program of the suite uses.
#pragma once

#include "dvi/tex_font.h"

// The path of font `name` of `kind` ("ovf", "vf" or "tfm"), or "".
std::string DVI_Lokadis_Font_Locator(const char* kind, const std::string& name, void* context);

// Installs DVI_Lokadis_Font_Locator as the pool's lookup.
void DVI_Use_Lokadis_Fonts();
