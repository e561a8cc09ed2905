#include "dvi/preview/marker_icons.h"

#include <unistd.h>

#include "graphics/drivers/win32_driver.h"
#include "lokadis/lokadis.h"
#include "build_paths.h"

std::string Preview_Icon_File(const char* resource) {
    const std::string name = std::string(resource) + ".png";
    if (const char* found = LKDearch("Bitmap", name.c_str())) return found;
    // The tree the program was built with, as for the page prologs.
    const std::string built = std::string(PELLIX_PREVIEW_TEXMF_DIR) + "/Bitmap/" + name;
    return access(built.c_str(), R_OK) == 0 ? built : std::string();
}

void Install_Preview_Icons() { Win32_SetIconFinder(Preview_Icon_File); }
