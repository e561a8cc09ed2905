// The program's icon resources that the preview's markers show ("SrcInfo",
// "Hyper", "XANOTATEICON"): PNG files of the TeX tree's bitmap folders,
// found by the resource's name.
#pragma once

#include <string>

// The file of the icon resource, "" when there is none.
std::string Preview_Icon_File(const char* resource);
// The display driver finds its icons here from now on.
void Install_Preview_Icons();
